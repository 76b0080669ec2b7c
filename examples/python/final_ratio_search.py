"""The final ratio that gives the T5 truck its best AVERAGE fuel economy while
it still follows both cycles: a coarse study over the whole range, then
scipy's bounded scalar search around the best of it. Each candidate is
evaluated with gear schedules made for it (a final ratio fit for other
schedules would not drive the cycles).

Like hdfe-study and hdfe-optimize, this search keeps the default requirement:
a candidate counts only when it falls behind the target speed on each cycle
for no more seconds than the truck as it is (evaluated the same way, with its
schedules made). A fuel gain bought by not driving the cycle is no gain: on
the T5, final ratios between about 3.7 and 4.2 give a higher AVERAGE by falling up to
23 s behind on HIGHWAY. Pass allow_behind_target=True to hdfe.study (and drop
the check in negative_average) to rank by AVERAGE alone.

    python3 final_ratio_search.py
"""

from pathlib import Path

from scipy.optimize import minimize_scalar

import hdfe

spec = Path(__file__).resolve().parent.parent / "t5-truck" / "spec.txt"
truck = hdfe.Vehicle.load(spec)
# The truck as the candidates are evaluated: with schedules made for it.
base = truck.evaluate(schedules="auto").figures

# The coarse grid: one study, on every core; `feasible` holds the default
# requirement (urban_behind_target_s<=base, highway_behind_target_s<=base).
grid = hdfe.study(truck, vary={"final_ratio": "3.5:6.5:0.25"})
feasible = grid[grid.feasible]
best = feasible.loc[feasible.average_km_per_l.idxmax()]
print(f"grid: best final ratio {best.final_ratio} gives {best.average_km_per_l:.4f} km/l, "
      f"{best.urban_behind_target_s} s and {best.highway_behind_target_s} s behind the target "
      f"({len(feasible)} of {len(grid)} follow the cycles as the truck does)")


def follows_the_cycles(figures):
    return all(figures[f"{cycle}_behind_target_s"] <= base[f"{cycle}_behind_target_s"]
               for cycle in ("urban", "highway"))


def negative_average(final_ratio):
    """The quantity to minimise; a vehicle that stops, or that falls behind
    the target more than the truck as it is, is never the best."""
    evaluation = truck.vary(final_ratio=final_ratio).evaluate()
    if not evaluation.complete or not follows_the_cycles(evaluation.figures):
        return float("inf")
    return -evaluation.figures["average_km_per_l"]


low = max(3.5, best.final_ratio - 0.25)
found = minimize_scalar(negative_average, bounds=(low, best.final_ratio + 0.25),
                        method="bounded", options={"xatol": 1e-3})
chosen = truck.vary(final_ratio=found.x).evaluate().figures
print(f"search: final ratio {found.x:.4f} gives {-found.fun:.4f} km/l, "
      f"{chosen['urban_behind_target_s']} s and {chosen['highway_behind_target_s']} s behind "
      f"the target, after {found.nfev} evaluations")
assert follows_the_cycles(chosen), "the answer follows the cycles as the truck does"
assert -found.fun >= best.average_km_per_l, "the search keeps the grid's best or betters it"

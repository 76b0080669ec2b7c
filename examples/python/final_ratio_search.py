"""The final ratio that gives the T5 truck its best AVERAGE fuel economy:
a coarse study over the whole range, then scipy's bounded scalar search
around the best of it. Each candidate is evaluated with gear schedules made
for it (a final ratio fit for other schedules would not drive the cycles).

    python3 final_ratio_search.py
"""

from pathlib import Path

from scipy.optimize import minimize_scalar

import hdfe

spec = Path(__file__).resolve().parent.parent / "t5-truck" / "spec.txt"
truck = hdfe.Vehicle.load(spec)

# The coarse grid: one study, on every core.
grid = hdfe.study(truck, vary={"final_ratio": "3.5:6.5:0.25"})
complete = grid[grid.status == "complete"]
best = complete.loc[complete.average_km_per_l.idxmax()]
print(f"grid: best final ratio {best.final_ratio} gives {best.average_km_per_l:.4f} km/l "
      f"({len(grid) - len(complete)} of {len(grid)} stopped)")


def negative_average(final_ratio):
    """The quantity to minimise; a vehicle that stops is never the best."""
    evaluation = truck.vary(final_ratio=final_ratio).evaluate()
    if not evaluation.complete:
        return float("inf")
    return -evaluation.figures["average_km_per_l"]


found = minimize_scalar(negative_average, bounds=(best.final_ratio - 0.25, best.final_ratio + 0.25),
                        method="bounded", options={"xatol": 1e-3})
print(f"search: final ratio {found.x:.4f} gives {-found.fun:.4f} km/l "
      f"after {found.nfev} evaluations")
assert -found.fun >= best.average_km_per_l, "the search keeps the grid's best or betters it"

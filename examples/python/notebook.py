# %% [markdown]
# # The T5 truck in a notebook
#
# Evaluate the T5 example, try a taller final ratio and plot the URBAN trace
# of both. Runs as a script too (`python3 notebook.py [OUTPUT.png]`); each
# `# %%` starts a cell in Jupyter, VS Code or Spyder.

# %%
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # no display needed; the figure goes to a PNG
import matplotlib.pyplot as plt

import hdfe

here = Path(__file__).resolve().parent
spec = here.parent / "t5-truck" / "spec.txt"
output = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("t5_urban_trace.png")

# %% The vehicle as hdfe evaluates it: the figures are hdfe's own doubles.
truck = hdfe.Vehicle.load(spec)
base = truck.evaluate()
for name, value in base.figures.items():
    print(f"{name:32} {value}")

# %% A taller final ratio. It changes the drivetrain, so both gear schedules
# are made for it with the hdfe-schedule rule, as hdfe-study does.
taller = truck.vary(final_ratio=4.3)
varied = taller.evaluate()
print(f"final ratio {truck['final_ratio']} -> {taller['final_ratio']}: AVERAGE "
      f"{base.figures['average_km_per_l']:.4f} -> {varied.figures['average_km_per_l']:.4f} km/l")

# %% The URBAN trace of both, as pandas DataFrames: the same speeds, the
# engine turning slower with the taller ratio, and what that does to the
# fuel rate.
seconds = slice(600, 900)
fig, (speed, engine, fuel) = plt.subplots(3, 1, sharex=True, figsize=(10, 8))
trace = base.trace("URBAN").iloc[seconds]
speed.plot(trace.second, trace.real_speed_kmh, label="driven")
speed.plot(trace.second, trace.target_speed_kmh, "k:", label="target")
for label, evaluation in ((f"final ratio {truck['final_ratio']}", base),
                          (f"final ratio {taller['final_ratio']}", varied)):
    trace = evaluation.trace("URBAN").iloc[seconds]
    engine.plot(trace.second, trace.engine_speed_rpm, label=label)
    fuel.plot(trace.second, trace.fuel_rate_lph, label=label)
speed.set_ylabel("speed (km/h)")
engine.set_ylabel("engine speed (rpm)")
fuel.set_ylabel("fuel rate (l/h)")
fuel.set_xlabel("URBAN second")
speed.legend()
engine.legend()
speed.set_title(f"{base.vehicle_name}: URBAN seconds {seconds.start + 1}-{seconds.stop}")
fig.tight_layout()
fig.savefig(output, dpi=100)
print(f"wrote {output}")

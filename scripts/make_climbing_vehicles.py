"""Vehicles that climb HIGHWAY's gradients at their limit, made from the examples.

Each is an example in a heavier category of its kind with a weaker full-load
curve (and gear schedules made for it), so that on the HIGHWAY climbs the
engine is at its full-load torque for many seconds: the solver's capping and
its lack-of-torque cautions, the seconds where one bit of a figure matters
most. The Windows check (scripts/test-windows.sh) evaluates them with both
builds and compares the outputs byte for byte.

Usage: PYTHONPATH=<build>/python python3 scripts/make_climbing_vehicles.py FOLDER

Writes FOLDER/<example>-<category>-<scale>/ for every vehicle below, and
FOLDER/<example>-variants.csv, the same vehicles as hdfe-study variants of
the example together with a few that stop (too weak to start off in URBAN).
Prints the names of the vehicle folders.
"""

import os
import sys

import hdfe

# (example, category, full-load scale): all complete both cycles, all with
# lack-of-torque seconds on HIGHWAY.
CLIMBING = [
    ("t5-truck", "T6", 0.65),
    ("t5-truck", "T6", 0.8),
    ("t5-truck", "T7", 0.75),
    ("t5-truck", "T7", 0.95),
    ("t5-truck", "T8", 0.8),
    ("t5-truck", "T8", 0.95),
    ("t5-truck", "T9", 0.85),
    ("t5-truck", "T9", 1.0),
    ("tt2-tractor", "TT1", 0.5),
    ("tt2-tractor", "TT1", 0.75),
    ("tt2-tractor", "TT1", 0.9),
    ("tt2-tractor", "TT2", 0.55),
    ("tt2-tractor", "TT2", 0.7),
    ("tt2-tractor", "TT2", 0.85),
    ("tt2-tractor", "TT2", 1.0),
    ("br4-city-bus", "BR1", 0.5),
    ("br4-city-bus", "BR2", 0.6),
    ("br4-city-bus", "BR2", 0.85),
    ("br4-city-bus", "BR3", 0.65),
    ("br4-city-bus", "BR4", 0.7),
    ("br4-city-bus", "BR4", 0.85),
    ("br4-city-bus", "BR5", 0.8),
    ("br4-city-bus", "BR5", 0.9),
]

# Study variants that stop: their message names a speed and an engine speed.
STOPPING = [
    ("t5-truck", "T10", 0.8),
    ("t5-truck", "T11", 0.6),
    ("tt2-tractor", "TT2", 0.5),
    ("br4-city-bus", "BR5", 0.5),
]


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    examples = os.path.join(here, os.pardir, "examples")
    os.makedirs(folder, exist_ok=True)
    rows = {}
    for example, category, scale in CLIMBING:
        base = hdfe.Vehicle.load(os.path.join(examples, example, "spec.txt"))
        name = f"{example}-{category}-{scale}"
        base.vary(category=category, full_load_scale=scale).write(os.path.join(folder, name))
        rows.setdefault(example, []).append((name, category, scale))
        print(name)
    for example, category, scale in STOPPING:
        rows[example].append((f"{example}-{category}-{scale}-stops", category, scale))
    for example, variants in rows.items():
        with open(os.path.join(folder, f"{example}-variants.csv"), "w", encoding="utf-8") as out:
            out.write("name,category,full_load_scale\n")
            for name, category, scale in variants:
                out.write(f"{name},{category},{scale}\n")


if __name__ == "__main__":
    main()

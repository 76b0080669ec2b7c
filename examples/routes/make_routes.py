#!/usr/bin/env python3
"""Writes the two example routes of this folder from the model stated here.

Neither is a recording of a real drive: each is built second by second from
a few plain rules, so that anyone can see what it asks of a vehicle.

Speeds: a leg moves off from a standstill at a constant acceleration, holds
its cruising speed and brakes at a constant deceleration to the next stop
(km/h, two decimals). The distance of a second is the mean of its target
speeds at its start and end over one second, as hdfe's tools take it.

hilly_delivery.csv (grade_pct): a regional delivery round of 12 legs between
drops, cruising at 40 to 60 km/h with a 45 s stop at each drop, over rolling
hills: the grade along the road is 3.5 % x sin(2 pi x / 1.8 km) +
1.2 % x sin(2 pi x / 0.55 km), x the distance driven (three decimals).

motorway_run.csv (altitude_m): a motorway run that joins at 85 km/h, slows
to 60 km/h through two road works and leaves at the end, over an altitude
profile of 120 m + 30 m x sin(2 pi x / 9 km) + 6 m x sin(2 pi x / 2.2 km)
(millimetres); the tools take the grade from the altitude difference over
the distance of each second.

Run: python3 examples/routes/make_routes.py  (writes next to this script)
"""

import math
import pathlib

ACCELERATION = 0.6  # m/s^2, moving off and speeding up
DECELERATION = 0.9  # m/s^2, braking


def ramp(speeds, target, rate):
    """Appends the seconds that take the last speed to target at rate m/s^2."""
    step = rate * 3.6  # km/h a second
    v = speeds[-1]
    while abs(target - v) > 1e-9:
        v = min(target, v + step) if target > v else max(target, v - step)
        speeds.append(round(v, 2))


def hold(speeds, seconds):
    speeds.extend([speeds[-1]] * seconds)


def distances(speeds):
    """The distance driven up to each second, m (0 at second 0)."""
    x = [0.0]
    for i in range(1, len(speeds)):
        x.append(x[-1] + (speeds[i - 1] + speeds[i]) / 2 / 3.6)
    return x


def hilly_delivery():
    speeds = [0.0] * 21  # seconds 0..20 at rest: the engine started, the driver ready
    cruise = [50, 60, 45, 55, 40, 60, 50, 45, 60, 55, 40, 50]
    hold_for = [140, 220, 90, 160, 70, 240, 130, 100, 200, 150, 80, 120]
    for leg, (v, held) in enumerate(zip(cruise, hold_for)):
        ramp(speeds, v, ACCELERATION)
        hold(speeds, held)
        ramp(speeds, 0.0, DECELERATION)
        hold(speeds, 45 if leg < len(cruise) - 1 else 10)
    x = distances(speeds)
    grades = [0.0] + [
        round(3.5 * math.sin(2 * math.pi * xi / 1800) + 1.2 * math.sin(2 * math.pi * xi / 550), 3)
        for xi in x[1:]
    ]
    return speeds, grades


def motorway_run():
    speeds = [0.0] * 11
    ramp(speeds, 85.0, ACCELERATION)
    for held, works in ((900, True), (1100, True), (700, False)):
        hold(speeds, held)
        if works:
            ramp(speeds, 60.0, DECELERATION * 0.5)
            hold(speeds, 180)
            ramp(speeds, 85.0, ACCELERATION * 0.5)
    ramp(speeds, 0.0, DECELERATION)
    hold(speeds, 10)
    altitudes = [
        round(120 + 30 * math.sin(2 * math.pi * xi / 9000) + 6 * math.sin(2 * math.pi * xi / 2200), 3)
        for xi in distances(speeds)
    ]
    return speeds, altitudes


def write(path, road_column, speeds, road):
    lines = ["# " + path.name + ": written by make_routes.py from its stated model, not a recording",
             "second,speed_km_per_h," + road_column]
    lines += [f"{t},{v:g},{r:g}" for t, (v, r) in enumerate(zip(speeds, road))]
    path.write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))


def main():
    folder = pathlib.Path(__file__).resolve().parent
    write(folder / "hilly_delivery.csv", "grade_pct", *hilly_delivery())
    write(folder / "motorway_run.csv", "altitude_m", *motorway_run())


if __name__ == "__main__":
    main()

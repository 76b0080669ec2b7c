"""Evaluations per second from Python, to set beside the C++ benchmark
bench/evaluation_bench.cpp (BM_EvaluateFromMemory: every input text held in
memory, the vehicle loaded, both cycles, the figures): the difference per
evaluation is what the binding costs.

    PYTHONPATH=build/python python3 bench/python_bench.py [SECONDS]

Measures, for each example vehicle: hdfe.evaluate(spec_file) (files read
from disk each time), Vehicle.evaluate() on a loaded vehicle (its files held
in memory, as the C++ benchmark holds them), a varied vehicle (one changed
file rendered and read), and the figures alone; then 1 and 4 threads.
"""

import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import hdfe

ROOT = Path(__file__).resolve().parents[1]
SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 2.0


def rate(call):
    """Calls per second, over at least SECONDS."""
    call()
    count, start = 0, time.perf_counter()
    while (elapsed := time.perf_counter() - start) < SECONDS:
        call()
        count += 1
    return count / elapsed


def threaded_rate(vehicle, threads, count=400):
    variants = [vehicle.vary(kf1=1.0 + k / 10000) for k in range(count)]
    start = time.perf_counter()
    with ThreadPoolExecutor(threads) as pool:
        list(pool.map(lambda v: v.evaluate(), variants))
    return count / (time.perf_counter() - start)


def main():
    print(f"{'vehicle':14} {'evaluate(file)':>15} {'loaded':>10} {'varied':>10} {'+figures':>10}"
          "   (evaluations/s, one thread)")
    for example in ("t5-truck", "tt2-tractor", "br4-city-bus"):
        spec = ROOT / "examples" / example / "spec.txt"
        vehicle = hdfe.Vehicle.load(spec)
        varied = vehicle.vary(kf1=1.01)
        rates = [rate(lambda: hdfe.evaluate(spec)), rate(vehicle.evaluate),
                 rate(varied.evaluate), rate(lambda: vehicle.evaluate().figures)]
        print(f"{example:14} " + " ".join(f"{r:>{w}.0f}" for r, w in zip(rates, (15, 10, 10, 10))))
    vehicle = hdfe.Vehicle.load(ROOT / "examples" / "t5-truck" / "spec.txt")
    one, four = threaded_rate(vehicle, 1), threaded_rate(vehicle, 4)
    print(f"t5-truck varied, threads: 1: {one:.0f}/s, 4: {four:.0f}/s ({four / one:.2f} x)")


if __name__ == "__main__":
    main()

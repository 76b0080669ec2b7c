"""Evaluations per second from Python, set beside the C++ benchmark
bench/evaluation_bench.cpp: the difference per evaluation is what the
binding costs.

    PYTHONPATH=build/python python3 bench/python_bench.py [SECONDS] [--cpp BUILD]

Measures, for each example vehicle: hdfe.evaluate(spec_file) (files read
from disk each time), Vehicle.evaluate() on a loaded vehicle (its files held
in memory, as the C++ benchmark holds them), a varied vehicle (one changed
file rendered and read), and the figures alone; then 1 and 4 threads.

With --cpp BUILD (a build folder configured with -DHDFE_BENCHMARKS=ON), it
builds and runs BUILD/evaluation_bench as well and prints, per vehicle,
BM_EvaluateAsPython (the very C++ routines vehicle.evaluate() runs, without
Python) and BM_EvaluateFromMemory (hdfe's own evaluation from memory), and
the microseconds per evaluation the binding adds to the first.
"""

import argparse
import json
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import hdfe

ROOT = Path(__file__).resolve().parents[1]
EXAMPLES = ("t5-truck", "tt2-tractor", "br4-city-bus")
SECONDS = 2.0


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


def cpp_rates(build):
    """Evaluations per second of the C++ benchmarks, by (benchmark, vehicle)."""
    subprocess.run(["cmake", "--build", str(build), "--target", "evaluation_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    done = subprocess.run([str(Path(build) / "evaluation_bench"), "--benchmark_format=json",
                           f"--benchmark_min_time={SECONDS}"], check=True, capture_output=True)
    rates = {}
    for run in json.loads(done.stdout)["benchmarks"]:
        name, vehicle = run["name"].split("/")
        rates[name, vehicle.replace("_", "-")] = run["items_per_second"]
    return rates


def main():
    global SECONDS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("seconds", nargs="?", type=float, default=SECONDS,
                        help="the least time of each measurement (default 2)")
    parser.add_argument("--cpp", metavar="BUILD", help="also run BUILD/evaluation_bench")
    arguments = parser.parse_args()
    SECONDS = arguments.seconds
    print(f"{'vehicle':14} {'evaluate(file)':>15} {'loaded':>10} {'varied':>10} {'+figures':>10}"
          "   (evaluations/s, one thread)")
    loaded = {}
    for example in EXAMPLES:
        spec = ROOT / "examples" / example / "spec.txt"
        vehicle = hdfe.Vehicle.load(spec)
        varied = vehicle.vary(kf1=1.01)
        rates = [rate(lambda: hdfe.evaluate(spec)), rate(vehicle.evaluate),
                 rate(varied.evaluate), rate(lambda: vehicle.evaluate().figures)]
        loaded[example] = rates[1]
        print(f"{example:14} " + " ".join(f"{r:>{w}.0f}" for r, w in zip(rates, (15, 10, 10, 10))))
    if arguments.cpp:
        cpp = cpp_rates(arguments.cpp)
        print(f"\n{'vehicle':14} {'Python':>10} {'C++ same':>10} {'C++ hdfe':>10} "
              f"{'binding':>10}   (evaluations/s; binding: us per evaluation)")
        for example in EXAMPLES:
            same = cpp["BM_EvaluateAsPython", example]
            plain = cpp["BM_EvaluateFromMemory", example]
            extra = (1 / loaded[example] - 1 / same) * 1e6
            print(f"{example:14} {loaded[example]:>10.0f} {same:>10.0f} {plain:>10.0f} "
                  f"{extra:>10.1f}")
    vehicle = hdfe.Vehicle.load(ROOT / "examples" / "t5-truck" / "spec.txt")
    one, four = threaded_rate(vehicle, 1), threaded_rate(vehicle, 4)
    print(f"\nt5-truck varied, threads: 1: {one:.0f}/s, 4: {four:.0f}/s ({four / one:.2f} x)")


if __name__ == "__main__":
    main()

"""A 1,000-variant study of the T5 truck split over the workers of a Dask
cluster, gathered into one table: the same table as hdfe.study on one
machine, value for value.

    python3 dask_study.py                      # a LocalCluster on this machine
    python3 dask_study.py tcp://host:8786      # the scheduler of a real cluster

A real cluster: `dask scheduler` on one machine, `dask worker tcp://host:8786
--nthreads 1` on each (as many as it has cores: --nworkers auto).

On a real cluster every worker needs the package hdfe (installed as on this
machine); the vehicle travels to them with all its files, so the workers
need none of the vehicle's files.

Each task keeps hdfe.study's default requirement: a variant is feasible only
when it falls behind the target speed on each cycle for no more seconds than
the truck as it is (every task evaluates that base the same way, so the
column agrees across tasks). The best is taken among the feasible variants.
"""

import sys
import time
from pathlib import Path

import pandas
from dask.distributed import Client, LocalCluster

import hdfe

CHUNK = 50  # variants per task: each task is a small hdfe.study of its own


def evaluate_chunk(vehicle, chunk):
    """One task: the chunk's variants under their own names, on one thread
    (the cluster gives the parallelism)."""
    return hdfe.study(vehicle, variants=chunk, jobs=1)


def main(address=None):
    spec = Path(__file__).resolve().parent.parent / "t5-truck" / "spec.txt"
    truck = hdfe.Vehicle.load(spec)
    vary = {"final_ratio": "4.0:5.95:0.05", "kf1": "1.0:1.24:0.01"}  # 40 x 25 variants
    plan = hdfe.variants(vary=vary)
    chunks = [plan.iloc[k:k + CHUNK] for k in range(0, len(plan), CHUNK)]

    cluster = None
    if address is None:
        # The dashboard on a free port: port 8787 may be taken by another
        # cluster (dashboard_address=None still binds 8787 for the
        # scheduler's own web pages).
        cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                               dashboard_address=":0")
        address = cluster
    with Client(address) as client:
        if client.dashboard_link:
            print(f"dashboard: {client.dashboard_link}")
        workers = len(client.scheduler_info()["workers"])
        start = time.perf_counter()
        shared = client.scatter(truck, broadcast=True)
        futures = client.map(evaluate_chunk, [shared] * len(chunks), chunks)
        table = pandas.concat(client.gather(futures), ignore_index=True)
        seconds = time.perf_counter() - start
    if cluster is not None:
        cluster.close()

    print(f"{len(table)} variants on the cluster, {sum(table.status == 'stopped')} stopped, "
          f"{sum(table.feasible)} follow the cycles as the truck does; {seconds:.1f} s, "
          f"{len(table) / seconds:.0f} variants/s on {workers} worker{'' if workers == 1 else 's'}")
    feasible = table[table.feasible]
    best = feasible.loc[feasible.average_km_per_l.idxmax()]
    print(f"best feasible AVERAGE {best.average_km_per_l:.4f} km/l: final ratio "
          f"{best.final_ratio}, Kf1 {best.kf1}")
    local = hdfe.study(truck, vary=vary)
    pandas.testing.assert_frame_equal(table, local, check_exact=True)
    print("the cluster's table equals hdfe.study's")
    return table


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else None)

"""hdfe.optimize is hdfe-optimize in-process: the same history for the same
seed, the same best design (a Vehicle that evaluates and writes as the best
folder does), the Pareto front from the history, Ctrl-C keeping the best."""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pandas
import pytest

import hdfe
from conftest import ROOT, tool

T5 = ROOT / "examples" / "t5-truck"

pytestmark = pytest.mark.skipif(not hdfe._hdfe.optimizer, reason="built without the optimiser")


def cli_search(tmp_path, *args):
    history = tmp_path / "history.csv"
    done = tool("hdfe-optimize", T5 / "spec.txt", *args, "-o", tmp_path / "best", "--history",
                history, "--jobs", 1, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    return history, tmp_path / "best"


def test_the_search_is_that_of_the_cli(tmp_path):
    history, best = cli_search(tmp_path, "--free", "final_ratio=3.5:6.5", "--choose",
                               "tire_radius=0.37,0.39", "--require", "gradeability_pct>=25",
                               "--evaluations", 40, "--seed", 3)
    found = hdfe.optimize(T5 / "spec.txt", free={"final_ratio": (3.5, 6.5)},
                          choose={"tire_radius": [0.37, 0.39]},
                          require=["gradeability_pct>=25"], evaluations=40, seed=3, jobs=2)
    pandas.testing.assert_frame_equal(found.history, hdfe.read_table(history), check_exact=True)
    assert found.front is None and not found.interrupted and found.message == ""
    assert found.history.feasible.any() and list(found.history.evaluation) == list(range(1, 41))
    # The best as the CLI's best folder: the same figures from its files,
    # and from the vehicle itself with its schedules made for it.
    assert found.best.schedules == "auto"
    assert hdfe.evaluate(best / "spec.txt").figures == found.figures
    assert found.best.evaluate().figures == found.figures
    row = found.history[found.history.evaluation == found.best_evaluation].iloc[0]
    assert row.average_km_per_l == found.figures["average_km_per_l"] and row.feasible
    assert found.figures["average_km_per_l"] == found.history[
        found.history.feasible].average_km_per_l.max()
    found.best.write(tmp_path / "written")
    assert hdfe.evaluate(tmp_path / "written" / "spec.txt").figures == found.figures
    assert (tmp_path / "written" / "urban_shift.txt").read_bytes() == \
        (best / "urban_shift.txt").read_bytes()


def test_a_pareto_front_is_the_undominated_feasible_rows():
    found = hdfe.optimize(hdfe.Vehicle(T5 / "spec.txt"), free={"final_ratio": (3.5, 6.5)},
                          pareto=("urban_km_per_l", "highway_km_per_l"), evaluations=40, jobs=2)
    front = found.front
    assert len(front) >= 1 and front.feasible.all()
    assert list(front.urban_km_per_l) == sorted(front.urban_km_per_l, reverse=True)
    complete = found.history[found.history.feasible]
    for _, row in front.iterrows():
        beaten = complete[(complete.urban_km_per_l >= row.urban_km_per_l)
                          & (complete.highway_km_per_l >= row.highway_km_per_l)
                          & ((complete.urban_km_per_l > row.urban_km_per_l)
                             | (complete.highway_km_per_l > row.highway_km_per_l))]
        assert beaten.empty, row["name"]
    assert found.best_evaluation == front.evaluation[0]


def test_ctrl_c_ends_the_search_and_keeps_the_best(tmp_path):
    # A budget no test would wait for: only Ctrl-C ends this search.
    code = f"""
import hdfe, sys
print("searching", flush=True)
found = hdfe.optimize({str(T5 / 'spec.txt')!r}, free={{"final_ratio": (3.5, 6.5),
                      "kf1": (0.9, 1.1)}}, evaluations=100000, jobs=2)
print(found.interrupted, found.evaluations, found.best is not None,
      len(found.history) == found.evaluations, flush=True)
"""
    env = dict(os.environ, PYTHONPATH=str(Path(hdfe.__file__).resolve().parents[1]))
    process = subprocess.Popen([sys.executable, "-c", code], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    assert process.stdout.readline() == "searching\n"
    time.sleep(2)
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=120)
    assert process.returncode == 0, err
    interrupted, evaluations, best, whole = out.split()
    assert (interrupted, best, whole) == ("True", "True", "True")
    assert 0 < int(evaluations) < 100000


@pytest.mark.parametrize("kwargs, error, text", [
    (dict(), ValueError, "free= or choose="),
    (dict(free={"final_ratios": (3.5, 6.5)}), hdfe.InputError, "final_ratios"),
    (dict(free={"final_ratio": (6.5, 3.5)}), hdfe.InputError, "final_ratio"),
    (dict(free={"final_ratio": (3.5,)}), ValueError, "LO, HI"),
    (dict(free={"final_ratio": 3.5}), TypeError, "LO, HI"),
    (dict(free={"final_ratio": ("a", 4)}), TypeError, "number"),
    (dict(choose={"transmission_file": ["a,b.txt"]}), ValueError, "comma"),
    (dict(choose={"final_ratio": "4.1"}), TypeError, "list"),
    (dict(free={"final_ratio": (3.5, 6.5)}, objective="urban_km_per_l",
          pareto=("urban_km_per_l", "highway_km_per_l")), ValueError, "exclude"),
    (dict(free={"final_ratio": (3.5, 6.5)}, pareto=("urban_km_per_l",)), ValueError, "two"),
    (dict(free={"final_ratio": (3.5, 6.5)}, objective="fuel"), hdfe.InputError, "fuel"),
    (dict(free={"final_ratio": (3.5, 6.5)}, evaluations=1), ValueError, "evaluations"),
    (dict(free={"final_ratio": (3.5, 6.5)}, seed=2**64), ValueError, "seed"),
    (dict(free={"final_ratio": (3.5, 6.5)}, jobs=0), ValueError, "jobs"),
])
def test_refused_searches(kwargs, error, text):
    with pytest.raises(error, match=text):
        hdfe.optimize(T5 / "spec.txt", evaluations=kwargs.pop("evaluations", 10), **kwargs)


def test_a_base_that_fails_a_requirement_is_a_starting_point():
    found = hdfe.optimize(T5 / "spec.txt", free={"final_ratio": (3.5, 6.5)},
                          require=["final_ratio<=4.5"], evaluations=20, jobs=2)
    assert found.requirements == ["final_ratio<=4.5", "urban_behind_target_s<=base",
                                  "highway_behind_target_s<=base"]
    assert len(found.base_misses) == 1 and found.base_misses[0].startswith("final_ratio<=4.5 (")
    assert found.best["final_ratio"] <= 4.5
    lifted = hdfe.optimize(T5 / "spec.txt", free={"final_ratio": (3.5, 6.5)}, evaluations=20,
                           jobs=2, allow_behind_target=True)
    assert lifted.requirements == [] and "feasible" not in lifted.history


def test_no_feasible_design_is_a_result_that_says_why():
    # The base (4.875) meets the requirement; no design between 5 and 6.5 does.
    found = hdfe.optimize(T5 / "spec.txt", free={"final_ratio": (5.0, 6.5)},
                          require=["urban_km_per_l>=0", "final_ratio<=4.875"],
                          evaluations=12, jobs=2)
    assert found.best is None and found.figures == {}
    assert "no feasible design in 12 evaluations" in found.message
    assert "final_ratio<=4.875 failed most" in found.message and "no feasible" in repr(found)
    assert "the closest design, e" in found.message and "final_ratio<=4.875 (final_ratio" in \
        found.message
    assert len(found.history) == 12 and not found.history.feasible.any()


def test_own_routes_and_the_co2_factor_search_as_the_cli(tmp_path):
    route = ROOT / "examples" / "routes" / "hilly_delivery.csv"
    history, _ = cli_search(tmp_path, "--free", "final_ratio=4:6", "--cycle", route,
                            "--objective", "hilly_delivery_km_per_l", "--co2-factor", 3000,
                            "--evaluations", 10)
    found = hdfe.optimize(T5 / "spec.txt", free={"final_ratio": (4, 6)},
                          objective="hilly_delivery_km_per_l", cycles=[route], co2_factor=3000,
                          evaluations=10, jobs=1)
    pandas.testing.assert_frame_equal(found.history, hdfe.read_table(history), check_exact=True)
    assert "hilly_delivery_behind_target_s<=base" in found.requirements
    best = found.history[found.history.evaluation == found.best_evaluation].iloc[0]
    assert best.hilly_delivery_co2_g_per_km == 3000 / best.hilly_delivery_km_per_l
    with pytest.raises(ValueError, match="co2_factor"):
        hdfe.optimize(T5 / "spec.txt", free={"final_ratio": (4, 6)}, co2_factor=0)

"""The scripts under examples/python run as a user runs them, each in a
scratch folder, and do what they say."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import hdfe

from conftest import ROOT

EXAMPLES = ROOT / "examples" / "python"


def run(script, *args, cwd):
    # The package under test, wherever the script runs (Dask's workers too).
    package = str(Path(hdfe.__file__).resolve().parents[1])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [package] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]))
    done = subprocess.run([sys.executable, str(EXAMPLES / script), *map(str, args)], cwd=cwd,
                          env=env, capture_output=True, text=True, timeout=300, check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


def test_notebook_plots_the_trace_to_a_png(tmp_path):
    out = run("notebook.py", tmp_path / "trace.png", cwd=tmp_path)
    assert "average_km_per_l                 7.359768331082192" in out
    assert "AVERAGE 7.3598 -> " in out
    png = (tmp_path / "trace.png").read_bytes()
    assert png.startswith(b"\x89PNG\r\n\x1a\n") and len(png) > 20000


def test_scipy_search_betters_the_grid(tmp_path):
    out = run("final_ratio_search.py", cwd=tmp_path)
    assert "grid: best final ratio" in out and "search: final ratio" in out
    # The default requirement holds: the answer follows both cycles as the
    # truck does (0 s behind), not a taller ratio that falls behind on HIGHWAY.
    assert "grid: best final ratio 3.5 gives 7.6569 km/l, 0 s and 0 s behind" in out
    assert "0 s and 0 s behind the target, after" in out


def test_dask_cluster_table_equals_the_study(tmp_path):
    pytest.importorskip("dask.distributed")
    out = run("dask_study.py", cwd=tmp_path)
    assert "1000 variants on the cluster" in out
    assert "the cluster's table equals hdfe.study's" in out

"""The scripts under examples/python run as a user runs them, each in a
scratch folder, and do what they say."""

import os
import shutil
import socket
import subprocess
import sys
from pathlib import Path

import pytest

import hdfe

from conftest import ROOT

EXAMPLES = ROOT / "examples" / "python"


def package_env():
    """The environment with the package under test first on the path,
    wherever a script or a Dask worker runs."""
    package = str(Path(hdfe.__file__).resolve().parents[1])
    return dict(os.environ, PYTHONPATH=os.pathsep.join(
        [package] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]))


def run(script, *args, cwd, errors=None):
    done = subprocess.run([sys.executable, str(EXAMPLES / script), *map(str, args)], cwd=cwd,
                          env=package_env(), capture_output=True, text=True, timeout=300,
                          check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    if errors is not None:
        errors.append(done.stderr)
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
    # Port 8787 taken, as by another cluster on the machine: no warning.
    with socket.socket() as taken:
        try:
            taken.bind(("127.0.0.1", 8787))
        except OSError:
            pass
        errors = []
        out = run("dask_study.py", cwd=tmp_path, errors=errors)
    assert "1000 variants on the cluster" in out and "on 2 workers" in out
    assert "the cluster's table equals hdfe.study's" in out
    assert "8787" not in errors[0] and "Warning" not in errors[0], errors[0]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def test_dask_scheduler_and_workers_started_as_processes(tmp_path):
    """As the README tells users to do on real machines: `dask scheduler`,
    then `dask worker` processes of their own, the example run against them."""
    distributed = pytest.importorskip("dask.distributed")
    dask = shutil.which("dask")
    if dask is None:
        pytest.skip("no dask command")
    address = f"tcp://127.0.0.1:{free_port()}"
    host, port = address[len("tcp://"):].split(":")
    quiet = dict(env=package_env(), cwd=tmp_path, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    processes = [subprocess.Popen([dask, "scheduler", "--host", host, "--port", port,
                                   "--no-dashboard"], **quiet)]
    try:
        processes += [subprocess.Popen([dask, "worker", address, "--nthreads", "1",
                                        "--no-dashboard", "--name", f"w{k}"], **quiet)
                      for k in range(2)]
        with distributed.Client(address, timeout=60) as client:
            client.wait_for_workers(2, timeout=120)
        out = run("dask_study.py", address, cwd=tmp_path)
        assert "1000 variants on the cluster" in out and "on 2 workers" in out
        assert "the cluster's table equals hdfe.study's" in out
    finally:
        for process in reversed(processes):
            process.terminate()
        for process in processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def python_block(page):
    """The code block of a page that starts with `import hdfe`: the README's
    ten lines, the Python page's longer example."""
    lines = (ROOT / page).read_text(encoding="utf-8").splitlines()
    start = lines.index("    import hdfe")
    block = []
    for line in lines[start:]:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block).strip() + "\n"


@pytest.mark.parametrize("page", ["README.md", "docs/python.md"])
def test_the_python_examples_run_as_printed(tmp_path, page):
    block = python_block(page)
    assert "hdfe.study(" in block and "require=" in block and "hdfe.optimize(" in block
    (tmp_path / "examples").symlink_to(ROOT / "examples")
    (tmp_path / "readme.py").write_text(block, encoding="utf-8")
    done = subprocess.run([sys.executable, "readme.py"], cwd=tmp_path, env=package_env(),
                          capture_output=True, text=True, timeout=300, check=False)
    assert done.returncode == 0, done.stderr
    # What the comments say it prints.
    for line in block.splitlines():
        if "print(" in line and "# " in line:
            shown = line.split("# ")[-1].split(": ")[-1].rstrip(".")
            assert shown in done.stdout, shown
    litres = float(done.stdout.splitlines()[1])
    taller = hdfe.Vehicle(ROOT / "examples" / "t5-truck" / "spec.txt").vary(
        final_ratio=4.3, tire_radius=0.39)
    assert litres == taller.evaluate().trace("URBAN").fuel_rate_lph.sum() / 3600
    if ".write(" not in block:
        return
    written = hdfe.evaluate(tmp_path / "t5-best" / "spec.txt")
    # The written best meets the requirement and betters the base.
    assert written.limits["gradeability_pct"] >= 25
    assert written.figures["average_km_per_l"] > 7.359768331082192

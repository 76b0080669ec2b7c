"""Shared set-up of the Python package's tests: the repository, the build
folder whose executables the package is compared with, and the example
vehicles."""

import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("HDFE_BUILD_DIR", ROOT / "build")).resolve()
EXAMPLES = ["t5-truck", "tt2-tractor", "br4-city-bus"]


def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "timing: measures speed; wants an otherwise idle machine (scripts/python-test.sh --timing)")


def tool(name, *args, cwd):
    """Runs an executable of the build folder; its completed process."""
    return subprocess.run([str(BUILD / name), *map(str, args)], cwd=cwd, capture_output=True,
                          check=False)


@pytest.fixture
def example_copy(tmp_path):
    """A copy of an example vehicle's folder, to break or write beside."""
    import shutil

    def copy(example="t5-truck"):
        target = tmp_path / example
        shutil.copytree(ROOT / "examples" / example, target,
                        ignore=shutil.ignore_patterns("*.py", "__pycache__"))
        return target

    return copy

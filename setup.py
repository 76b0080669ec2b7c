"""Builds the package hdfe: the C++ module hdfe._hdfe by CMake, from the same
library as the executables and with the same compiler settings, for the
Python that runs this build; the Python files from python/hdfe.

Set CMAKE_ARGS to pass more CMake options (e.g. a compiler launcher) and
HDFE_BUILD_JOBS to choose the number of compiler jobs (default: all cores).
HDFE_CMAKE_BUILD names a build folder configured as below (scripts/install.sh
builds the tools there first): the module is then taken from it, built once
for the executables and the package.
"""

import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    """The one definition of the version: project(hdfe VERSION ...)."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(hdfe VERSION (\S+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        shared = os.environ.get("HDFE_CMAKE_BUILD")
        build = Path(shared).resolve() if shared else Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DHDFE_TESTS=OFF",
            "-DHDFE_PYTHON_REQUIRED=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ] + shlex.split(os.environ.get("CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        jobs = os.environ.get("HDFE_BUILD_JOBS", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "hdfe_python", "-j", jobs],
                       check=True)
        built = next((build / "python" / "hdfe").glob("_hdfe*" + Path(target).suffix))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


setup(
    version=project_version(),
    packages=["hdfe"],
    package_dir={"": "python"},
    package_data={"hdfe": ["__init__.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("hdfe._hdfe")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)

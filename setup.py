"""python3 -m pip install . builds the extension _brantel with the project's CMake and installs the package
brantel for the interpreter that runs pip.

BRANTEL_CMAKE_BUILD names a build folder to build the extension in: one configured already (the tests' own)
is only brought up to date, so the extension is not compiled twice; by default a folder build-pip/ of the
checkout, configured without the tests. BRANTEL_CMAKE_JOBS sets the build's parallel jobs (default: the cores)."""

import glob
import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(os.environ.get("BRANTEL_CMAKE_BUILD") or ROOT / "build-pip" / ("py%d%d" % sys.version_info[:2]))
        jobs = os.environ.get("BRANTEL_CMAKE_JOBS") or str(len(os.sched_getaffinity(0)))
        if not (build / "CMakeCache.txt").exists():
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                            "-DBRANTEL_TESTS=OFF", "-DPython_EXECUTABLE=" + sys.executable], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "brantel_python", "-j", jobs], check=True)
        built = glob.glob(str(build / "python" / "brantel" / "_brantel*.so"))
        if len(built) != 1:
            raise RuntimeError("the build left %d extensions in %s/python/brantel" % (len(built), build))
        target = Path(self.get_ext_fullpath(ext.name))
        if Path(built[0]).name != target.name:
            raise RuntimeError("%s was built for another interpreter than %s (%s)" % (built[0], sys.executable,
                                                                                    target.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


# The project's own build/ is CMake's: setuptools works beside it, in build-pip/.
(ROOT / "build-pip").mkdir(exist_ok=True)
setup(
    packages=["brantel"],
    package_dir={"brantel": "python/brantel"},
    ext_modules=[Extension("brantel._brantel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-pip/setuptools"}, "egg_info": {"egg_base": "build-pip"}},
    zip_safe=False,
)

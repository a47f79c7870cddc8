"""python3 -m pip install . from the checkout into a new virtual environment
that sees Debian's packages: the installed package, not the build tree's,
imports and prices (against QuantLib's analytic engine), over arrays and
DataFrames too. The extension is built in this build's own folder, which is up
to date already, so that it is not compiled a second time."""

import json
import os
import subprocess
import sys
import unittest

from support import BUILD, MODEL, heston_price, scratch

SOURCE = os.environ.get("BRANTEL_SOURCE", str(BUILD.parent))

CHECK = """
import json, sys
import brantel, pandas
model = %r
r = brantel.price("Vanilla", model, [1, 0], [90.0, 110.0], accuracy=1e-12)
frame = brantel.price_frame(pandas.DataFrame([dict(zip(brantel.MODEL_FIELDS, model), id="a", product="Vanilla",
                                                    call_put=1, strike=100, lower=0, upper=0, rebate=0)]))
print(json.dumps(dict(file=brantel.__file__, extension=brantel._brantel.__file__, prices=list(r.price),
                      frame=float(frame["price"].iloc[0]), text=frame["error_text"].iloc[0])))
"""


class PipInstall(unittest.TestCase):
    def test_the_installed_package_prices(self):
        with scratch() as d:
            venv = d / "venv"
            subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
            python = str(venv / "bin" / "python")
            environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
            installed = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                                        "--quiet", SOURCE], capture_output=True, text=True, timeout=1200,
                                       env=dict(environment, BRANTEL_CMAKE_BUILD=str(BUILD)))
            self.assertEqual(installed.returncode, 0, installed.stdout[-3000:] + installed.stderr[-3000:])
            # Run from elsewhere, without the build tree on the path.
            ran = subprocess.run([python, "-c", CHECK % (MODEL,)], capture_output=True, text=True, cwd=str(d),
                                 env=environment, timeout=300)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            got = json.loads(ran.stdout)
        for path in (got["file"], got["extension"]):
            self.assertTrue(path.startswith(str(venv)), path)
        for price, call_put, strike in zip(got["prices"], (1, 0), (90.0, 110.0)):
            self.assertAlmostEqual(price, heston_price(MODEL, call_put, strike), delta=1e-9 * MODEL[0])
        self.assertEqual(got["text"], "")
        self.assertAlmostEqual(got["frame"], heston_price(MODEL, 1, 100.0), delta=1e-9 * MODEL[0])


if __name__ == "__main__":
    unittest.main()

"""The fit's picture: its lower panel's errors are the fit's own residuals
(model minus market at each quote), maturity by maturity, on the DAX surface."""

import unittest

import numpy

import brantel
from brantel.fitplot import fit_figure, residuals
from support import dax_columns


class ResidualPanel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.q = dax_columns()
        cls.fit = brantel.calibrate(4468.17, cls.q["maturity"], cls.q["strike"], cls.q["vol"], cls.q["rate"],
                                    cls.q["dividend"], start=[1, 0.1, 0.5, -0.5, 0.1])

    def test_the_errors_are_the_fits_residuals(self):
        by_quote = {(t, k): r for t, k, r in zip(self.q["maturity"], self.q["strike"], self.fit.residuals)}
        groups = residuals(self.fit, self.q)
        self.assertEqual([g[0] for g in groups], sorted(set(self.q["maturity"])))
        self.assertEqual(sum(len(g[2]) for g in groups), self.fit.quotes)
        for maturity, _, strikes, _, error in groups:
            for k, e in zip(strikes, error):
                self.assertAlmostEqual(e, by_quote[(maturity, k)], delta=1e-12, msg="T %g, K %g" % (maturity, k))

    def test_the_lower_panel_draws_them_in_vol_points(self):
        import matplotlib.pyplot as plt
        figure = fit_figure(self.fit, self.q)
        try:
            self.assertEqual(len(figure.axes), 2)
            drawn = numpy.concatenate([line.get_ydata() for line in figure.axes[1].lines[:-1]])
            expected = numpy.concatenate([100 * g[4] for g in residuals(self.fit, self.q)])
            self.assertTrue(numpy.allclose(drawn, expected, rtol=0, atol=1e-12))
        finally:
            plt.close(figure)


if __name__ == "__main__":
    unittest.main()

/*
 * Checks the inputs, prices all strikes of one maturity together in a single slice, then inverts
 * each price on its own, so a failure at one strike leaves the others intact.
 */
#include "Calibration/ModelSmile.h"

#include "Analytic/ImpliedVolatility.h"
#include "VecMat/ErrorText.h"

#include <cmath>
#include <exception>
#include <limits>

namespace Tarvik {

std::vector<double> hestonSmile(double spot, const HestonNumbers& model, double maturity, double rate, double dividend,
                                const std::vector<double>& strikes) {
  if (!(spot > 0.0) || !(maturity > 0.0) || !std::isfinite(spot) || !std::isfinite(maturity)) {
    raiseError("the spot and the maturity must be positive numbers");
  }
  for (double k : strikes) {
    if (!(k > 0.0) || !std::isfinite(k)) raiseError("the strikes must be positive numbers");
  }
  if (!(model[0] > 0.0 && model[1] > 0.0 && model[2] > 0.0 && std::fabs(model[3]) < 1.0 && model[4] > 0.0)) {
    raiseError("the model needs kappa, theta, sigma, v0 > 0 and rho in (-1, 1)");
  }
  SurfaceSlice slice(spot, maturity, rate, dividend, strikes);
  std::vector<SliceValue> values;
  slice.evaluate(model, values);
  std::vector<double> vols(strikes.size(), std::numeric_limits<double>::quiet_NaN());
  const double sqrtT = std::sqrt(maturity);
  for (std::size_t j = 0; j < strikes.size(); ++j) {
    // The slice gives the out-of-the-money price, so the inversion takes x = -|ln(F/K)|. That
    // price stays below e^{x/2}, its limit as volatility grows: about 0.905 at x = -0.2. A beta
    // outside the range, or NaN, keeps the NaN set above.
    const double x = -std::fabs(slice.logMoneyness()[j]);
    if (!(values[j].beta > 0.0 && values[j].beta < std::exp(0.5 * x))) continue;
    try {
      vols[j] = normalisedImpliedVol(x, values[j].beta) / sqrtT;
    } catch (const std::exception&) {
      // no implied volatility: NaN, a gap in the drawing
    }
  }
  return vols;
}

}  // namespace Tarvik

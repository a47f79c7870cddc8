/*
 * Prices a call or a put on a forward with one formula, the sign h selecting which.
 */
#include "products/BlackPrice.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>

namespace Tarvik {

double blackPrice(double F, double K, double s, double tau, double h) {
  const double spread = s * std::sqrt(tau);
  // The negated comparison sends a NaN spread here too.
  if (!(spread > 0.0)) {
    return std::max(h * (F - K), 0.0);
  }
  const double d1 = (std::log(F / K) + 0.5 * s * s * tau) / s / std::sqrt(tau);
  return h * (F * gsl_cdf_ugaussian_P(h * d1) - K * gsl_cdf_ugaussian_P(h * (d1 - spread)));
}

}  // namespace Tarvik

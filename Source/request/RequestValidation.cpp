#include "request/RequestValidation.h"

#include <cmath>
#include <limits>
#include <string>

#include "FEM/PricingDomain.h"
#include "VecMat/ErrorText.h"
#include "request/NumberText.h"
#include "products/HestonParams.h"
#include "products/Product.h"

namespace Tarvik {

namespace {

const char* const modelNames[9] = {"spot",  "interest rate", "dividend yield", "maturity", "mean-reversion speed",
                                   "long-run variance", "volatility of variance", "correlation", "variance v0"};

const char* const settingNames[4] = {"variance intervals", "log-spot intervals", "time steps", "solver"};

}  // namespace

void requireRange(const MatrixPtr& range, std::size_t rows, const char* what) {
  const std::size_t have = range ? range->size1 : 0;
  const std::size_t columns = range ? range->size2 : 0;
  if (have < rows || columns < 1) {
    raiseError(std::string(what) + " range needs " + std::to_string(rows) + " numbers in its first column, got " +
               std::to_string(columns < 1 ? 0 : have));
  }
}

void requireModel(const MatrixPtr& model) {
  requireRange(model, 9, "model");
  for (std::size_t k = 0; k < 9; ++k) {
    if (!std::isfinite((*model)(k, 0))) {
      raiseError(std::string("model: ") + modelNames[k] + " (row " + std::to_string(k + 1) + ") is not a finite number");
    }
  }
  const auto require = [&](std::size_t row, bool ok, const char* rule) {
    if (!ok) {
      raiseError(std::string("model: ") + modelNames[row] + " (row " + std::to_string(row + 1) + ") must be " + rule +
                 ", got " + numberText((*model)(row, 0)));
    }
  };
  const Matrix& m = *model;
  require(0, m(0, 0) > 0, "positive");
  require(3, m(3, 0) > 0, "positive");
  require(4, m(4, 0) > 0, "positive");
  require(5, m(5, 0) >= 0, "zero or positive");
  require(6, m(6, 0) >= 0, "zero or positive");
  require(7, m(7, 0) >= -1 && m(7, 0) <= 1, "between -1 and 1");
  require(8, m(8, 0) >= 0, "zero or positive");
}

PricingSettings readSettings(const MatrixPtr& settings) {
  requireRange(settings, 4, "settings");
  std::int32_t values[4];
  for (std::size_t k = 0; k < 4; ++k) {
    const double x = (*settings)(k, 0);
    // Truncation to a 32-bit integer is only defined inside its range.
    if (!(x > -2147483649.0 && x < 2147483648.0)) {
      raiseError(std::string("settings: ") + settingNames[k] + " (row " + std::to_string(k + 1) +
                 ") must be a whole number, got " + numberText(x));
    }
    values[k] = static_cast<std::int32_t>(x);
  }
  PricingSettings s{values[0], values[1], values[2], values[3]};
  if (s.varianceIntervals < 1) {
    raiseError("settings: variance intervals (row 1) must be at least 1, got " + std::to_string(s.varianceIntervals));
  }
  if (s.logSpotIntervals < 1) {
    raiseError("settings: log-spot intervals (row 2) must be at least 1, got " + std::to_string(s.logSpotIntervals));
  }
  if (s.timeSteps < 0 || s.timeSteps > maxTimeSteps) {
    raiseError("settings: time steps (row 3) must be from 0 to " + std::to_string(maxTimeSteps) + ", got " +
               std::to_string(s.timeSteps));
  }
  const std::int64_t nodes = (std::int64_t{s.varianceIntervals} + 1) * (std::int64_t{s.logSpotIntervals} + 1);
  if (nodes > maxGridNodes) {
    raiseError("settings: the grid is too large: " + std::to_string(s.varianceIntervals + std::int64_t{1}) + " x " +
               std::to_string(s.logSpotIntervals + std::int64_t{1}) + " nodes, at most " +
               std::to_string(maxGridNodes) + " nodes in all");
  }
  // The table has a row and a column more than nodes, and a worksheet array at
  // most 65535 of each: refuse before pricing rather than after.
  if (s.varianceIntervals > maxSideIntervals || s.logSpotIntervals > maxSideIntervals) {
    raiseError("settings: the result table of " + std::to_string(s.varianceIntervals + std::int64_t{2}) + " x " +
               std::to_string(s.logSpotIntervals + std::int64_t{2}) +
               " cells is larger than a worksheet array (at most 65535 rows and columns): use fewer intervals");
  }
  return s;
}

void requireStrike(double strike) {
  if (!(std::isfinite(strike) && strike > 0)) {
    raiseError("strike must be a positive number, got " + numberText(strike));
  }
}

void requireBarriers(double lowerBarrier, double upperBarrier) {
  if (!(std::isfinite(lowerBarrier) && lowerBarrier > 0)) {
    raiseError("lower barrier must be a positive number, got " + numberText(lowerBarrier));
  }
  if (!(std::isfinite(upperBarrier) && upperBarrier > 0)) {
    raiseError("upper barrier must be a positive number, got " + numberText(upperBarrier));
  }
  if (!(lowerBarrier < upperBarrier)) {
    raiseError("lower barrier must be below the upper barrier, got " + numberText(lowerBarrier) + " and " +
               numberText(upperBarrier));
  }
}

void requireRebate(double rebate) {
  if (!std::isfinite(rebate)) {
    raiseError("rebate must be a finite number, got " + numberText(rebate));
  }
}

void requireDomain(const Product& product, const HestonParams& params) {
  const PricingDomain domain = pricingDomain(product, params);
  if (!(std::isfinite(domain.varianceUpper) && domain.varianceUpper > 0)) {
    raiseError("model: the variance at maturity has no range to price on (its mean and spread are " +
               numberText(domain.varianceMean) + " and " + numberText(std::sqrt(std::fabs(domain.varianceVariance))) +
               "): check long-run variance, variance v0 and volatility of variance");
  }
  if (!(std::isfinite(domain.logSpotLower) && std::isfinite(domain.logSpotUpper) &&
        domain.logSpotLower < domain.logSpotUpper)) {
    raiseError("model: the spot range at maturity is empty or not finite (log-spot from " +
               numberText(domain.logSpotLower) + " to " + numberText(domain.logSpotUpper) +
               "): check the variances, maturity and rates");
  }
  // The table's spot grid is e^log-spot: it must neither underflow nor overflow.
  if (!(std::exp(domain.logSpotLower) >= std::numeric_limits<double>::min() &&
        std::isfinite(std::exp(domain.logSpotUpper)))) {
    raiseError("model: the spot range at maturity (log-spot from " + numberText(domain.logSpotLower) + " to " +
               numberText(domain.logSpotUpper) + ") is beyond double precision: check the variances, maturity and rates");
  }
  for (std::size_t k = 0; k < domain.concentrationPoints->size; ++k) {
    if (!std::isfinite((*domain.concentrationPoints)[k])) {
      raiseError("model: spot, strike or barriers give a log-spot that is not finite");
    }
  }
}

void requireFiniteTable(const Matrix& table) {
  for (std::size_t i = 0; i < table.size1; ++i) {
    for (std::size_t j = 0; j < table.size2; ++j) {
      if (!std::isfinite(table(i, j))) {
        raiseError("the pricing gave a value that is not a finite number (row " + std::to_string(i + 1) +
                   ", column " + std::to_string(j + 1) +
                   " of the table): check the mean-reversion speed, the variances and the rates");
      }
    }
  }
}

}  // namespace Tarvik

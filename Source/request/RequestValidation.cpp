#include "request/RequestValidation.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "VecMat/ErrorText.h"
#include "products/Product.h"
#include "VecMat/NumberText.h"
#include "request/RequestLayout.h"

namespace Tarvik {

namespace {

const char* ruleText(ModelRule rule) {
  switch (rule) {
    case ModelRule::positive:
      return "positive";
    case ModelRule::nonNegative:
      return "zero or positive";
    case ModelRule::correlation:
      return "between -1 and 1";
    case ModelRule::any:
      break;
  }
  return "";
}

bool follows(ModelRule rule, double x) {
  switch (rule) {
    case ModelRule::positive:
      return x > 0;
    case ModelRule::nonNegative:
      return x >= 0;
    case ModelRule::correlation:
      return x >= -1 && x <= 1;
    case ModelRule::any:
      break;
  }
  return true;
}

std::string rowLabel(const char* name, std::size_t index) {
  return std::string(name) + " (row " + std::to_string(index + 1) + ")";
}

void requireStrike(double strike) {
  if (!(std::isfinite(strike) && strike > 0)) {
    raiseError("strike must be a positive number, got " + numberText(strike));
  }
}

void requireLowerBarrier(double lowerBarrier) {
  if (!(std::isfinite(lowerBarrier) && lowerBarrier > 0)) {
    raiseError("lower barrier must be a positive number, got " + numberText(lowerBarrier));
  }
}

void requireUpperBarrier(double lowerBarrier, double upperBarrier) {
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

}  // namespace

ProductKind readProductName(const char* name) {
  if (name != nullptr) {
    if (std::strcmp(name, "Vanilla") == 0) {
      return ProductKind::vanilla;
    }
    if (std::strcmp(name, "Barrier") == 0) {
      return ProductKind::barrier;
    }
    if (std::strcmp(name, "DNT") == 0) {
      return ProductKind::noTouch;
    }
  }
  raiseError("unknown product \"" + std::string(name != nullptr ? name : "") + "\": " + productNameChoices);
}

void requireRange(const MatrixPtr& range, std::size_t rows, const char* what) {
  const std::size_t have = range ? range->size1 : 0;
  const std::size_t columns = range ? range->size2 : 0;
  if (have < rows || columns < 1) {
    raiseError(std::string(what) + " range needs " + std::to_string(rows) + " numbers in its first column, got " +
               std::to_string(columns < 1 ? 0 : have));
  }
}

ModelInput readModel(const MatrixPtr& model) {
  requireRange(model, modelRows.size(), "model");
  const Matrix& m = *model;
  // Every number must be finite before any rule is looked at.
  for (const ModelRowInfo& info : modelRows) {
    if (!std::isfinite(m(indexOf(info.row), 0))) {
      raiseError("model: " + rowLabel(info.name, indexOf(info.row)) + " is not a finite number");
    }
  }
  for (const ModelRowInfo& info : modelRows) {
    const double x = m(indexOf(info.row), 0);
    if (!follows(info.rule, x)) {
      raiseError("model: " + rowLabel(info.name, indexOf(info.row)) + " must be " + ruleText(info.rule) + ", got " +
                 numberText(x));
    }
  }
  const auto at = [&](ModelRow row) { return m(indexOf(row), 0); };
  ModelInput input;
  input.params = makeHestonParams(at(ModelRow::spot), at(ModelRow::rate), at(ModelRow::dividend),
                                  at(ModelRow::kappa), at(ModelRow::theta), at(ModelRow::sigma), at(ModelRow::rho),
                                  at(ModelRow::v0));
  input.maturity = at(ModelRow::maturity);
  return input;
}

std::int64_t nodeSteps(std::int64_t varianceIntervals, std::int64_t logSpotIntervals, std::int64_t timeSteps) {
  return (varianceIntervals + 1) * (logSpotIntervals + 1) * std::max<std::int64_t>(timeSteps, 1);
}

void requireGridNodes(const char* argument, std::int64_t varianceIntervals, std::int64_t logSpotIntervals) {
  if ((varianceIntervals + 1) * (logSpotIntervals + 1) > maxGridNodes) {
    raiseError(std::string(argument) + ": the grid is too large: " + std::to_string(varianceIntervals + 1) + " x " +
               std::to_string(logSpotIntervals + 1) + " nodes, at most " + std::to_string(maxGridNodes) +
               " nodes in all");
  }
}

void requireGridWork(const char* argument, std::int64_t varianceIntervals, std::int64_t logSpotIntervals,
                     std::int64_t timeSteps) {
  const std::int64_t work = nodeSteps(varianceIntervals, logSpotIntervals, timeSteps);
  if (work > maxNodeSteps) {
    raiseError(std::string(argument) + ": the work is too large: " +
               std::to_string((varianceIntervals + 1) * (logSpotIntervals + 1)) + " nodes x " +
               std::to_string(timeSteps) + " time steps = " + numberText(static_cast<double>(work)) +
               " node-steps, at most " + numberText(static_cast<double>(maxNodeSteps)) +
               " (about ten minutes of one core): use fewer intervals or time steps");
  }
}

SchemeSettings readSchemeSettings(const MatrixPtr& settings) {
  requireRange(settings, settingsRowNames.size(), "settings");
  std::int32_t values[settingsRowNames.size()];
  for (std::size_t k = 0; k < settingsRowNames.size(); ++k) {
    const double x = (*settings)(k, 0);
    // Truncation to a 32-bit integer is only defined inside its range.
    if (!(x > -2147483649.0 && x < 2147483648.0)) {
      raiseError(std::string("settings: ") + rowLabel(settingsRowNames[k], k) + " must be a whole number, got " +
                 numberText(x));
    }
    values[k] = static_cast<std::int32_t>(x);
  }
  SchemeSettings s;
  s.varianceIntervals = values[indexOf(SettingsRow::varianceIntervals)];
  s.logSpotIntervals = values[indexOf(SettingsRow::logSpotIntervals)];
  s.timeSteps = values[indexOf(SettingsRow::timeSteps)];
  const std::int32_t solver = values[indexOf(SettingsRow::solver)];
  s.solver = solver == 0 ? SolverChoice::ownGmres : solver == 1 ? SolverChoice::libraryGmres : SolverChoice::cgs;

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
  requireGridNodes("settings", s.varianceIntervals, s.logSpotIntervals);
  // The table has a row and a column more than nodes: refuse before pricing
  // what a worksheet array cannot hold.
  if (s.varianceIntervals > maxSideIntervals || s.logSpotIntervals > maxSideIntervals) {
    raiseError("settings: the result table of " + std::to_string(s.varianceIntervals + std::int64_t{2}) + " x " +
               std::to_string(s.logSpotIntervals + std::int64_t{2}) +
               " cells is larger than a worksheet array (at most " + std::to_string(platform::maxArraySide) +
               " rows and columns): use fewer intervals");
  }
  requireGridWork("settings", s.varianceIntervals, s.logSpotIntervals, s.timeSteps);
  return s;
}

ProductTerms readProductTerms(ProductKind kind, const TermArguments& arguments) {
  ProductTerms terms;
  terms.kind = kind;
  terms.optionType = arguments.callPut() < 1 ? OptionType::put : OptionType::call;
  terms.strike = arguments.strike();
  requireStrike(terms.strike);
  if (kind == ProductKind::vanilla) {
    return terms;
  }
  terms.lowerBarrier = arguments.lowerBarrier();
  requireLowerBarrier(terms.lowerBarrier);
  terms.upperBarrier = arguments.upperBarrier();
  requireUpperBarrier(terms.lowerBarrier, terms.upperBarrier);
  if (kind == ProductKind::barrier) {
    terms.rebate = arguments.rebate();
    requireRebate(terms.rebate);
  }
  return terms;
}

ProductTerms readProductTerms(ProductKind kind, std::int32_t callPut, double strike, double lowerBarrier,
                              double upperBarrier, double rebate) {
  return readProductTerms(kind, TermValues(callPut, strike, lowerBarrier, upperBarrier, rebate));
}

PricingDomain checkedDomain(const Product& product, const HestonParams& params) {
  PricingDomain domain = pricingDomain(product, params);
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
  return domain;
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

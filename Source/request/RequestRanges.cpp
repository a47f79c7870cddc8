#include "request/RequestRanges.h"

#include "request/RequestLayout.h"

namespace Tarvik {

MatrixPtr modelRange(const ModelNumbers& n) {
  MatrixPtr range = makeMatrix(modelRows.size(), 1);
  Matrix& m = *range;
  m(indexOf(ModelRow::spot), 0) = n.spot;
  m(indexOf(ModelRow::rate), 0) = n.rate;
  m(indexOf(ModelRow::dividend), 0) = n.dividend;
  m(indexOf(ModelRow::maturity), 0) = n.maturity;
  m(indexOf(ModelRow::kappa), 0) = n.kappa;
  m(indexOf(ModelRow::theta), 0) = n.theta;
  m(indexOf(ModelRow::sigma), 0) = n.sigma;
  m(indexOf(ModelRow::rho), 0) = n.rho;
  m(indexOf(ModelRow::v0), 0) = n.v0;
  return range;
}

MatrixPtr settingsRange(std::int32_t varianceIntervals, std::int32_t logSpotIntervals, std::int32_t timeSteps,
                        SolverChoice solver) {
  MatrixPtr range = makeMatrix(settingsRowNames.size(), 1);
  Matrix& s = *range;
  s(indexOf(SettingsRow::varianceIntervals), 0) = varianceIntervals;
  s(indexOf(SettingsRow::logSpotIntervals), 0) = logSpotIntervals;
  s(indexOf(SettingsRow::timeSteps), 0) = timeSteps;
  s(indexOf(SettingsRow::solver), 0) = static_cast<double>(solver);
  return range;
}

}  // namespace Tarvik

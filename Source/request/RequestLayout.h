#pragma once

#include <array>
#include <cstddef>

namespace Tarvik {

// The rows of the model range, top to bottom in its first column. The
// maturity belongs to the product; the others to the parameter record.
enum class ModelRow : std::size_t { spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0 };

// What a model number must be.
enum class ModelRule { any, positive, nonNegative, correlation };

struct ModelRowInfo {
  ModelRow row;
  const char* name;  // as the messages name it
  ModelRule rule;
};

inline constexpr std::array<ModelRowInfo, 9> modelRows = {{
    {ModelRow::spot, "spot", ModelRule::positive},
    {ModelRow::rate, "interest rate", ModelRule::any},
    {ModelRow::dividend, "dividend yield", ModelRule::any},
    {ModelRow::maturity, "maturity", ModelRule::positive},
    {ModelRow::kappa, "mean-reversion speed", ModelRule::positive},
    {ModelRow::theta, "long-run variance", ModelRule::nonNegative},
    {ModelRow::sigma, "volatility of variance", ModelRule::nonNegative},
    {ModelRow::rho, "correlation", ModelRule::correlation},
    {ModelRow::v0, "variance v0", ModelRule::nonNegative},
}};

// The model rows' names alone, in row order.
inline constexpr std::array<const char*, modelRows.size()> modelRowNames = [] {
  std::array<const char*, modelRows.size()> names{};
  for (std::size_t k = 0; k < modelRows.size(); ++k) {
    names[k] = modelRows[k].name;
  }
  return names;
}();

// The rows of the settings range, top to bottom in its first column.
enum class SettingsRow : std::size_t { varianceIntervals, logSpotIntervals, timeSteps, solver };

inline constexpr std::array<const char*, 4> settingsRowNames = {"variance intervals", "log-spot intervals",
                                                                 "time steps", "solver"};

// The rows of X_BrantelPrice's accuracy argument when it is a fixed grid.
inline constexpr std::array<const char*, 3> accuracyGridRowNames = {"variance intervals", "log-spot intervals",
                                                                     "time steps"};

constexpr std::size_t indexOf(ModelRow row) { return static_cast<std::size_t>(row); }
constexpr std::size_t indexOf(SettingsRow row) { return static_cast<std::size_t>(row); }

}  // namespace Tarvik

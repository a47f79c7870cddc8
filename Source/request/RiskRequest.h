#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Precise/PriceAndGreeks.h"
#include "request/FrozenGridBumps.h"
#include "request/PriceArguments.h"
#include "request/PriceWithGreeksRequest.h"

namespace Tarvik {

// The sensitivities of X_BrantelRisk, in the order of its rows.
struct RiskResult {
  double price = 0.0;
  double delta = 0.0;   // ∂V/∂S
  double gamma = 0.0;   // ∂²V/∂S²
  double vega = 0.0;    // ∂V/∂√v0
  double theta = 0.0;   // ∂V/∂t, calendar time
  double rho = 0.0;     // ∂V/∂r
  double phi = 0.0;     // ∂V/∂q
  double vanna = 0.0;   // ∂²V/∂S∂√v0
  double volga = 0.0;   // ∂²V/∂√v0²
  double byKappa = 0.0, byTheta = 0.0, bySigma = 0.0, byRho = 0.0, byV0 = 0.0;
  double error = 0.0;   // the price's error estimate
  bool formula = false;  // the formula's, else the scheme's on a frozen grid
};

inline constexpr std::size_t riskRows = 15;
// The names beside the values, in the same order.
extern const std::array<const char*, riskRows> riskRowNames;
std::array<double, riskRows> riskValues(const RiskResult& r);

// X_BrantelPrice's reading, checks and pricing (PriceWithGreeksRequest.h), then
// the rest: a European "Vanilla" priced by the formula takes its model
// sensitivities from the characteristic function (HestonModelGreeks.h); the
// scheme's from bumps on its frozen grid (FrozenGridBumps.h). The rate's and
// the yield's by the European's identities where the formula priced:
// ∂V/∂r = T(S·Δ - V), ∂V/∂q = -T·S·Δ. A barrier already touched is worth what
// it pays whatever the model: every sensitivity 0. A "KnockIn" or a "Touch":
// its own price and read-off greeks, the rest summed over its parity's legs
// (Precise/Parities.h). Raises with the cell's text where a method cannot
// hold its numbers (FrozenGridBumps.h). alsoPriced, on the
// scheme's path, is filled with its models' prices on the frozen grid.
RiskResult riskRequest(const PriceArguments& arguments, const StopQuery& stopRequested,
                       FrozenGridPrices* alsoPriced = nullptr);

// The same with arguments that are numbers already; an empty method is "auto".
RiskResult riskRequest(const char* productName, const MatrixPtr& model, const MatrixPtr& accuracy,
                       std::int32_t callPut, double strike, double lowerBarrier, double upperBarrier, double rebate,
                       const StopQuery& stopRequested, const std::string& method = {},
                       const ScheduleTables& schedule = {}, const ModelTables& modelTables = {},
                       FrozenGridPrices* alsoPriced = nullptr);

}  // namespace Tarvik

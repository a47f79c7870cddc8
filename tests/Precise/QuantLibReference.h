#pragma once

// Independent reference values from QuantLib's analytic engines.

namespace Tarvik {

struct ModelCase {
  double spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0;
};

// Maturities are whole days of a 365-day year in QuantLib; the cases use such
// maturities so that both sides price the same contract.
double quantLibTime(double maturity);

// The Heston price of a European option (semi-analytic integration).
double hestonAnalytic(const ModelCase& m, double strike, bool put);

struct AnalyticGreeks {
  double delta, gamma, vega, theta;
};

// Greeks of the analytic price by central differences in spot, √v0 and
// maturity, with steps small enough for the integration's accuracy.
AnalyticGreeks hestonAnalyticGreeks(const ModelCase& m, double strike, bool put);

// Black-Scholes double knock-out (no rebate) and double no-touch paying 1, at
// volatility vol.
double blackDoubleKnockOut(const ModelCase& m, double vol, double strike, bool put, double lower, double upper);
double blackDoubleNoTouch(const ModelCase& m, double vol, double lower, double upper);

// The single barriers of the analytic Black-Scholes engine; the rebate is paid
// at the hit for a knock-out, at maturity for a knock-in never touched.
enum class SingleBarrier { downOut, upOut, downIn, upIn };
double blackSingleBarrier(const ModelCase& m, double vol, double strike, bool put, SingleBarrier type, double barrier,
                          double rebate);

}  // namespace Tarvik

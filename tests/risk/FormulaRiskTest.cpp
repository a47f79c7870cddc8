// The formula's sensitivities: against differences of the formula's own price
// (quadrature at 1e-15, five-point differences) to 1e-6 relative, and against
// differences of QuantLib's analytic engines' prices, which share no code.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "Analytic/HestonSlice.h"
#include "Analytic/QuantLibAnalytic.h"
#include "VecMat/Matrix.h"
#include "request/RiskRequest.h"

namespace Tarvik {
namespace {

struct RiskCase {
  const char* what;
  double spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0, strike;
  bool put;
};

// Maturities are whole days, so that QuantLib's dates price the same contract.
const RiskCase cases[] = {
    {"atm call", 100, 0.05, 0.0, 365 / 365.0, 2.0, 0.04, 0.3, -0.7, 0.04, 100, false},
    {"otm put", 100, 0.05, 0.02, 365 / 365.0, 2.0, 0.04, 0.3, -0.7, 0.04, 80, true},
    {"itm put", 100, 0.03, 0.02, 730 / 365.0, 1.5, 0.06, 0.5, -0.5, 0.03, 125, true},
    {"one week", 100, 0.02, 0.0, 7 / 365.0, 3.0, 0.09, 2.0, -0.8, 0.09, 97, true},
    {"ten years", 100, 0.03, 0.01, 3650 / 365.0, 1.0, 0.04, 1.0, -0.9, 0.04, 150, false},
    {"feller broken", 100, 0.02, 0.0, 365 / 365.0, 1.0, 0.04, 2.0, -0.5, 0.04, 110, false},
    {"rho 0.9, deep otm call", 100, 0.01, 0.0, 730 / 365.0, 3.0, 0.09, 1.0, 0.9, 0.09, 180, false},
    {"v0 far above theta", 50, 0.04, 0.01, 182 / 365.0, 4.0, 0.02, 0.6, -0.3, 0.16, 45, false},
};

MatrixPtr modelRange(const RiskCase& c) {
  const double rows[] = {c.spot, c.rate, c.dividend, c.maturity, c.kappa, c.theta, c.sigma, c.rho, c.v0};
  MatrixPtr m = makeMatrix(9, 1);
  for (std::size_t i = 0; i < 9; ++i) {
    (*m)(i, 0) = rows[i];
  }
  return m;
}

RiskResult riskOf(const RiskCase& c) {
  return riskRequest("Vanilla", modelRange(c), nullptr, c.put ? 0 : 1, c.strike, 0, 0, 0, [] { return false; });
}

// The case's numbers in the order spot, rate, dividend, kappa, theta, sigma, rho, v0.
using Numbers = std::array<double, 8>;
Numbers numbersOf(const RiskCase& c) { return {c.spot, c.rate, c.dividend, c.kappa, c.theta, c.sigma, c.rho, c.v0}; }

HestonAnalyticPrice slicePrice(const RiskCase& c, const Numbers& n) {
  HestonSlice slice(makeHestonParams(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]), c.maturity, 1e-15);
  return slice.price(c.strike, c.put);
}

double fivePoint(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
}

double fivePointSecond(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 16 * f(x + h) - 30 * f(x) + 16 * f(x - h) - f(x - 2 * h)) / (12 * h * h);
}

// f of the case with one number moved.
std::function<double(double)> along(const RiskCase& c, int index,
                                    const std::function<double(const HestonAnalyticPrice&)>& read) {
  return [&c, index, read](double x) {
    Numbers n = numbersOf(c);
    n[index] = x;
    return read(slicePrice(c, n));
  };
}

// Along √v0 rather than v0.
std::function<double(double)> alongVol(const RiskCase& c,
                                       const std::function<double(const HestonAnalyticPrice&)>& read) {
  return [&c, read](double vol) {
    Numbers n = numbersOf(c);
    n[7] = vol * vol;
    return read(slicePrice(c, n));
  };
}

const auto price = [](const HestonAnalyticPrice& p) { return p.price; };
const auto delta = [](const HestonAnalyticPrice& p) { return p.delta; };

void expectClose(double value, double reference, double relative, double absolute, const std::string& what) {
  EXPECT_NEAR(value, reference, relative * std::fabs(reference) + absolute) << what;
}

TEST(FormulaRisk, AgainstDifferencesOfTheFormula) {
  for (const RiskCase& c : cases) {
    const RiskResult r = riskOf(c);
    ASSERT_TRUE(r.formula) << c.what;
    const Numbers n = numbersOf(c);
    const double vol = std::sqrt(c.v0);
    // Steps where the five-point rule's truncation (h^4) and the quadrature's
    // 1e-15 over h are both below 1e-9 of the value.
    const double rho = fivePoint(along(c, 1, price), n[1], 1e-3);
    const double phi = fivePoint(along(c, 2, price), n[2], 1e-3);
    const double kappa = fivePoint(along(c, 3, price), n[3], 1e-3 * n[3]);
    const double theta = fivePoint(along(c, 4, price), n[4], 1e-3 * n[4]);
    const double sigma = fivePoint(along(c, 5, price), n[5], 1e-3 * n[5]);
    const double corr = fivePoint(along(c, 6, price), n[6], 1e-3);
    const double v0 = fivePoint(along(c, 7, price), n[7], 1e-3 * n[7]);
    const double vanna = fivePoint(alongVol(c, delta), vol, 1e-3 * vol);
    const double volga = fivePointSecond(alongVol(c, price), vol, 1e-2 * vol);
    const std::string what = c.what;
    // 1e-6 of the value, or of the price's scale where a sensitivity is near 0.
    const double floor = 1e-9 * c.spot;
    expectClose(r.rho, rho, 1e-6, floor, what + ": rho");
    expectClose(r.phi, phi, 1e-6, floor, what + ": phi");
    expectClose(r.byKappa, kappa, 1e-6, floor, what + ": d_kappa");
    expectClose(r.byTheta, theta, 1e-6, floor, what + ": d_theta");
    expectClose(r.bySigma, sigma, 1e-6, floor, what + ": d_sigma");
    expectClose(r.byRho, corr, 1e-6, floor, what + ": d_rho");
    expectClose(r.byV0, v0, 1e-6, floor, what + ": d_v0");
    expectClose(r.vanna, vanna, 1e-6, 1e-9, what + ": vanna");
    expectClose(r.volga, volga, 1e-6, floor, what + ": volga");
    // d_v0 and vega are the same slope in two variables.
    expectClose(r.vega, 2.0 * vol * r.byV0, 1e-9, 1e-12, what + ": vega against d_v0");
  }
}

// rho, phi and the model numbers' sensitivities of r against central
// differences of priced(model) about c's, steps of 1e-4 (of the number where it
// scales).
template <class Price>
void expectAgainstCentralDifferences(const RiskCase& c, const RiskResult& r, Price&& priced) {
  auto ql = [&](int index, double x) {
    HestonCase m{c.spot, c.rate, c.dividend, c.maturity, c.kappa, c.theta, c.sigma, c.rho, c.v0};
    double* fields[] = {&m.spot, &m.rate, &m.dividend, &m.kappa, &m.theta, &m.sigma, &m.rho, &m.v0};
    *fields[index] = x;
    return priced(m);
  };
  const Numbers n = numbersOf(c);
  const double steps[] = {0, 1e-4, 1e-4, 1e-4 * n[3], 1e-4 * n[4], 1e-4 * n[5], 1e-4, 1e-4 * n[7]};
  const double ours[] = {0, r.rho, r.phi, r.byKappa, r.byTheta, r.bySigma, r.byRho, r.byV0};
  const char* names[] = {"", "rho", "phi", "d_kappa", "d_theta", "d_sigma", "d_rho", "d_v0"};
  for (int k = 1; k < 8; ++k) {
    const double h = steps[k];
    const double reference = (ql(k, n[k] + h) - ql(k, n[k] - h)) / (2 * h);
    expectClose(ours[k], reference, 1e-5, 1e-7 * c.spot, std::string(c.what) + ": " + names[k]);
  }
}

// QuantLib's engine prices to about 1e-13 relative: central differences with
// steps of 1e-4 leave errors near 1e-8 of the value.
TEST(FormulaRisk, AgainstQuantLibBumpedPrices) {
  for (const RiskCase& c : cases) {
    expectAgainstCentralDifferences(c, riskOf(c),
                                    [&c](const HestonCase& m) { return quantLibHestonLobatto(m, c.strike, c.put); });
  }
}

// Bates's jumps ride on the characteristic function: the model's numbers move
// the same way under them (QuantLib's Bates engine as the reference).
TEST(FormulaRisk, UnderJumpsAgainstQuantLibBates) {
  struct JumpCase {
    RiskCase c;
    double lambda, nu, delta;
  };
  const JumpCase jumpCases[] = {
      {{"down jumps", 100, 0.03, 0.01, 365 / 365.0, 2.0, 0.04, 0.4, -0.6, 0.04, 95, true}, 0.3, -0.1, 0.15},
      {{"small up jumps", 100, 0.02, 0.0, 182 / 365.0, 1.5, 0.09, 0.8, -0.3, 0.06, 110, false}, 1.0, 0.02, 0.05},
  };
  for (const JumpCase& j : jumpCases) {
    const RiskCase& c = j.c;
    MatrixPtr jumps = makeMatrix(3, 1);
    (*jumps)(0, 0) = j.lambda;
    (*jumps)(1, 0) = j.nu;
    (*jumps)(2, 0) = j.delta;
    const RiskResult r = riskRequest("Vanilla", modelRange(c), nullptr, c.put ? 0 : 1, c.strike, 0, 0, 0,
                                     [] { return false; }, "", {}, ModelTables{jumps, nullptr});
    expectAgainstCentralDifferences(
        c, r, [&](const HestonCase& m) { return quantLibBates(m, j.lambda, j.nu, j.delta, c.strike, c.put); });
  }
}

}  // namespace
}  // namespace Tarvik

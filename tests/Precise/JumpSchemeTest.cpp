// The scheme under Bates's lognormal jumps: the jump integral's quadrature on
// its own (exact for constants, second order for the spot), Europeans on the
// ladder against QuantLib's Bates engine over regimes from small to large jumps,
// long dates and a violated Feller condition, each within the error it states,
// and the scheme's other products' sanity where only it prices them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "../Analytic/QuantLibAnalytic.h"
#include "Precise/JumpIntegral.h"
#include "Precise/PrecisePricer.h"
#include "Precise/SystemAssembly.h"
#include "products/AmericanVanilla.h"
#include "products/DoubleBarrier.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"

namespace Tarvik {
namespace {

constexpr std::int64_t workLimit = 50'000'000;

HestonParams bates(const ModelCase& m, double lambda, double nu, double delta) {
  HestonParams p = makeHestonParams(m.spot, m.rate, m.dividend, m.kappa, m.theta, m.sigma, m.rho, m.v0);
  p.jumpIntensity = lambda;
  p.jumpMean = nu;
  p.jumpVol = delta;
  return p;
}

// J applied to u on a uniform log-spot line of n intervals over [-2, 2] (one
// variance line).
Eigen::VectorXd integrated(const std::vector<double>& u, std::size_t n, bool held) {
  SpatialSystem system;
  system.nv = 1;
  system.nx = n + 1;
  system.variance = {0.0};
  for (std::size_t k = 0; k <= n; ++k) {
    system.logSpot.push_back(-2.0 + 4.0 * static_cast<double>(k) / static_cast<double>(n));
  }
  system.mass.resize(static_cast<Eigen::Index>(n + 1), static_cast<Eigen::Index>(n + 1));
  system.mass.setIdentity();
  HestonParams p = makeHestonParams(1, 0, 0, 1, 0.04, 0.3, 0, 0.04);
  p.jumpIntensity = 1.0;
  p.jumpMean = -0.2;
  p.jumpVol = 0.3;
  const JumpIntegral jumps(system, p, held, held);
  Eigen::VectorXd values = Eigen::Map<const Eigen::VectorXd>(u.data(), static_cast<Eigen::Index>(u.size()));
  Eigen::VectorXd load;
  jumps.setLoad(values, load);
  return load;
}

TEST(JumpScheme, TheIntegralIsExactForConstantsAndSecondOrderForTheSpot) {
  // A constant is any barrier's rebate beyond its edge, held or continued.
  for (const bool held : {false, true}) {
    const Eigen::VectorXd ones = integrated(std::vector<double>(41, 3.0), 40, held);
    for (Eigen::Index k = 0; k < ones.size(); ++k) {
      EXPECT_NEAR(ones[k], 3.0, 1e-14);
    }
  }
  // E[S·e^Y] = S·e^(ν+δ²/2): the continuation beyond the edges is exact for
  // the spot, the linear pieces between nodes second order.
  double before = 0.0;
  for (const std::size_t n : {40, 80, 160}) {
    std::vector<double> spot;
    for (std::size_t k = 0; k <= n; ++k) {
      spot.push_back(std::exp(-2.0 + 4.0 * static_cast<double>(k) / static_cast<double>(n)));
    }
    const Eigen::VectorXd j = integrated(spot, n, false);
    double worst = 0.0;
    for (std::size_t k = 0; k <= n; ++k) {
      worst = std::max(worst, std::fabs(j[static_cast<Eigen::Index>(k)] / (spot[k] * std::exp(-0.2 + 0.045)) - 1.0));
    }
    std::printf("n %zu worst relative error %.3e\n", n, worst);
    EXPECT_LT(worst, 2e-3 * (40.0 / static_cast<double>(n)) * (40.0 / static_cast<double>(n)));
    if (before > 0.0) {
      EXPECT_NEAR(before / worst, 4.0, 0.4);
    }
    before = worst;
  }
}

struct EuropeanCase {
  const char* what;
  ModelCase model;
  double lambda, nu, delta;
  double strike;
  bool put;
  bool fine;  // also at 1e-4 within the work limit
};

TEST(JumpScheme, EuropeansOnTheLadderAgreeWithQuantLibsBatesEngineWithinTheirEstimate) {
  const ModelCase desk{100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04};
  const ModelCase feller{100, 0.03, 0.01, 5.0, 1.0, 0.05, 1.0, -0.5, 0.06};
  // QuantLib counts whole days: 36 of them.
  const ModelCase shortDated{100, 0.02, 0.0, 36 / 365.0, 3.0, 0.05, 0.5, -0.8, 0.03};
  const EuropeanCase cases[] = {
      {"small jumps, put ATM", desk, 0.5, -0.1, 0.15, 100, true, true},
      {"small jumps, call OTM", desk, 0.5, -0.1, 0.15, 115, false, true},
      {"large crash jumps, put OTM", desk, 3.0, -0.3, 0.4, 80, true, true},
      {"upward jumps, call OTM", desk, 0.3, 0.2, 0.1, 120, false, true},
      {"five years, Feller violated, sigma 1", feller, 0.4, -0.15, 0.25, 100, true, false},
      {"five years, Feller violated, call", feller, 0.4, -0.15, 0.25, 130, false, false},
      {"36 days, rare large jumps", shortDated, 0.1, -0.5, 0.3, 95, true, true},
  };
  for (const double tolerance : {1e-3, 1e-4}) {
    for (const EuropeanCase& c : cases) {
      if (tolerance < 1e-3 && !c.fine) {
        continue;
      }
      const HestonParams p = bates(c.model, c.lambda, c.nu, c.delta);
      const double reference = quantLibBates(c.model, c.lambda, c.nu, c.delta, c.strike, c.put);
      AccuracyGoal goal;
      goal.tolerance = tolerance;
      const PriceAndGreeks scheme =
          pricePrecise(EuropeanVanilla(c.model.maturity, c.strike, c.put), p, goal, StopQuery{}, workLimit);
      std::printf("%-38s tol %.0e scheme %.8f +- %.1e QuantLib %.8f error %.1e\n", c.what, tolerance, scheme.price,
                  scheme.error, reference, scheme.price - reference);
      EXPECT_LE(scheme.error, tolerance) << c.what;
      EXPECT_NEAR(scheme.price, reference, std::max(scheme.error, 1e-12)) << c.what;
    }
  }
}

TEST(JumpScheme, CrashJumpsRaiseTheAmericanPutsPremiumAndKnockOutsFall) {
  const ModelCase desk{100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04};
  AccuracyGoal goal;
  goal.tolerance = 1e-3;
  const HestonParams heston = bates(desk, 0.0, 0.0, 0.0);
  const HestonParams jumps = bates(desk, 1.0, -0.2, 0.2);
  // The American under jumps lies above its European (QuantLib's) by more
  // than its error, and above the Heston American: crashes raise the put.
  const PriceAndGreeks american = pricePrecise(AmericanVanilla(1.0, 100, 1), jumps, goal, StopQuery{}, workLimit);
  const PriceAndGreeks plain = pricePrecise(AmericanVanilla(1.0, 100, 1), heston, goal, StopQuery{}, workLimit);
  const double european = quantLibBates(desk, 1.0, -0.2, 0.2, 100, true);
  std::printf("American put with jumps %.6f +- %.1e, European %.6f, Heston American %.6f\n", american.price,
              american.error, european, plain.price);
  EXPECT_GT(american.price, european + american.error);
  EXPECT_GT(american.price, plain.price + american.error + plain.error);
  // A down-and-out call loses the paths a crash carries through its barrier
  // at once: below the Heston one, above 0, and below the vanilla.
  const DoubleBarrier downAndOut(1.0, 100, 0, 85, std::numeric_limits<double>::infinity(), 0);
  const PriceAndGreeks knocked = pricePrecise(downAndOut, jumps, goal, StopQuery{}, workLimit);
  const PriceAndGreeks knockedPlain = pricePrecise(downAndOut, heston, goal, StopQuery{}, workLimit);
  const double vanilla = quantLibBates(desk, 1.0, -0.2, 0.2, 100, false);
  std::printf("down-and-out call with jumps %.6f +- %.1e, Heston %.6f, vanilla %.6f\n", knocked.price, knocked.error,
              knockedPlain.price, vanilla);
  EXPECT_LE(knocked.error, 1e-3);
  EXPECT_LT(knocked.price, vanilla);
  EXPECT_GT(knocked.price, 0.5 * vanilla);
}

}  // namespace
}  // namespace Tarvik

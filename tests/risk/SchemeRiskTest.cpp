// The scheme's sensitivities, bumps on the frozen grid of its pricing: for a
// European vanilla against the formula's (to the price's accuracy scaled by
// the bump's reach), for barriers and Americans against central differences
// of the scheme's own prices on the same fixed grid, whose domain and nodes
// move with each bump: the two differ by the grid error's own slope.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "VecMat/Matrix.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RiskRequest.h"

namespace Tarvik {
namespace {

const auto never = [] { return false; };

// spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0
using Model = std::array<double, 9>;

MatrixPtr modelRange(const Model& m) {
  MatrixPtr range = makeMatrix(9, 1);
  for (std::size_t i = 0; i < 9; ++i) {
    (*range)(i, 0) = m[i];
  }
  return range;
}

MatrixPtr column(std::initializer_list<double> values) {
  MatrixPtr m = makeMatrix(values.size(), 1);
  std::size_t i = 0;
  for (double v : values) {
    (*m)(i++, 0) = v;
  }
  return m;
}

// The model numbers in the order of RiskResult's: rate, dividend, kappa, theta, sigma, rho.
constexpr std::size_t rows[] = {1, 2, 4, 5, 6, 7};
constexpr const char* names[] = {"rho", "phi", "d_kappa", "d_theta", "d_sigma", "d_rho"};

std::array<double, 6> bumpedOf(const RiskResult& r) {
  return {r.rho, r.phi, r.byKappa, r.byTheta, r.bySigma, r.byRho};
}

struct VanillaCase {
  const char* what;
  Model model;
  double strike;
  int callPut;
};

TEST(SchemeRisk, VanillaAgainstTheFormula) {
  const VanillaCase cases[] = {
      {"atm call", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 100, 1},
      {"otm put", {100, 0.03, 0.02, 0.5, 1.5, 0.06, 0.5, -0.5, 0.05}, 90, 0},
      {"feller broken call", {100, 0.02, 0.0, 1.0, 1.0, 0.04, 0.8, -0.3, 0.04}, 110, 1},
  };
  for (const VanillaCase& c : cases) {
    const double accuracy = 1e-4 * c.model[0];
    const RiskResult formula = riskRequest("Vanilla", modelRange(c.model), nullptr, c.callPut, c.strike, 0, 0, 0,
                                           never);
    const RiskResult scheme = riskRequest("Vanilla", modelRange(c.model), column({accuracy}), c.callPut, c.strike,
                                          0, 0, 0, never, "pde");
    ASSERT_TRUE(formula.formula);
    ASSERT_FALSE(scheme.formula);
    const auto f = bumpedOf(formula);
    const auto s = bumpedOf(scheme);
    for (std::size_t k = 0; k < f.size(); ++k) {
      // A price error of the accuracy moves a slope by about accuracy over the
      // number's scale (a unit of each, 0.01 of the rates'); 2 % of the slope
      // beside it covers the grid's error in the slope itself.
      const double scale = k < 2 ? 0.01 : 0.1;
      EXPECT_NEAR(s[k], f[k], 0.02 * std::fabs(f[k]) + accuracy / scale) << c.what << ": " << names[k];
    }
    EXPECT_NEAR(scheme.vanna, formula.vanna, 0.02 * std::fabs(formula.vanna) + accuracy) << c.what << ": vanna";
    EXPECT_NEAR(scheme.volga, formula.volga, 0.03 * std::fabs(formula.volga) + 100 * accuracy)
        << c.what << ": volga";
    EXPECT_NEAR(scheme.byV0, formula.byV0, 0.01 * std::fabs(formula.byV0) + 10 * accuracy) << c.what << ": d_v0";
  }
}

struct GridCase {
  const char* what;
  const char* product;
  Model model;
  int callPut;
  double strike, lower, upper, rebate;
};

// Central differences of fixed-grid prices, the grid placed anew for each
// bump: the grid error's own slope is in them (measured: on the same grid as
// the frozen one, d_theta of the up-and-out call -0.668 against -0.560, on
// the grid twice as fine -0.536 against -0.538), so the reference takes a grid
// twice as fine as the frozen one in each direction.
TEST(SchemeRisk, BarriersAndAmericansAgainstBumpedFixedGridPrices) {
  const GridCase cases[] = {
      {"down-and-out put", "Barrier", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 0, 100, 80, 0, 0},
      {"up-and-out call with rebate", "Barrier", {100, 0.02, 0.01, 0.5, 1.5, 0.05, 0.4, -0.5, 0.05}, 1, 100, 0, 130,
       2},
      {"double knock-out call", "DNT", {100, 0.03, 0.0, 0.5, 2.0, 0.04, 0.3, -0.5, 0.04}, 1, 100, 80, 125, 0},
      {"American put", "American", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 0, 100, 0, 0, 0},
      {"down-and-in put with rebate", "KnockIn", {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}, 0, 100, 85, 0, 3},
      {"double touch", "Touch", {100, 0.03, 0.0, 0.5, 2.0, 0.04, 0.3, -0.5, 0.04}, 1, 100, 80, 125, 0},
      {"American put with dividends", "American", {100, 0.03, 0.02, 0.75, 1.0, 0.06, 0.6, -0.4, 0.05}, 0, 95, 0, 0,
       0},
  };
  const MatrixPtr grid = column({32, 100, 80});
  const MatrixPtr fine = column({64, 200, 160});
  for (const GridCase& c : cases) {
    const RiskResult r = riskRequest(c.product, modelRange(c.model), grid, c.callPut, c.strike, c.lower, c.upper,
                                     c.rebate, never);
    ASSERT_FALSE(r.formula) << c.what;
    auto priceAt = [&](const Model& m) {
      return priceWithGreeksRequest(c.product, modelRange(m), fine, c.callPut, c.strike, c.lower, c.upper, c.rebate,
                                    never);
    };
    const auto ours = bumpedOf(r);
    for (std::size_t k = 0; k < ours.size(); ++k) {
      const std::size_t row = rows[k];
      const double h = k < 2 ? 1e-3 : k == 5 ? 1e-2 : 1e-2 * c.model[row];
      Model up = c.model;
      Model down = c.model;
      up[row] += h;
      down[row] -= h;
      const double reference = (priceAt(up).price - priceAt(down).price) / (2 * h);
      // Both grids are coarse: the largest gap measured is 9 % (d_theta of the
      // up-and-out call, -0.591 against -0.542).
      EXPECT_NEAR(ours[k], reference, 0.12 * std::fabs(reference) + 2e-4 * c.model[0])
          << c.what << ": " << names[k];
    }
    // Vanna and volga along √v0, v0 a node of each bumped grid.
    const double vol = std::sqrt(c.model[8]);
    const double h = 0.02 * vol;
    Model up = c.model;
    Model down = c.model;
    up[8] = (vol + h) * (vol + h);
    down[8] = (vol - h) * (vol - h);
    const PriceAndGreeks above = priceAt(up);
    const PriceAndGreeks below = priceAt(down);
    const double vanna = (above.delta - below.delta) / (2 * h);
    const double volga = (above.price - 2 * priceAt(c.model).price + below.price) / (h * h);
    EXPECT_NEAR(r.vanna, vanna, 0.05 * std::fabs(vanna) + 2e-3) << c.what << ": vanna";
    EXPECT_NEAR(r.volga, volga, 0.12 * std::fabs(volga) + 5e-3 * c.model[0]) << c.what << ": volga";
  }
}

}  // namespace
}  // namespace Tarvik

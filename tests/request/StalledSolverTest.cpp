// The own GMRES stops at its cycle limit on some steps. Where the step is
// solved anyway (its true residual is tiny) the pricing goes on; where it is
// not, the request fails with a text instead of returning a wrong price.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RequestFixture.h"
#include "VecMat/SolverCounters.h"

using namespace Tarvik;

TEST(StalledSolver, FailsWhenTheResidualStaysLargeAndGoesOnWhenItIsTiny) {
  struct Case {
    const char* what;
    const char* product;
    MatrixPtr model;
    MatrixPtr settings;
    double lower, upper;
    const char* failure;  // null: prices
    double reference;     // the true price, for a case that prices
  };
  const Case cases[] = {
      // Stiff mean reversion: every step ends at the cycle limit with a true
      // residual of 1e-4 (kappa 300) or 1e-2 (kappa 1000); the price was 8.74
      // and 0.124 against a true price of about 10.45.
      {"kappa 300", "Vanilla", columnOf({100, 0.05, 0, 1, 300, 0.04, 0.3, -0.7, 0.04}), columnOf({40, 120, 100, 0}),
       0, 0, "GMRES not converged at time step 1 of 100: relative residual", 0},
      {"kappa 1000", "Vanilla", columnOf({100, 0.05, 0, 1, 1000, 0.04, 0.3, -0.7, 0.04}),
       columnOf({40, 120, 100, 0}), 0, 0, "GMRES not converged at time step", 0},
      // A fine knock-out grid: a few steps end at the cycle limit with true
      // residuals of about 1e-7, and the price is as accurate as the grid.
      {"knock-out 80x240x200", "Barrier", standardModel(), columnOf({80, 240, 200, 0}), 80, 120, nullptr, 1.86976},
  };
  for (const Case& c : cases) {
    solverCounters() = SolverCounters{};
    std::string text;
    MatrixPtr table;
    try {
      table = priceRequest(c.product, c.model, c.settings, 1, 100, c.lower, c.upper, 0);
    } catch (const std::exception& e) {
      text = e.what();
    }
    EXPECT_GT(solverCounters().gmresUnconverged, 0u) << c.what << ": the case no longer reaches the cycle limit";
    if (c.failure != nullptr) {
      EXPECT_NE(text.find(c.failure), std::string::npos) << c.what << ": " << text;
      EXPECT_NE(text.find("at most 0.001 allowed"), std::string::npos) << c.what << ": " << text;
    } else {
      ASSERT_EQ(text, "") << c.what;
      EXPECT_NEAR((*table)(0, 0), c.reference, 2e-3) << c.what;
    }
  }
}

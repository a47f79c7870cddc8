/*
 * Checks which request inputs are rejected before pricing, with what text, and which boundary
 * values still price. The rejection and acceptance tests change a few values of a valid request
 * and pass it to requestError, which gives the error text or an empty string when the request
 * prices. The last test calls nodeSteps directly and compares its counts with the cap that the
 * rejection texts quote.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "RequestFixture.h"
#include "request/RequestValidation.h"

using namespace Tarvik;

namespace {

// Stands for an infinite rate and an infinite barrier, which a plain check for a positive number
// would let through.
constexpr double inf = std::numeric_limits<double>::infinity();

// The standard model with one row replaced.
MatrixPtr modelWith(std::size_t row, double value) {
  // standardModel builds a new matrix on each call, so the change stays in this one case. The row
  // counts from 0 while the error texts count from 1: modelWith(3, -1) is reported as row 4.
  MatrixPtr m = standardModel();
  (*m)(row, 0) = value;
  return m;
}

// The order is variance intervals, log-spot intervals, time steps, solver; the texts number them
// as rows 1 to 4 of the settings.
MatrixPtr settingsOf(double v, double x, double t, double solver = 0) { return columnOf({v, x, t, solver}); }

}  // namespace

TEST(RequestValidation, RejectedInputsNameTheArgument) {
  // Valid settings shared by the cases that break something else, so that the settings cannot be
  // the reason for their rejection.
  const MatrixPtr settings = settingsOf(10, 30, 10);
  struct Case {
    const char* what;
    const char* name;
    // May be null or have no rows; both must give the text about 9 numbers rather than a crash.
    MatrixPtr model;
    MatrixPtr settings;
    double strike, lower, upper, rebate;
    // A fragment that must occur somewhere in the text, so it may stop in the middle of a
    // sentence.
    const char* expected;
  };
  // Vanilla cases pass 0 for both barriers, which a barrier product would reject, so their failure
  // has to come from the argument named. Settings are truncated before the check: 0.9 variance
  // intervals are reported as 0. Near the end come inputs whose rows are each acceptable but which
  // fail together, such as theta, sigma and v0 all 0, and finite values that overflow once the
  // ranges at maturity are worked out.
  const Case cases[] = {
      {"missing model", "Vanilla", makeMatrix(0, 0), settings, 100, 0, 0, 0, "model range needs 9 numbers"},
      {"null model", "Vanilla", nullptr, settings, 100, 0, 0, 0, "model range needs 9 numbers"},
      {"short model", "Vanilla", columnOf({100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7}), settings, 100, 0, 0, 0,
       "model range needs 9 numbers in its first column, got 8"},
      {"one-cell model", "Vanilla", columnOf({5}), settings, 100, 0, 0, 0, "got 1"},
      {"missing settings", "Vanilla", standardModel(), makeMatrix(0, 0), 100, 0, 0, 0, "settings range needs 4 numbers"},
      {"short settings", "Vanilla", standardModel(), columnOf({10, 30, 10}), 100, 0, 0, 0,
       "settings range needs 4 numbers in its first column, got 3"},
      {"NaN spot", "Vanilla", modelWith(0, NAN), settings, 100, 0, 0, 0, "model: spot (row 1) is not a finite number"},
      {"infinite rate", "Vanilla", modelWith(1, inf), settings, 100, 0, 0, 0, "interest rate (row 2) is not a finite"},
      {"zero spot", "Vanilla", modelWith(0, 0), settings, 100, 0, 0, 0, "model: spot (row 1) must be positive, got 0"},
      {"negative maturity", "Vanilla", modelWith(3, -1), settings, 100, 0, 0, 0, "maturity (row 4) must be positive"},
      {"zero maturity", "DNT", modelWith(3, 0), settings, 100, 80, 120, 0, "maturity (row 4) must be positive"},
      {"zero kappa", "Vanilla", modelWith(4, 0), settings, 100, 0, 0, 0, "mean-reversion speed (row 5) must be positive"},
      {"negative theta", "Vanilla", modelWith(5, -0.01), settings, 100, 0, 0, 0, "long-run variance (row 6) must be zero"},
      {"negative sigma", "Vanilla", modelWith(6, -0.3), settings, 100, 0, 0, 0, "volatility of variance (row 7) must be"},
      {"rho above 1", "Vanilla", modelWith(7, 1.5), settings, 100, 0, 0, 0, "correlation (row 8) must be between -1 and 1"},
      {"negative v0", "Vanilla", modelWith(8, -0.04), settings, 100, 0, 0, 0, "variance v0 (row 9) must be zero or"},
      {"NaN setting", "Vanilla", standardModel(), settingsOf(NAN, 30, 10), 100, 0, 0, 0,
       "settings: variance intervals (row 1) must be a whole number"},
      {"huge setting", "Vanilla", standardModel(), settingsOf(10, 30, 1e12), 100, 0, 0, 0,
       "settings: time steps (row 3) must be a whole number"},
      {"zero variance intervals", "Vanilla", standardModel(), settingsOf(0.9, 30, 10), 100, 0, 0, 0,
       "variance intervals (row 1) must be at least 1, got 0"},
      {"negative log-spot intervals", "Vanilla", standardModel(), settingsOf(10, -3, 10), 100, 0, 0, 0,
       "log-spot intervals (row 2) must be at least 1, got -3"},
      {"negative time steps", "Vanilla", standardModel(), settingsOf(10, 30, -1), 100, 0, 0, 0,
       "time steps (row 3) must be from 0 to"},
      {"too many time steps", "Vanilla", standardModel(), settingsOf(10, 30, 2e6), 100, 0, 0, 0,
       "time steps (row 3) must be from 0 to 1000000"},
      {"grid too large", "Vanilla", standardModel(), settingsOf(2000, 2000, 10), 100, 0, 0, 0,
       "the grid is too large: 2001 x 2001 nodes"},
      {"grid past 32-bit indices", "Vanilla", standardModel(), settingsOf(2147483647, 2147483647, 10), 100, 0, 0, 0,
       "the grid is too large"},
      {"weeks of work", "Vanilla", standardModel(), settingsOf(400, 600, 1e6), 100, 0, 0, 0,
       "settings: the work is too large: 241001 nodes x 1000000 time steps = 2.41001e+11 node-steps, at most 50000000"},
      {"work just over the cap", "Vanilla", standardModel(), settingsOf(400, 600, 208), 100, 0, 0, 0,
       "241001 nodes x 208 time steps"},
      {"zero strike", "Vanilla", standardModel(), settings, 0, 0, 0, 0, "strike must be a positive number, got 0"},
      {"NaN strike", "DNT", standardModel(), settings, NAN, 80, 120, 0, "strike must be a positive number"},
      {"zero lower barrier", "Barrier", standardModel(), settings, 100, 0, 120, 0, "lower barrier must be a positive"},
      {"infinite upper barrier", "DNT", standardModel(), settings, 100, 80, inf, 0, "upper barrier must be a positive"},
      {"barriers reversed", "Barrier", standardModel(), settings, 100, 120, 80, 0,
       "lower barrier must be below the upper barrier, got 120 and 80"},
      {"equal barriers", "DNT", standardModel(), settings, 100, 100, 100, 0, "lower barrier must be below the upper"},
      {"NaN rebate", "Barrier", standardModel(), settings, 100, 80, 120, NAN, "rebate must be a finite number"},
      {"no variance at all", "Vanilla", columnOf({100, 0.05, 0, 1, 2, 0, 0, 0, 0}), settings, 100, 0, 0, 0,
       "the variance at maturity has no range to price on"},
      {"overflowing variance range", "Vanilla", modelWith(6, 1e200), settings, 100, 0, 0, 0,
       "the variance at maturity has no range to price on"},
      {"overflowing forward", "Vanilla", modelWith(1, 1e308), settings, 100, 0, 0, 0,
       "the spot range at maturity is empty or not finite"},
  };
  for (const Case& c : cases) {
    const std::string text = requestError(c.name, c.model, c.settings, 1, c.strike, c.lower, c.upper, c.rebate);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(text.rfind("Err: ", 0), 0u) << c.what << ": " << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
    // The source name in the text proves that validation refused the request. Without this check
    // an error raised later, such as a failed interpolation, could pass for a rejection.
    EXPECT_NE(text.find(" @ RequestValidation.cpp : Line "), std::string::npos) << c.what << ": " << text;
  }
}

TEST(RequestValidation, BoundaryValuesThatAreAccepted) {
  // A small grid is enough, because these cases run the whole pricing and only its success is
  // checked.
  const MatrixPtr settings = settingsOf(4, 8, 2);
  struct Case {
    const char* what;
    MatrixPtr model;
  };
  // The sigma 0 case keeps v0 equal to theta: without variance of variance the domain ends at the
  // mean, and a v0 above it would fail in the interpolation. It lists the whole column because
  // sigma and rho both differ from the standard model.
  const Case cases[] = {
      {"rho -1", modelWith(7, -1)},
      {"rho 1", modelWith(7, 1)},
      {"theta 0", modelWith(5, 0)},
      {"v0 0", modelWith(8, 0)},
      {"sigma 0, v0 = theta", columnOf({100, 0.05, 0, 1, 2, 0.04, 0, 0, 0.04})},
      {"negative rate", modelWith(1, -0.02)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requestError("Vanilla", c.model, settings), "") << c.what;
  }
  // The smallest settings allowed: one interval in each direction, so 2 x 2 nodes, and no time
  // steps.
  EXPECT_EQ(requestError("Vanilla", standardModel(), settingsOf(1, 1, 0)), "");
}

TEST(RequestValidation, WorkCountsNodesTimesStepsAndThePayoffAsOneStep) {
  // Intervals become nodes by adding one, so 40 x 120 intervals are 41 x 121 = 4961 nodes, and 100
  // steps make 496100 node-steps.
  EXPECT_EQ(nodeSteps(40, 120, 100), 41 * 121 * 100);
  // Zero steps still count as one, so that a large grid without time steps is not counted as free.
  EXPECT_EQ(nodeSteps(40, 120, 0), 41 * 121);
  // The largest barrier grids that are known to price stay inside the cap.
  EXPECT_LE(nodeSteps(160, 480, 400), maxNodeSteps);
  // 401 x 601 x 208 = 50128208, just over the 50000000 quoted in the rejection text; 207 steps
  // would give 49887207 and fit.
  EXPECT_GT(nodeSteps(400, 600, 208), maxNodeSteps);
}

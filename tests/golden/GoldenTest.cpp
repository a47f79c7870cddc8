#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "GoldenTable.h"

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const GoldenCase& c, std::ostream* os);
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class GoldenTables : public ::testing::TestWithParam<GoldenCase> {};

// A change that alters any cell changes the numbers the add-in returns and is
// not an optimisation, with one exception: our GMRES (solver 0) takes its dot
// products and norms in four interleaved partial sums (SumOrder::split), which
// changes only the order of floating-point additions. Its tables must agree with
// the recorded ones to 1e-9 relative in the price and 1e-8 relative to
// max(1, |value|) in every cell; every other solver's table stays bit for bit.
bool reordersSums(const GoldenCase& c) { return c.settings[3] == 0; }

TEST_P(GoldenTables, AreReproduced) {
  const GoldenCase& c = GetParam();
  const std::string path = std::string(BRANTEL_GOLDEN_DATA) + "/" + c.name + ".txt";
  const std::string text = readFile(path);
  ASSERT_FALSE(text.empty()) << "no golden data in " << path << " (record it with golden_record)";
  const GoldenOutcome expected = parseOutcome(text);
  const GoldenOutcome actual = runGoldenCase(c);

  ASSERT_EQ(actual.error, expected.error);
  ASSERT_EQ(actual.rows, expected.rows);
  ASSERT_EQ(actual.columns, expected.columns);
  const bool tolerant = reordersSums(c);
  std::size_t differing = 0;
  std::size_t first = 0;
  double worst = 0.0;
  for (std::size_t k = 0; k < expected.cells.size(); ++k) {
    const double a = actual.cells[k];
    const double e = expected.cells[k];
    const double difference = std::fabs(a - e) / std::max(1.0, std::fabs(e));
    // Bitwise: equal values, and the same sign of zero.
    const bool same = a == e && std::signbit(a) == std::signbit(e);
    if (tolerant ? !(difference <= 1e-8) : !same) {
      if (differing++ == 0) {
        first = k;
      }
    }
    if (!same) {
      worst = std::max(worst, std::isnan(difference) ? HUGE_VAL : difference);
    }
  }
  EXPECT_EQ(differing, 0u) << "first differing cell (" << first / expected.columns << ", "
                           << first % expected.columns << "): " << actual.cells[first] << " instead of "
                           << expected.cells[first] << "; largest difference relative to max(1, |value|) " << worst;
  if (tolerant && !expected.cells.empty()) {
    // Cell (0, 0) is the price.
    const double price = expected.cells[0];
    EXPECT_LE(std::fabs(actual.cells[0] - price), 1e-9 * std::fabs(price))
        << "price " << actual.cells[0] << " instead of " << price;
  }
}

std::string caseName(const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Pricings, GoldenTables, ::testing::ValuesIn(goldenCases()), caseName);

TEST(GoldenData, RoundTripKeepsEveryBit) {
  GoldenCase c{"RoundTrip", "Vanilla", {}, {1, 1, 1, 0}, 1, 100, 0, 0, 0};
  GoldenOutcome o;
  o.rows = 1;
  o.columns = 4;
  o.cells = {0.1, -0.0, 5e-324, 1.0 / 3.0};
  const GoldenOutcome back = parseOutcome(formatOutcome(c, o));
  ASSERT_EQ(back.cells.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(back.cells[k], o.cells[k]);
    EXPECT_EQ(std::signbit(back.cells[k]), std::signbit(o.cells[k]));
  }
  EXPECT_THROW(parseOutcome("table 1 2\n0x1p+0\n"), std::runtime_error);
}

}  // namespace

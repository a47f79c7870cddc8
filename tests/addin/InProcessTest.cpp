// The add-in loaded into the test process beside the host's callback library,
// called directly: the records it hands back, and their release by xlAutoFree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LoadedAddin.h"
#include "pontix/hostInterface.h"

namespace {

using namespace pontix::v0_1_0;
using addintest::PriceTerms;

class Addin : public addintest::LoadedAddin {
 protected:
  // A column of numbers as the host passes a vertical range.
  struct Column {
    explicit Column(std::vector<double> values) : cells(values.size()) {
      for (std::size_t k = 0; k < values.size(); ++k) {
        cells[k].xltype = xltypeNum;
        cells[k].val.num = values[k];
      }
      range.xltype = xltypeMulti;
      range.val.array.lparray = cells.data();
      range.val.array.rows = static_cast<std::uint16_t>(values.size());
      range.val.array.columns = 1;
    }
    std::vector<XLOPER> cells;
    XLOPER range{};
  };

  static std::string textOf(const XLOPER& value) {
    const auto* counted = reinterpret_cast<const unsigned char*>(value.val.str);
    return std::string(value.val.str + 1, counted[0]);
  }

};

const std::vector<double> model = {100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};

TEST_F(Addin, ArrayResultIsOwnedByTheAddinUntilFreed) {
  const Column modelRange(model);
  const Column settingsRange({20, 60, 10, 0});
  XLOPER* result = price("Vanilla", &modelRange.range, &settingsRange.range, 1, 100, 0, 0, 0);
  ASSERT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
  ASSERT_EQ(result->val.array.rows, 22);
  ASSERT_EQ(result->val.array.columns, 62);
  for (int k = 0; k < 22 * 62; ++k) {
    ASSERT_EQ(result->val.array.lparray[k].xltype, xltypeNum) << k;
  }
  EXPECT_GT(result->val.array.lparray[0].val.num, 10.0);
  autoFree(result);
  EXPECT_EQ(result->xltype, xltypeMissing);
}

TEST_F(Addin, TextResultIsOwnedByTheAddinUntilFreed) {
  const Column modelRange(model);
  XLOPER missing{};
  missing.xltype = xltypeMissing;
  XLOPER* result = price("Vanilla", &modelRange.range, &missing, 1, 100, 0, 0, 0);
  ASSERT_EQ(result->xltype, xltypeStr | xlbitDLLFree);
  EXPECT_NE(textOf(*result).find("settings range needs 4 numbers"), std::string::npos) << textOf(*result);
  autoFree(result);
  EXPECT_EQ(result->xltype, xltypeMissing);
}

TEST_F(Addin, NullRangePointersAreOmittedRanges) {
  XLOPER* result = price("Vanilla", nullptr, nullptr, 1, 100, 0, 0, 0);
  ASSERT_EQ(result->xltype, xltypeStr | xlbitDLLFree);
  EXPECT_NE(textOf(*result).find("model range needs 9 numbers"), std::string::npos);
  autoFree(result);
}

// Thousands of results, each freed as the host frees them: the sanitizer build's
// leak checker fails this program if any of them is not released.
TEST_F(Addin, RepeatedCallsReleaseEverything) {
  const Column modelRange(model);
  const Column settingsRange({1, 2, 1, 0});
  const Column badSettings({1, 2, -1, 0});
  for (int k = 0; k < 3000; ++k) {
    const bool fails = k % 3 == 1;
    XLOPER* result = price(k % 3 == 2 ? "Nope" : "Vanilla", &modelRange.range,
                           fails ? &badSettings.range : &settingsRange.range, k % 2, 100, 0, 0, 0);
    const bool text = k % 3 != 0;
    ASSERT_EQ(result->xltype, text ? (xltypeStr | xlbitDLLFree) : (xltypeMulti | xlbitDLLFree)) << k;
    autoFree(result);
    ASSERT_EQ(result->xltype, xltypeMissing);
  }
}

}  // namespace

namespace {

// The six numbers of a result column, or nothing when it is not one.
std::vector<double> columnOf(const XLOPER& result) {
  std::vector<double> values;
  if (result.xltype != (xltypeMulti | xlbitDLLFree) || result.val.array.rows != 6 || result.val.array.columns != 1) {
    return values;
  }
  for (int k = 0; k < 6; ++k) {
    const XLOPER& cell = result.val.array.lparray[k];
    values.push_back(cell.xltype == xltypeNum ? cell.val.num : std::nan(""));
  }
  return values;
}

TEST_F(Addin, PriceWithGreeksIsAColumnOwnedByTheAddinUntilFreed) {
  const Column modelRange(model);
  const Column grid({20, 60, 40});
  const PriceTerms vanilla("Vanilla", 1, 100, 0, 0, 0);
  XLOPER* result = vanilla.call(priceWithGreeks, &modelRange.range, &grid.range);
  ASSERT_EQ(result->xltype, xltypeMulti | xlbitDLLFree);
  const std::vector<double> column = columnOf(*result);
  ASSERT_EQ(column.size(), 6u) << result->val.array.rows << " x " << result->val.array.columns;
  for (double value : column) {
    EXPECT_TRUE(std::isfinite(value));
  }
  EXPECT_GT(column[0], 10.0);
  autoFree(result);
  EXPECT_EQ(result->xltype, xltypeMissing);

  const PriceTerms unknown("Nope", 1, 100, 0, 0, 0);
  result = unknown.call(priceWithGreeks, &modelRange.range, &grid.range);
  ASSERT_EQ(result->xltype, xltypeStr | xlbitDLLFree);
  EXPECT_NE(textOf(*result).find("Nope"), std::string::npos) << textOf(*result);
  autoFree(result);
  EXPECT_EQ(result->xltype, xltypeMissing);
}

TEST_F(Addin, PriceWithGreeksTakesAnOmittedABlankAndANullAccuracyAlike) {
  const Column modelRange(model);
  XLOPER missing{};
  missing.xltype = xltypeMissing;
  XLOPER blank{};
  blank.xltype = xltypeNil;
  std::vector<std::vector<double>> columns;
  const PriceTerms vanilla("Vanilla", 1, 100, 0, 0, 0);
  for (const XLOPER* accuracy : std::vector<const XLOPER*>{&missing, &blank, nullptr}) {
    XLOPER* result = vanilla.call(priceWithGreeks, &modelRange.range, accuracy);
    columns.push_back(columnOf(*result));
    ASSERT_EQ(columns.back().size(), 6u) << (result->xltype == (xltypeStr | xlbitDLLFree) ? textOf(*result) : "");
    autoFree(result);
  }
  EXPECT_EQ(columns[1], columns[0]);
  EXPECT_EQ(columns[2], columns[0]);
}

// Under the sanitizer build, the leak checker fails this program for any
// result that is not released.
TEST_F(Addin, RepeatedPricesWithGreeksReleaseEverything) {
  const Column modelRange(model);
  const Column grid({6, 12, 6});
  XLOPER logical{};
  logical.xltype = xltypeBool;
  const PriceTerms vanilla("Vanilla", 1, 100, 0, 0, 0);
  for (int k = 0; k < 300; ++k) {
    const bool fails = k % 2 == 1;
    XLOPER* result = vanilla.call(priceWithGreeks, &modelRange.range, fails ? &logical : &grid.range);
    ASSERT_EQ(result->xltype, fails ? (xltypeStr | xlbitDLLFree) : (xltypeMulti | xlbitDLLFree)) << k;
    autoFree(result);
    ASSERT_EQ(result->xltype, xltypeMissing);
  }
}

}  // namespace

// The accuracy argument of X_BrantelPrice as the reading hands it to the
// pricing request: null, a number, a fixed grid's numbers, a range's shape
// for the request's check, or the request's own refusal of the argument's kind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "HostRecords.h"
#include "CellReading.h"
#include "request/PriceWithGreeksRequest.h"

namespace {

using namespace addintest;
using pontix::v0_1_0::xlOperand;

const xlOperand* operand(const XLOPER& record) { return static_cast<const xlOperand*>(&record); }

// What a call raises: its type and text; nothing when it returns.
struct Raised {
  const std::type_info* type;
  std::string text;
};

template <class Call>
std::optional<Raised> raisedBy(Call call) {
  try {
    call();
  } catch (const std::exception& failure) {
    return Raised{&typeid(failure), failure.what()};
  }
  return std::nullopt;
}

std::vector<std::vector<double>> valuesOf(const Tarvik::MatrixPtr& matrix) {
  std::vector<std::vector<double>> values(matrix->size1, std::vector<double>(matrix->size2));
  for (std::size_t i = 0; i < matrix->size1; ++i) {
    for (std::size_t j = 0; j < matrix->size2; ++j) {
      values[i][j] = (*matrix)(i, j);
    }
  }
  return values;
}

TEST(AccuracyArgument, OmittedOrBlankIsTheDefault) {
  EXPECT_EQ(brantel::readAccuracy(nullptr), nullptr);
  const XLOPER missing = ofType(pontix::v0_1_0::xltypeMissing);
  EXPECT_EQ(brantel::readAccuracy(operand(missing)), nullptr);
  const XLOPER blank = ofType(pontix::v0_1_0::xltypeNil);
  EXPECT_EQ(brantel::readAccuracy(operand(blank)), nullptr);
}

TEST(AccuracyArgument, NumbersAndRangesGiveTheirNumbers) {
  XLOPER integer = ofType(pontix::v0_1_0::xltypeInt);
  integer.val.w = 3;
  const XLOPER tolerance = number(0.001);
  const Text numericText("0.5");
  const Text spacedText(" 0.5 ");
  const Text hostOwnedText("1e-4", pontix::v0_1_0::xltypeStr | pontix::v0_1_0::xlbitXLFree);
  const Column grid({20, 60, 40});
  const Range oneCell({number(0.002)}, 1, 1);
  // Cells of a fixed grid read as the model range's do: a numeric text counts.
  const Text cellText("60");
  const Range mixed({number(20), cellText.record, number(40)}, 3, 1);
  // Other shapes are not read: the request refuses them by their shape.
  const Text letters("abc");
  const Range row({number(1), letters.record}, 1, 2);
  const Range empty({}, 0, 3);

  struct Case {
    const char* what;
    const XLOPER& record;
    std::size_t rows, columns;
    std::vector<std::vector<double>> expected;
  };
  const Case cases[] = {
      {"a number", tolerance, 1, 1, {{0.001}}},
      {"an integer", integer, 1, 1, {{3}}},
      {"a numeric text", numericText.record, 1, 1, {{0.5}}},
      {"a numeric text with spaces", spacedText.record, 1, 1, {{0.5}}},
      {"a host-owned numeric text", hostOwnedText.record, 1, 1, {{1e-4}}},
      {"a one-cell range", oneCell.record, 1, 1, {{0.002}}},
      {"a grid", grid.record, 3, 1, {{20}, {60}, {40}}},
      {"a grid with a numeric text", mixed.record, 3, 1, {{20}, {60}, {40}}},
      {"a row", row.record, 1, 2, {}},
      {"an empty range", empty.record, 0, 3, {}},
  };
  for (const Case& c : cases) {
    const Tarvik::MatrixPtr accuracy = brantel::readAccuracy(operand(c.record));
    ASSERT_NE(accuracy, nullptr) << c.what;
    EXPECT_EQ(accuracy->size1, c.rows) << c.what;
    EXPECT_EQ(accuracy->size2, c.columns) << c.what;
    if (!c.expected.empty()) {
      EXPECT_EQ(valuesOf(accuracy), c.expected) << c.what;
    }
  }
}

TEST(AccuracyArgument, AGridsCellFailuresNameTheirRow) {
  const Text letters("abc");
  const Range withBlank({number(20), ofType(pontix::v0_1_0::xltypeNil), number(40)}, 3, 1);
  const Range withError({number(20), number(60), error(pontix::v0_1_0::xlerrNA)}, 3, 1);
  const Range withLetters({letters.record, number(60), number(40)}, 3, 1);
  const Range withLogical({number(20), logical(true), number(40)}, 3, 1);
  struct Case {
    const Range& range;
    const char* expected;
  };
  const Case cases[] = {
      {withBlank, "accuracy: log-spot intervals (row 2) is blank"},
      {withError, "accuracy: time steps (row 3) holds the error #N/A"},
      {withLetters, "accuracy: variance intervals (row 1) is a text that is not a number (\"abc\")"},
      {withLogical, "accuracy: log-spot intervals (row 2) is the logical value TRUE, not a number"},
  };
  for (const Case& c : cases) {
    const auto seen = raisedBy([&] { brantel::readAccuracy(operand(c.range.record)); });
    ASSERT_TRUE(seen.has_value()) << c.expected;
    EXPECT_EQ(seen->text.rfind(std::string("Err: ") + c.expected + " @ ", 0), 0u) << seen->text;
  }
}

TEST(AccuracyArgument, OtherKindsAreRefusedInTheRequestsWords) {
  const Text letters("abc");
  const Text empty("");
  const Text hostOwnedLetters("x", pontix::v0_1_0::xltypeStr | pontix::v0_1_0::xlbitXLFree);
  const XLOPER yes = logical(true);
  const XLOPER no = logical(false);
  const XLOPER notAvailable = error(pontix::v0_1_0::xlerrNA);
  const XLOPER divisionByZero = error(pontix::v0_1_0::xlerrDiv0);
  const Text huge("1e999");

  struct Case {
    const XLOPER& record;
    const char* kind;
  };
  const Case cases[] = {
      {letters.record, "a text"},          {empty.record, "a text"},  {hostOwnedLetters.record, "a text"},
      {yes, "a logical value"},            {no, "a logical value"},   {notAvailable, "an error value"},
      {divisionByZero, "an error value"},
      {huge.record, "a text whose number is too large (\"1e999\")"},
  };
  for (const Case& c : cases) {
    const auto expected = raisedBy([&] { Tarvik::refuseAccuracy(c.kind); });
    ASSERT_TRUE(expected.has_value()) << c.kind;
    const auto seen = raisedBy([&] { brantel::readAccuracy(operand(c.record)); });
    ASSERT_TRUE(seen.has_value()) << c.kind << " was accepted";
    EXPECT_EQ(*seen->type, *expected->type) << c.kind;
    EXPECT_EQ(seen->text, expected->text) << c.kind;
  }
}

}  // namespace

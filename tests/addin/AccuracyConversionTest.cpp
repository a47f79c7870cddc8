// The accuracy argument of X_BrantelPrice as the conversion hands it to the
// pricing request: null, a number, a range's numbers, or the request's own
// refusal of the argument's kind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "HostRecords.h"
#include "WorksheetConversions.h"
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
  EXPECT_EQ(brantel::toAccuracy(nullptr), nullptr);
  const XLOPER missing = ofType(pontix::v0_1_0::xltypeMissing);
  EXPECT_EQ(brantel::toAccuracy(operand(missing)), nullptr);
  const XLOPER blank = ofType(pontix::v0_1_0::xltypeNil);
  EXPECT_EQ(brantel::toAccuracy(operand(blank)), nullptr);
}

TEST(AccuracyArgument, NumbersAndRangesGiveTheirNumbers) {
  XLOPER integer = ofType(pontix::v0_1_0::xltypeInt);
  integer.val.w = 3;
  const XLOPER tolerance = number(0.001);
  const Text numericText("0.5");
  const Text hostOwnedText("1e-4", pontix::v0_1_0::xltypeStr | pontix::v0_1_0::xlbitXLFree);
  const Column grid({20, 60, 40});
  const Range row({number(1), number(2)}, 1, 2);
  // Cells convert as the model range's do: a numeric text and a logical count.
  const Text cellText("60");
  const Range mixed({number(20), cellText.record, logical(true)}, 3, 1);

  struct Case {
    const char* what;
    const XLOPER& record;
    std::vector<std::vector<double>> expected;
  };
  const Case cases[] = {
      {"a number", tolerance, {{0.001}}},
      {"an integer", integer, {{3}}},
      {"a numeric text", numericText.record, {{0.5}}},
      {"a host-owned numeric text", hostOwnedText.record, {{1e-4}}},
      {"a grid", grid.record, {{20}, {60}, {40}}},
      {"a row", row.record, {{1, 2}}},
      {"a text and a logical cell", mixed.record, {{20}, {60}, {1}}},
  };
  for (const Case& c : cases) {
    const Tarvik::MatrixPtr accuracy = brantel::toAccuracy(operand(c.record));
    ASSERT_NE(accuracy, nullptr) << c.what;
    EXPECT_EQ(valuesOf(accuracy), c.expected) << c.what;
  }
}

TEST(AccuracyArgument, ARangesCellFailuresReadAsTheModelRangesDo) {
  const Text letters("abc");
  const Range withBlank({number(20), ofType(pontix::v0_1_0::xltypeNil), number(40)}, 3, 1);
  const Range withError({number(20), error(pontix::v0_1_0::xlerrNA), number(40)}, 3, 1);
  const Range withLetters({number(20), letters.record, number(40)}, 3, 1);
  for (const Range* range : {&withBlank, &withError, &withLetters}) {
    const auto asAccuracy = raisedBy([&] { brantel::toAccuracy(operand(range->record)); });
    const auto asModel = raisedBy([&] { brantel::toMatrix(pontix::v0_1_0::DataRange{operand(range->record)}); });
    ASSERT_TRUE(asAccuracy.has_value());
    ASSERT_TRUE(asModel.has_value());
    EXPECT_EQ(*asAccuracy->type, *asModel->type);
    EXPECT_EQ(asAccuracy->text, asModel->text);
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

  struct Case {
    const XLOPER& record;
    const char* kind;
  };
  const Case cases[] = {
      {letters.record, "a text"},          {empty.record, "a text"},  {hostOwnedLetters.record, "a text"},
      {yes, "a logical value"},            {no, "a logical value"},   {notAvailable, "an error value"},
      {divisionByZero, "an error value"},
  };
  for (const Case& c : cases) {
    const auto expected = raisedBy([&] { Tarvik::refuseAccuracy(c.kind); });
    ASSERT_TRUE(expected.has_value()) << c.kind;
    const auto seen = raisedBy([&] { brantel::toAccuracy(operand(c.record)); });
    ASSERT_TRUE(seen.has_value()) << c.kind << " was accepted";
    EXPECT_EQ(*seen->type, *expected->type) << c.kind;
    EXPECT_EQ(seen->text, expected->text) << c.kind;
  }
}

}  // namespace

/*
 * Pins down xlOper4::castValue for 32-bit integers, doubles, logicals and strings, first with
 * tables of values that convert and then with those that are refused. Refusals go through
 * refusalOf, which turns either kind of exception into text, so a test can tell a text that failed
 * to parse from an operand type the kit does not convert. Where a test sets a type code by hand,
 * it sets the operand back to missing before the operand is destroyed.
 */
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "pontix/xlOperand.h"

using namespace pontix::v0_1_0;

namespace {

constexpr const char* badCast = "bad lexical cast: source type value could not be interpreted as target";
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

xlOper4 integer(std::int16_t w) {
  xlOper4 value;
  value.xltype = xltypeInt;
  value.val.w = w;
  return value;
}

// Sets only the type code and no matching value, so it suits casts that refuse by type before they
// read a value.
xlOper4 typed(std::uint16_t code) {
  xlOper4 value;
  value.xltype = code;
  return value;
}

// The text of a kit refusal, or of a lexical-cast failure prefixed "lexical: ".
template <class T>
std::string refusalOf(const xlOper4& value) {
  try {
    (void)value.castValue<T>();
  } catch (const xlException& refusal) {
    return refusal.what();
  } catch (const boost::bad_lexical_cast& failure) {
    return std::string("lexical: ") + failure.what();
  }
  // A cast that succeeds gives this text, which matches no expected refusal and so fails the
  // comparison.
  return "no refusal";
}

// Leaves out the file and line that come before the bracket; callers therefore compare it with the
// end of the message.
std::string kitRefusal(const std::string& message) {
  return "[pontix::v0_1_0::xlOper4::castValue]: " + message + "\n";
}

bool endsWith(const std::string& text, const std::string& end) {
  // The size test must come first: with a longer end the unsigned subtraction would wrap round.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(CastToInt, ConvertsNumbersIntegersLogicalsAndTexts) {
  // Fractions are dropped towards zero before the range matters, so 2147483647.9 still gives
  // 2147483647 and -2147483648.9 gives the lowest integer. That one is written as -2147483647 - 1
  // because 2147483648 does not fit an int.
  const std::pair<xlOper4, std::int32_t> cases[] = {
      {xlOper4(2.9), 2},
      {xlOper4(-2.9), -2},
      {xlOper4(-0.0), 0},
      {xlOper4(2147483647.9), 2147483647},
      {xlOper4(-2147483648.9), -2147483647 - 1},
      {integer(-7), -7},
      {integer(32767), 32767},
      {xlOper4(true), 1},
      {xlOper4(false), 0},
      {xlOper4("+12"), 12},
      {xlOper4("-5"), -5},
      {xlOper4("007"), 7},
      {xlOper4("2147483647"), 2147483647},
      {xlOper4("-2147483648"), -2147483647 - 1},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(value.castValue<std::int32_t>(), expected) << typeName(value.xltype);
  }
}

TEST(CastToInt, RefusesTextsThatAreNotWholeIntegers) {
  // The whole text must be one decimal integer: blanks are not trimmed, "12.0" and "1e3" are
  // refused although their values are whole, and the two long texts lie one past either limit.
  for (const char* text : {" 1", "1 ", "12.0", "1e", "1e3", "", "+", "-", "abc", "2147483648", "-2147483649", "0x10"}) {
    EXPECT_EQ(refusalOf<std::int32_t>(xlOper4(text)), std::string("lexical: ") + badCast) << '"' << text << '"';
  }
}

TEST(CastToInt, RefusesNumbersOutsideTheIntegerRange) {
  // The first two are the nearest whole numbers outside the range, the counterpart of the
  // fractional values just inside it that convert.
  for (const double number : {2147483648.0, -2147483649.0, 1e300, -inf, inf, nan}) {
    const std::string message = refusalOf<std::int32_t>(xlOper4(number));
    // Start and end are checked separately, which leaves the spelling of the number between them
    // open.
    EXPECT_NE(message.find("[pontix::v0_1_0::xlOper4::castValue]: Cannot cast to int from the number "),
              std::string::npos)
        << message;
    EXPECT_TRUE(endsWith(message, "outside the 32-bit integer range\n")) << message;
  }
}

TEST(CastToDouble, ConvertsNumbersIntegersLogicalsAndTexts) {
  const std::pair<xlOper4, double> cases[] = {
      {xlOper4(0.1), 0.1},       {integer(-3), -3.0},        {xlOper4(true), 1.0},
      {xlOper4(false), 0.0},     {xlOper4("1e5"), 100000.0}, {xlOper4("0.5"), 0.5},
      {xlOper4("-1.25e-3"), -1.25e-3}, {xlOper4("+2"), 2.0}, {xlOper4("INF"), inf},
      {xlOper4("-Infinity"), -inf}, {xlOper4(".5"), 0.5},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(value.castValue<double>(), expected) << typeName(value.xltype);
  }
  // NaN is unequal to itself, so these cases cannot stand in the table above, which compares with
  // EXPECT_EQ.
  EXPECT_TRUE(std::isnan(xlOper4("nan").castValue<double>()));
  EXPECT_TRUE(std::isnan(xlOper4("NaN").castValue<double>()));
  EXPECT_TRUE(std::isnan(xlOper4(nan).castValue<double>()));
}

TEST(CastToDouble, RefusesTextsThatAreNotNumbers) {
  // Includes beginnings of valid texts, such as an exponent without digits and "in" for "inf", so
  // reading only the part that parses is not enough.
  for (const char* text : {"1e", "1E", "1e+", "1.5-", " 1", "1 ", "", "abc", "1,5", "in"}) {
    EXPECT_EQ(refusalOf<double>(xlOper4(text)), std::string("lexical: ") + badCast) << '"' << text << '"';
  }
}

TEST(CastToBool, FollowsEachKindsRule) {
  // A number is false only when it equals zero, which makes NaN true. A text is false only when it
  // is empty: its words are not read, so "FALSE" and "0" are both true.
  const std::pair<xlOper4, bool> cases[] = {
      {xlOper4(0.0), false},  {xlOper4(-0.0), false}, {xlOper4(2.0), true},   {xlOper4(nan), true},
      {integer(0), false},    {integer(-1), true},    {xlOper4(true), true},  {xlOper4(false), false},
      {xlOper4("FALSE"), true}, {xlOper4(""), false}, {xlOper4("0"), true},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(value.castValue<bool>(), expected) << typeName(value.xltype);
  }
}

TEST(CastToString, SpellsEveryKind) {
  // Numbers are written with up to seventeen significant digits, hence the tail on 0.1, and NaN
  // keeps its sign. An error gives its name, or its bare code when it has none, as 99 does.
  const std::pair<xlOper4, const char*> cases[] = {
      {xlOper4(0.1), "0.10000000000000001"},
      {xlOper4(1.0), "1"},
      {xlOper4(-2.5), "-2.5"},
      {xlOper4(1e300), "1.0000000000000001e+300"},
      {xlOper4(nan), "nan"},
      {xlOper4(-nan), "-nan"},
      {xlOper4(inf), "inf"},
      {xlOper4(-inf), "-inf"},
      {integer(-12), "-12"},
      {xlOper4(true), "1"},
      {xlOper4(false), "0"},
      {xlOper4("text"), "text"},
      {xlOper4(xlError{xlerrNA}), "xlerrNA"},
      {xlOper4(xlError{99}), "99"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(value.castValue<std::string>(), expected) << typeName(value.xltype);
  }
}

TEST(CastToString, SeventeenDigitsGiveTheNumberBack) {
  // Seventeen significant digits are enough to identify any double, so equality is exact here,
  // even for the largest value and for 4.9e-324, the smallest above zero.
  for (const double number : {0.1, 1.0 / 3.0, -2.0 / 7.0, 123456789.123456789, DBL_MAX, DBL_MIN, 4.9e-324, 1e22}) {
    const std::string text = xlOper4(number).castValue<std::string>();
    EXPECT_EQ(xlOper4(text).castValue<double>(), number) << text;
  }
}

TEST(CastValue, ReadsStringsOfEveryStringKind) {
  // A counted string: the length byte 2, then two characters. The literal is split because the hex
  // escape would otherwise take in the digits 4 and 2.
  char buffer[] = "\x02" "42";
  for (const std::uint16_t code : {xltypeStr, static_cast<std::uint16_t>(xltypeStr | xlbitXLFree)}) {
    xlOper4 value;
    value.xltype = code;
    value.val.str = buffer;
    EXPECT_EQ(value.castValue<std::int32_t>(), 42);
    EXPECT_EQ(value.castValue<double>(), 42.0);
    EXPECT_EQ(value.castValue<std::string>(), "42");
    EXPECT_TRUE(value.castValue<bool>());
    // The characters belong to the local array, so the operand must stop claiming a string before
    // it is destroyed.
    value.xltype = xltypeMissing;
  }
}

TEST(CastValue, RefusesWhatItCannotConvert) {
  struct Case {
    std::uint16_t code;
    const char* forNumbers;  // int and double
    const char* forBool;
    // Null where the cast to string succeeds, as it does for an error.
    const char* forString;
  };
  // The type code counts as a whole, ownership bits included: a plain number converts, but the
  // same type with xlbitDLLFree is refused, and so is a string carrying both bits.
  const Case cases[] = {
      {xltypeErr, "Unsupported conversion from xltypeErr", "Cannot cast to bool from xltypeErr", nullptr},
      {xltypeNil, "Unsupported conversion from xltypeNil", "Cannot cast to bool from xltypeNil",
       "Cannot cast to string from xltypeNil"},
      {xltypeMissing, "Unsupported conversion from xltypeMissing", "Cannot cast to bool from xltypeMissing",
       "Cannot cast to string from xltypeMissing"},
      {0x5002, "Unsupported conversion from xltypeStr|xlbitXLFree|xlbitDLLFree",
       "Cannot cast to bool from xltypeStr|xlbitXLFree|xlbitDLLFree",
       "Cannot cast to string from xltypeStr|xlbitXLFree|xlbitDLLFree"},
      {xltypeMulti, "Unsupported conversion from xltypeMulti", "Cannot cast to bool from xltypeMulti",
       "Cannot cast to string from xltypeMulti"},
      {xltypeBigData, "Unsupported conversion from xltypeBigData", "Cannot cast to bool from xltypeBigData",
       "Cannot cast to string from xltypeBigData"},
      {xltypeNum | xlbitDLLFree, "Unsupported conversion from xltypeNum|xlbitDLLFree",
       "Cannot cast to bool from xltypeNum|xlbitDLLFree", "Cannot cast to string from xltypeNum|xlbitDLLFree"},
  };
  for (const Case& c : cases) {
    xlOper4 value = typed(c.code);
    EXPECT_TRUE(endsWith(refusalOf<std::int32_t>(value), kitRefusal(c.forNumbers))) << refusalOf<std::int32_t>(value);
    EXPECT_TRUE(endsWith(refusalOf<double>(value), kitRefusal(c.forNumbers))) << refusalOf<double>(value);
    EXPECT_TRUE(endsWith(refusalOf<bool>(value), kitRefusal(c.forBool))) << refusalOf<bool>(value);
    if (c.forString != nullptr) {
      EXPECT_TRUE(endsWith(refusalOf<std::string>(value), kitRefusal(c.forString))) << refusalOf<std::string>(value);
    }
    // Codes such as 0x5002 claim memory that this operand never had, so the claim is dropped
    // before destruction.
    value.xltype = xltypeMissing;
  }
}

TEST(CastValue, RefusalNamesTheRaisingFile) {
  const std::string message = refusalOf<double>(typed(xltypeNil));
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(message.rfind("conversions.cpp(", 0), 0u) << message;
}

}  // namespace

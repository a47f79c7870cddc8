// A text read as a number, as a spreadsheet reads a number typed as text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TextNumber.h"

namespace {

using brantel::readTextNumber;
using Reading = brantel::TextNumber::Reading;

TEST(TextNumber, DecimalNumbersWithSpacesAroundThemAreNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"5", 5},           {" 5 ", 5},        {"   0.25", 0.25}, {"-0.5", -0.5},     {"+3", 3},
      {".5", 0.5},        {"5.", 5},         {"1e-3", 1e-3},   {"2E5", 2e5},       {"-1.5e+2", -150},
      {"1e-310", 1e-310}, {"1.7976931348623157e308", std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) {
    const brantel::TextNumber read = readTextNumber(c.text);
    EXPECT_EQ(read.reading, Reading::number) << c.text;
    EXPECT_EQ(read.value, c.value) << c.text;
  }
  EXPECT_TRUE(std::signbit(readTextNumber("-0").value));
}

TEST(TextNumber, OtherTextsAreNotNumbers) {
  for (const char* text : {"", "   ", "abc", "5 5", "1,5", "1,000", "5%", "inf", "-inf", "nan", "NaN", "Infinity",
                           "0x10", "1e", "e5", ".", "-", "+", "--5", "+-5", "1.2.3", "5e+", "\t5", "5\n", "TRUE"}) {
    EXPECT_EQ(readTextNumber(text).reading, Reading::notANumber) << '"' << text << '"';
  }
}

TEST(TextNumber, NumbersBeyondADoubleSayWhichWay) {
  for (const char* text : {"1e999", "-1e999", " 1e309 ", "1.8e308", "100000e304"}) {
    EXPECT_EQ(readTextNumber(text).reading, Reading::tooLarge) << text;
  }
  const std::string longZero = "0." + std::string(400, '0') + "1";
  for (const std::string& text : {std::string("1e-999"), std::string("-2e-324"), longZero}) {
    EXPECT_EQ(readTextNumber(text).reading, Reading::tooNearZero) << text;
  }
}

}  // namespace

// The JSON writer's texts and numbers, checked by a JSON reader.

#include "JsonText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

struct TextCase {
  std::string bytes;
  std::string written;  // what the writer must produce
};

const TextCase textCases[] = {
    {"plain", "\"plain\""},
    {"q\"b\\s/", R"("q\"b\\s/")"},
    {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
    {std::string("\0\x1f\x7f", 3), R"("\u0000\u001f\u007f")"},
    {"\xC3\xA9", "\"\xC3\xA9\""},                    // well-formed UTF-8 is kept
    {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},    // also four bytes long
    {"\xE9t\xE9", R"("\u00e9t\u00e9")"},             // lone bytes read as Latin-1
    {"\xC0\x80", R"("\u00c0\u0080")"},               // overlong
    {"\xED\xA0\x80", R"("\u00ed\u00a0\u0080")"},     // a surrogate half
    {"\xE2\x82", R"("\u00e2\u0082")"},               // cut short
    {"\xF4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},  // beyond U+10FFFF
};

TEST(JsonText, TextsAreEscapedIntoValidJson) {
  for (const auto& c : textCases) {
    const std::string written = xlhost::json::string(c.bytes);
    EXPECT_EQ(written, c.written);
    EXPECT_TRUE(nlohmann::json::accept(written)) << written;
  }
}

TEST(JsonText, NumbersRoundTripAndNonFiniteOnesStayValid) {
  for (double x : {0.1, 1.0 / 3.0, -2.5e-300, 1e300, 123456789012345678.0, -0.0,
                   std::numeric_limits<double>::denorm_min()}) {
    const auto parsed = nlohmann::json::parse(xlhost::json::number(x));
    EXPECT_EQ(parsed.get<double>(), x) << xlhost::json::number(x);
  }
  EXPECT_EQ(xlhost::json::number(std::nan("")), "\"NaN\"");
  EXPECT_EQ(xlhost::json::number(-std::numeric_limits<double>::infinity()), "\"-Infinity\"");
  EXPECT_EQ(xlhost::json::cell(xlhost::Value::ofNumber(std::numeric_limits<double>::infinity())),
            R"({"number":"Infinity"})");
}

}  // namespace

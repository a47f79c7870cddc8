/*
 * Checks the kit's message building, from formatText through formatMessage to the exception thrown
 * by PONTIX_RAISE, and the debug output on standard error. The messages are compared in full where
 * possible, because their shape, "file(line) [function]: text" and a newline, is what the other
 * layers add to. Lengths and file paths run as parameterised cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "pontix/pontix.h"

using namespace pontix::v0_1_0;

namespace {

class FormatTextGrowth : public ::testing::TestWithParam<std::size_t> {};

// Lengths at the edges of the 2048-character passes.
TEST_P(FormatTextGrowth, KeepsEveryCharacter) {
  const std::size_t length = GetParam();
  const std::string filler(length, 'x');
  const std::string text = formatText("%s", filler.c_str());
  EXPECT_EQ(text.size(), length);
  EXPECT_EQ(text, filler);
}

// A buffer of 2048 characters holds 2047 and the terminator, so 2047 and 2048 fall on either side
// of the first edge; 4095 to 4097 do the same around twice that size.
INSTANTIATE_TEST_SUITE_P(PassEdges, FormatTextGrowth,
                         ::testing::Values(0, 1, 2046, 2047, 2048, 2049, 4095, 4096, 4097, 10000));

TEST(FormatText, FormatsValuesLikePrintf) {
  EXPECT_EQ(formatText("%s(%d) [%s]: ", "a.cpp", 12, "f"), "a.cpp(12) [f]: ");
  EXPECT_EQ(formatText("%.*g", 17, 0.1), "0.10000000000000001");
}

TEST(FormatText, OfAnEmptyFormatIsEmpty) {
  const char* empty = "";  // through a variable: the compiler warns about a literal one
  EXPECT_EQ(formatText(empty), "");
}

TEST(FormatText, RefusesAFormatThatCannotBeEncoded) {
  // A wide character with no narrow form in the classic locale.
  const wchar_t unencodable[] = {static_cast<wchar_t>(0x20AC), 0};
  try {
    (void)formatText("%ls", unencodable);
    FAIL() << "no refusal";
  } catch (const xlException& refusal) {
    const std::string text = refusal.what();
    // The failure comes back as an exception that names formatText itself, not as an empty or
    // shortened text.
    EXPECT_NE(text.find("[pontix::v0_1_0::formatText]: "), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
  }
}

struct BaseNameCase {
  const char* file;
  const char* expectedStart;
};

class FormatMessageFile : public ::testing::TestWithParam<BaseNameCase> {};

// A back-slash takes precedence and a slash counts only when there is none. A path that ends in
// its separator leaves an empty name, so "dir/" gives a message starting with "(7)".
TEST_P(FormatMessageFile, CutsTheFileToItsBaseName) {
  const auto& [file, expectedStart] = GetParam();
  EXPECT_EQ(formatMessage(file, 7, "ns::f", "%s", "went wrong"), std::string(expectedStart) + "(7) [ns::f]: went wrong\n");
}

INSTANTIATE_TEST_SUITE_P(
    Separators, FormatMessageFile,
    ::testing::Values(BaseNameCase{"xlOperand.h", "xlOperand.h"},
                      BaseNameCase{"/work/pontix/xlOperand.h", "xlOperand.h"},
                      BaseNameCase{"C:\\src\\pontix\\pontix.h", "pontix.h"},
                      // After the last back-slash, even when slashes follow it.
                      BaseNameCase{"C:\\src/pontix/pontix.h", "src/pontix/pontix.h"},
                      BaseNameCase{"a/b\\c/d.cpp", "c/d.cpp"},
                      BaseNameCase{"dir/", ""}));

TEST(FormatMessage, FormatsTheMessageAndEndsWithANewline) {
  EXPECT_EQ(formatMessage("f.cpp", 3, "g", "%d of %s", 2, "three"), "f.cpp(3) [g]: 2 of three\n");
  EXPECT_EQ(formatMessage("f.cpp", 3, "g", "%s", ""), "f.cpp(3) [g]: \n");
}

TEST(Exceptions, AreTheKitsTypes) {
  // Checked at compile time: xlException can be caught as a runtime_error, while xlError is plain
  // data around a 32-bit code.
  static_assert(std::is_base_of_v<std::runtime_error, xlException>);
  static_assert(std::is_standard_layout_v<xlError> && !std::is_polymorphic_v<xlError>);
  static_assert(std::is_same_v<decltype(xlError::code), std::int32_t>);
  const xlException exception("text\n");
  EXPECT_STREQ(exception.what(), "text\n");
}

TEST(Raise, NamesTheRaisingFileLineAndFunction) {
  // The expected line number is taken as two lines below the raise, so no line may be added
  // between the raise and the comparison in the handler.
  try {
    PONTIX_RAISE("ns::caller", "broken");
  } catch (const xlException& raised) {
    EXPECT_EQ(std::string(raised.what()), formatText("DiagnosticsTest.cpp(%d) [ns::caller]: broken\n", __LINE__ - 2));
  }
}

TEST(DebugOutput, WritesTheTextToStandardError) {
  ::testing::internal::CaptureStderr();
  debugOutput("seen by a developer\n");
  // A null text is accepted and adds nothing to the captured output.
  debugOutput(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "seen by a developer\n");
}

}  // namespace

/*
 * Pins the text and the place that a raised error reports. The message shows the source path cut
 * as baseName cuts it and ends in a single newline, as echoToDebugger's result does. raiseError
 * reports the line it is called from, while throwError takes file and line from its caller.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "VecMat/ErrorText.h"

using namespace Tarvik;

TEST(ErrorText, BaseNameRule) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/dev/Source/VecMat/Cgs.cpp", "Cgs.cpp"},
      {"C:\\work\\Source\\FEM\\Interpolation.cpp", "Interpolation.cpp"},
      // A backslash wins even when slashes follow it; those slashes stay.
      {"C:\\work/Source/FEM/Interpolation.cpp", "work/Source/FEM/Interpolation.cpp"},
      {"Plain.cpp", "Plain.cpp"},
      {"dir/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(baseName(c.path), c.expected) << c.path;
  }
}

TEST(ErrorText, EchoAppendsOneNewline) {
  EXPECT_EQ(echoToDebugger("text"), "text\n");
  EXPECT_EQ(echoToDebugger(""), "\n");
}

TEST(ErrorText, RaiseErrorNamesMessageFileAndLine) {
  // The raiseError call must stay exactly two lines below this one, or the expected line number is
  // wrong.
  const int line = __LINE__ + 2;
  try {
    raiseError("CGS not converged");
    FAIL() << "raiseError returned";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Err: CGS not converged @ ErrorTextTest.cpp : Line " + std::to_string(line) + "\n");
  }
}

TEST(ErrorText, ThrowErrorUsesTheGivenSite) {
  try {
    throwError("interpolation failed", "C:\\src\\a/b\\Interpolation.cpp", 42);
    FAIL() << "throwError returned";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Err: interpolation failed @ Interpolation.cpp : Line 42\n");
  }
}

/*
 * Asks abortRequested() for the user's stop request against a recording host whose answer each
 * test chooses. SetUp empties the call log, so the calls counted belong to the running test, and
 * TearDown puts a FALSE answer back so that a TRUE does not carry over into the next one.
 */
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "pontix/pontix.h"

using namespace pontix::v0_1_0;

namespace {

XLOPER logical(bool value) {
  XLOPER answer{};
  answer.xltype = xltypeBool;
  answer.val.xbool = value ? 1 : 0;
  return answer;
}

XLOPER number(double value) {
  XLOPER answer{};
  answer.xltype = xltypeNum;
  answer.val.num = value;
  return answer;
}

class AbortQuery : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::clearCalls(); }
  void TearDown() override { fakehost::answerAbort(xlretSuccess, logical(false)); }
};

TEST_F(AbortQuery, GivesTheHostsLogicalAndOnlyThat) {
  struct Case {
    const char* what;
    int status;
    XLOPER answer;
    bool requested;
  };
  // Success status and logical TRUE are both needed: row three spoils only the status, row four
  // only the type, and either alone gives false.
  const Case cases[] = {
      {"TRUE", xlretSuccess, logical(true), true},
      {"FALSE", xlretSuccess, logical(false), false},
      {"TRUE with a failure status", 1, logical(true), false},
      {"the number 1", xlretSuccess, number(1), false},
  };
  for (const Case& c : cases) {
    fakehost::answerAbort(c.status, c.answer);
    EXPECT_EQ(abortRequested(), c.requested) << c.what;
  }
}

TEST_F(AbortQuery, AsksWithNoOperandsAndGivesNothingBack) {
  fakehost::answerAbort(xlretSuccess, logical(true));
  EXPECT_TRUE(abortRequested());
  const auto& calls = fakehost::calls();
  // A logical owns nothing: no xlFree follows.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, 0x4006);
  EXPECT_FALSE(calls[0].vector);
  EXPECT_TRUE(calls[0].hasResult);
  EXPECT_EQ(calls[0].resultTypeBefore, xltypeMissing);
  EXPECT_TRUE(calls[0].operands.empty());
}

}  // namespace

// xlAbort: the add-in asks whether to stop. The host answers FALSE, and TRUE once
// --abort-after has passed or after a first Ctrl-C; a second Ctrl-C ends xlhost.

#include "XlhostRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

using hosttest::runSample;
using nlohmann::json;

// T_WaitAbort's answer. With ignore 0 it stops at the first TRUE, so aborted says
// it was asked to stop before its own limit.
struct Waited {
  bool aborted;  // xlAbort said TRUE
  int status;    // of the last question
  int questions;
};

Waited waitedOf(const json& result) {
  const auto& v = result.at("values").at(0);
  return {v[0].get<bool>(), v[2].get<int>(), v[3].get<int>()};
}

TEST(Abort, AnswersFalseUntilTheTimeHasPassed) {
  const auto never = runSample({}, {"=T_WaitAbort(0.2,\"\",0)"});
  ASSERT_EQ(never.status, 0) << never.err;
  const Waited untouched = waitedOf(never.results().at(0));
  EXPECT_FALSE(untouched.aborted) << "no --abort-after, no Ctrl-C: the host never asks to stop";
  EXPECT_GE(untouched.questions, 1);
  EXPECT_EQ(untouched.status, 0) << "xlAbort is a callback the host offers";

  const auto early = runSample({"--abort-after", "600"}, {"=T_WaitAbort(0.1,\"\",0)"});
  ASSERT_EQ(early.status, 0) << early.err;
  EXPECT_FALSE(waitedOf(early.results().at(0)).aborted) << "before the time, the answer is FALSE";

  const auto timed = runSample({"--abort-after", "0.3"}, {"=T_WaitAbort(20,\"\",0)", "=T_WaitAbort(20,\"\",0)"});
  ASSERT_EQ(timed.status, 0) << timed.err;
  const auto results = timed.results();
  ASSERT_EQ(results.size(), 2u);
  const Waited first = waitedOf(results[0]);
  EXPECT_TRUE(first.aborted) << "it stopped when asked, not at its own limit";
  // the time counts from the start of the run: the second call is told to stop at once
  const Waited second = waitedOf(results[1]);
  EXPECT_TRUE(second.aborted);
  EXPECT_EQ(second.questions, 1);
}

TEST(Abort, StopsThreadSafeCallsOnEveryThread) {
  const std::vector<std::string> three(3, "=T_WaitAbort(20,\"\",0)");
  const auto run = runSample({"--threads", "3", "--abort-after", "0.2"}, three);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.results().size(), 3u);
  for (const auto& r : run.results()) EXPECT_TRUE(waitedOf(r).aborted) << r;
}

TEST(Abort, LoggedWithItsAnswer) {
  const auto run = runSample({"--log", "--abort-after", "0"}, {"=T_WaitAbort(5,\"\",0)"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto asked = run.logOf("xlAbort");
  ASSERT_EQ(asked.size(), 1u) << "the first answer is TRUE";
  EXPECT_EQ(asked[0]["function"], 0x4006);
  EXPECT_EQ(asked[0]["operands"], json::array());
  EXPECT_EQ(asked[0]["result"], true);
  EXPECT_EQ(asked[0]["note"], "yes: the time allowed has passed");

  const auto person = hosttest::runHost({"--log", SAMPLE_ADDIN, "=T_WaitAbort(0.01,\"\",0)"});
  EXPECT_NE(person.out.find("log: xlAbort() -> FALSE\n"), std::string::npos) << person.out;
}

TEST(Abort, FirstInterruptAsksTheAddinToStop) {
  const std::string ready = hosttest::temporaryPath("ready-once");
  std::remove(ready.c_str());
  hosttest::RunningHost host({"--json", SAMPLE_ADDIN, "=T_WaitAbort(20,\"" + ready + "\",0)", "=T_Text(\"after\")"});
  ASSERT_TRUE(hosttest::awaitFile(ready)) << host.errorSoFar();
  host.signal(SIGINT);
  const auto run = host.finish();
  std::remove(ready.c_str());
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("xlhost: interrupted: the add-in is asked to stop (xlAbort answers TRUE)"),
            std::string::npos)
      << run.err;
  const auto results = run.results();
  ASSERT_EQ(results.size(), 2u) << run.out;
  EXPECT_TRUE(waitedOf(results[0]).aborted);
  EXPECT_EQ(results[1]["value"], "hello, after") << "the run goes on";
}

TEST(Abort, SecondInterruptEndsTheHost) {
  const std::string ready = hosttest::temporaryPath("ready-twice");
  std::remove(ready.c_str());
  // the call goes on after xlAbort said TRUE, as an add-in that never stops would
  hosttest::RunningHost host({"--json", SAMPLE_ADDIN, "=T_WaitAbort(20,\"" + ready + "\",1)"});
  ASSERT_TRUE(hosttest::awaitFile(ready)) << host.errorSoFar();
  host.signal(SIGINT);
  ASSERT_TRUE(host.awaitError("Ctrl-C again ends xlhost")) << host.errorSoFar();
  host.signal(SIGINT);
  const auto run = host.finish();
  std::remove(ready.c_str());
  EXPECT_EQ(run.signal, SIGINT) << run.status << run.err;
  EXPECT_TRUE(run.results().empty());
}

}  // namespace

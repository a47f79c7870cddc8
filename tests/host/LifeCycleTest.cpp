// The host's calls of the entry points: open, information, remove, close.

#include "XlhostRun.h"

#include <gtest/gtest.h>

namespace {

using hosttest::runSample;
using nlohmann::json;

// Gives the position of a call in the output, or -1 if it was not made. Lines without a "call" key
// count as an empty name, so they are passed over.
long entryLine(const hosttest::Run& run, const char* name) {
  return run.find([name](const json& l) { return l.value("call", "") == name; });
}

// The size is tested before operands[1] is read, because indexing past the end of a const JSON
// array is undefined.
long messageLine(const hosttest::Run& run, const char* text) {
  return run.find([text](const json& l) {
    return l.value("log", "") == "xlcMessage" && l["operands"].size() == 2 && l["operands"][1] == text;
  });
}

TEST(LifeCycle, InfoAsksForActionOneAsAnIntegerAndReleasesTheAnswer) {
  const auto run = runSample({"--info", "--log"}, {});
  ASSERT_EQ(run.status, 0) << run.err;
  const long info = run.find([](const json& l) { return l.contains("info"); });
  ASSERT_GE(info, 0) << run.out;
  EXPECT_EQ(run.lines[static_cast<std::size_t>(info)],
            json::parse(R"({"info":{"type":"text","value":"Sample Addin"}})"));
  EXPECT_LT(entryLine(run, "xlAutoOpen"), info);
  // The release must be the very next line after the answer, with no other call in between.
  EXPECT_EQ(entryLine(run, "xlAutoFree"), info + 1);

  const auto person = hosttest::runHost({"--info", SAMPLE_ADDIN});
  EXPECT_EQ(person.out, "add-in information: Sample Addin\n");
}

TEST(LifeCycle, RemoveComesBeforeCloseAndTheAddinSeesIt) {
  const auto removed = runSample({"--remove", "--log"}, {"=T_Counts()"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  const long remove = entryLine(removed, "xlAutoRemove");
  const long detaching = messageLine(removed, "Sample: Detaching");
  const long close = entryLine(removed, "xlAutoClose");
  // Only this position needs a check against -1: the two strict comparisons that follow can hold
  // only if the message and the close were found too.
  ASSERT_GE(remove, 0);
  EXPECT_LT(remove, detaching);
  EXPECT_LT(detaching, close);
  EXPECT_EQ(removed.lines.back(), json::parse(R"({"call":"xlAutoClose","result":1})"));

  // Without --remove the add-in is still closed, but neither the remove call nor its message may
  // appear.
  const auto kept = runSample({"--log"}, {});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(entryLine(kept, "xlAutoRemove"), -1);
  EXPECT_EQ(messageLine(kept, "Sample: Detaching"), -1);
  EXPECT_GE(entryLine(kept, "xlAutoClose"), 0);
}

// T_Counts reports the counters as they stand while it is being evaluated, so the open is already
// counted and the close, which comes after the formulas, is not.
TEST(LifeCycle, OpenedOnceBeforeTheFormulas) {
  const auto run = runSample({}, {"=T_Counts()"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto counts = run.results().at(0)["values"][0];
  EXPECT_EQ(counts[2], 1) << "opens";
  EXPECT_EQ(counts[3], 0) << "closes";
  EXPECT_EQ(counts[4], 0) << "removes";
}

}  // namespace

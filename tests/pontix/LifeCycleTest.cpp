/*
 * Drives the add-in's entry points, from xlAutoOpen to xlAutoClose, and compares the calls that
 * reach a recording host, in order and operand by operand. Helpers build the expected operands
 * from the function registry and walk the log by position, so an extra, absent or reordered call
 * shows up. The log is emptied before each fixture test, and afterwards no text handed out by the
 * host may be outstanding. The registry is shared by the whole process, so expected counts come
 * from its current size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "TestAddin.h"
#include "pontix/pontix.h"

using namespace pontix::v0_1_0;
using fakehost::Call;
using fakehost::Operand;

namespace {

// An operand as the test expects the host to see it.
struct Expected {
  std::uint16_t type;
  std::string text;
  // Compared only when the expected type is a logical; for other types it is ignored.
  int integer = 0;
};

// 0x4002 is xltypeStr with xlbitDLLFree, the mark of a text that the add-in owns; the host's own
// texts are expected as bare xltypeStr.
Expected text(const std::string& value) { return {0x4002, value}; }
Expected missing() { return {xltypeMissing, ""}; }
Expected logical(bool value) { return {xltypeBool, "", value ? 1 : 0}; }

void expectOperands(const Call& call, const std::vector<Expected>& expected) {
  // A wrong count ends this helper before the loop can index past the operands, but the calling
  // test goes on.
  ASSERT_EQ(call.operands.size(), expected.size()) << "function " << call.function;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const Operand& seen = call.operands[k];
    EXPECT_EQ(seen.type, expected[k].type) << "operand " << k + 1;
    EXPECT_EQ(seen.text, expected[k].text) << "operand " << k + 1;
    if (expected[k].type == xltypeBool) {
      EXPECT_EQ(seen.integer, expected[k].integer) << "operand " << k + 1;
    }
  }
}

// Gives the operands of one xlfRegister call in the order Excel expects them: ten fixed ones, with
// the optional ones left out sent as missing, then one help text for each argument.
std::vector<Expected> registrationOf(const std::string& key, const FunctionInfo& info) {
  std::vector<Expected> operands = {text(fakehost::libraryPath), text(key),       text(info.typeText),
                                    text(info.name),             text(info.argumentNames), missing(),
                                    text("Pontix Test Addin"),   missing(),       missing(),
                                    text(info.description)};
  for (std::size_t k = 0; k < info.argumentHelp.size(); ++k) {
    // Only the last help text gets the ". " ending, so a single argument described as "Number" is
    // expected as "Number. ".
    operands.push_back(text(info.argumentHelp[k] + (k + 1 == info.argumentHelp.size() ? ". " : "")));
  }
  for (Expected& operand : operands) {
    if (operand.type == 0x4002 && operand.text.size() > 255) {
      // The cut comes after the ending is added: a last help text of 254 characters grows to 256
      // and keeps only the full stop.
      operand.text.resize(255);
    }
  }
  return operands;
}

// The calls of one status message: shown, then its result given back.
void expectStatus(const std::vector<Call>& calls, std::size_t at, bool show, const std::string& message) {
  // Two calls are read, at and at + 1, so both must exist before either is touched.
  ASSERT_GT(calls.size(), at + 1);
  const Call& shown = calls[at];
  EXPECT_EQ(shown.function, xlcMessage);
  EXPECT_TRUE(shown.vector);
  EXPECT_EQ(shown.resultTypeBefore, xltypeMissing);
  expectOperands(shown, {logical(show), text(message)});
  const Call& freed = calls[at + 1];
  EXPECT_EQ(freed.function, xlFree);
  EXPECT_FALSE(freed.hasResult);
  ASSERT_EQ(freed.operands.size(), 1u);
  EXPECT_EQ(freed.operands[0].type, xltypeBool);  // the result the host filled
}

class EntryPoints : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::clearCalls(); }
  void TearDown() override { EXPECT_EQ(fakehost::outstandingTexts(), 0) << "a host text was not given back"; }
};

TEST_F(EntryPoints, TheInitialiserRunsBeforeTheRegistrars) {
  EXPECT_TRUE(testaddin::namedBeforeInitialiserObject);
  EXPECT_EQ(detail::ExcelHost::instance().name, "Pontix Test Addin");
}

// The calls of one xlAutoOpen, from `first`; gives the index past them.
std::size_t expectRegistration(const std::vector<Call>& calls, std::size_t first) {
  const FunctionRegistry& registry = FunctionRegistry::instance();
  // Two calls show the status, one asks for the library's path, each function takes a registration
  // and an xlFree, one call frees the path and two clear the status. Three functions would make 12
  // calls.
  const std::size_t count = 2 + 1 + 2 * registry.size() + 1 + 2;
  EXPECT_GE(calls.size(), first + count);
  // EXPECT_GE reports a short log but does not stop, so this return keeps the indexing below
  // within the log.
  if (calls.size() < first + count) {
    return calls.size();
  }
  expectStatus(calls, first, true, "ExcelHost: Attaching");
  const Call& name = calls[first + 2];
  EXPECT_EQ(name.function, xlGetName);
  EXPECT_FALSE(name.vector);
  EXPECT_TRUE(name.hasResult);
  EXPECT_EQ(name.resultTypeBefore, xltypeMissing);
  EXPECT_TRUE(name.operands.empty());

  std::vector<std::string> registered;
  for (std::size_t k = 0; k < registry.size(); ++k) {
    // Registrations and their xlFree calls alternate after the path query: with first at 0, the
    // function at k = 1 is registered by call 5 and its result freed by call 6.
    const Call& registration = calls[first + 3 + 2 * k];
    EXPECT_EQ(registration.function, xlfRegister);
    EXPECT_TRUE(registration.vector);
    EXPECT_EQ(registration.resultTypeBefore, xltypeMissing);
    // The key is read from operand 1 below, so a call without the ten fixed operands is reported
    // and skipped.
    if (registration.operands.size() < 10) {
      ADD_FAILURE() << "too few operands";
      continue;
    }
    const std::string key = registration.operands[1].text;
    registered.push_back(key);
    // Looking the entry up by the key that was sent leaves the order of registration open.
    const FunctionInfo* info = registry.find(key);
    if (info == nullptr) {
      ADD_FAILURE() << "registered " << key << " that is not in the registry";
      continue;
    }
    SCOPED_TRACE(key);
    expectOperands(registration, registrationOf(key, *info));
    const Call& freed = calls[first + 4 + 2 * k];
    EXPECT_EQ(freed.function, xlFree);
    EXPECT_EQ(freed.operands.size(), 1u);
  }
  // Sorting puts equal keys side by side for adjacent_find. As many keys as the registry has
  // entries, each of them known and none repeated, means that every entry was registered.
  std::sort(registered.begin(), registered.end());
  EXPECT_EQ(std::adjacent_find(registered.begin(), registered.end()), registered.end()) << "a function twice";

  // The path is an operand of every registration, so it may be given back only after the last one.
  const Call& pathFreed = calls[first + 3 + 2 * registry.size()];
  EXPECT_EQ(pathFreed.function, xlFree);
  EXPECT_FALSE(pathFreed.hasResult);
  expectOperands(pathFreed, {{xltypeStr, fakehost::libraryPath}});
  expectStatus(calls, first + 4 + 2 * registry.size(), false, "");
  return first + count;
}

TEST_F(EntryPoints, XlAutoOpenRegistersEveryEntryWithItsOperands) {
  EXPECT_EQ(xlAutoOpen(), 1);
  const auto& calls = fakehost::calls();
  // The index past the expected calls equals the size of the log only if nothing else was called.
  EXPECT_EQ(expectRegistration(calls, 0), calls.size());

  // The eight-argument function, operand by operand.
  const auto eight = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.function == xlfRegister && call.operands.size() > 1 && call.operands[1].text == "X_Eight";
  });
  ASSERT_NE(eight, calls.end());
  expectOperands(*eight, {text("C:\\Addins\\brantel.xll"),
                          text("X_Eight"),
                          text("PCPPJBBBB"),
                          text("X_Eight"),
                          text("const char*, DataRange, DataRange, int32_t, double, double, double, double"),
                          missing(),
                          text("Pontix Test Addin"),
                          missing(),
                          missing(),
                          text("Eight arguments, like the pricing function"),
                          text("String"),
                          text("Cell range of numbers"),
                          text("Cell range of numbers"),
                          text("Signed Integer"),
                          text("Number"),
                          text("Number"),
                          text("Number"),
                          text("Number. ")});

  const auto one = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.function == xlfRegister && call.operands.size() > 1 && call.operands[1].text == "X_One";
  });
  ASSERT_NE(one, calls.end());
  ASSERT_EQ(one->operands.size(), 11u);
  // With one argument the first help text is also the last, so it carries the ending.
  EXPECT_EQ(one->operands[10].text, "Number. ");

  const auto none = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.function == xlfRegister && call.operands.size() > 1 && call.operands[1].text == "X_None";
  });
  ASSERT_NE(none, calls.end());
  // A function without arguments sends the ten fixed operands and no help text, not even an empty
  // one.
  EXPECT_EQ(none->operands.size(), 10u);
}

TEST_F(EntryPoints, XlAutoOpenRegistersNamedArgumentsAndThreadSafety) {
  EXPECT_EQ(xlAutoOpen(), 1);
  const auto& calls = fakehost::calls();
  const auto named = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.function == xlfRegister && call.operands.size() > 1 && call.operands[1].text == "X_Named";
  });
  ASSERT_NE(named, calls.end());
  // Given argument names replace the list of C++ types, and the $ that closes the type text is
  // Excel's mark for a function it may call from several threads.
  expectOperands(*named, {text("C:\\Addins\\brantel.xll"),
                          text("X_Named"),
                          text("PCPPJBBBB$"),
                          text("X_Named"),
                          text("product,model,accuracy,callPut,strike,lowerBarrier,upperBarrier,rebate"),
                          missing(),
                          text("Pontix Test Addin"),
                          missing(),
                          missing(),
                          text("Prices with greeks"),
                          text("Vanilla, Barrier or DNT"),
                          text("Spot, rate and the rest"),
                          text("Omitted, a tolerance or a grid"),
                          text("1 for a call"),
                          text("Strike"),
                          text("Lower barrier"),
                          text("Upper barrier"),
                          text("Rebate. ")});

  const auto namedOne = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.function == xlfRegister && call.operands.size() > 1 && call.operands[1].text == "X_NamedOne";
  });
  ASSERT_NE(namedOne, calls.end());
  // An empty description is still sent as an empty text; only the unused operands are missing.
  expectOperands(*namedOne, {text("C:\\Addins\\brantel.xll"), text("X_NamedOne"), text("PB"), text("X_NamedOne"),
                             text("x"), missing(), text("Pontix Test Addin"), missing(), missing(), text(""),
                             text("Any number. ")});
}

TEST_F(EntryPoints, XlAutoOpenTwiceRegistersEverythingTwiceAlike) {
  EXPECT_EQ(xlAutoOpen(), 1);
  const std::size_t once = fakehost::calls().size();
  EXPECT_EQ(xlAutoOpen(), 1);
  const auto& calls = fakehost::calls();
  // Opening again repeats the full sequence: nothing is skipped because the functions are
  // registered already.
  ASSERT_EQ(calls.size(), 2 * once);
  EXPECT_EQ(expectRegistration(calls, 0), once);
  EXPECT_EQ(expectRegistration(calls, once), calls.size());
  // Call k of the first opening is paired with call once + k of the second.
  for (std::size_t k = 0; k < once; ++k) {
    ASSERT_EQ(calls[k].operands.size(), calls[once + k].operands.size());
    for (std::size_t m = 0; m < calls[k].operands.size(); ++m) {
      EXPECT_EQ(calls[k].operands[m].type, calls[once + k].operands[m].type);
      EXPECT_EQ(calls[k].operands[m].text, calls[once + k].operands[m].text);
    }
  }
}

TEST_F(EntryPoints, XlAutoOpenCutsLongTextsTo255Characters) {
  const std::string description(300, 'd');
  // The entry is not taken out again and stays registered for tests that run later in this
  // process, so they must not count on a fixed number of functions.
  FunctionRegistry::instance().enter("X_Long", describeFunction("X_Long", &testaddin::oneArgument, description));
  EXPECT_EQ(xlAutoOpen(), 1);
  const auto& calls = fakehost::calls();
  const auto registration = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.function == xlfRegister && call.operands.size() > 1 && call.operands[1].text == "X_Long";
  });
  ASSERT_NE(registration, calls.end());
  ASSERT_EQ(registration->operands.size(), 11u);
  // A counted string keeps its length in one byte, so 255 is the most it can state; the 300
  // characters are cut, not wrapped to a length of 44.
  EXPECT_EQ(registration->operands[9].countByte, 255u);
  EXPECT_EQ(registration->operands[9].text, description.substr(0, 255));
  EXPECT_EQ(expectRegistration(calls, 0), calls.size());
}

TEST_F(EntryPoints, ARefusedRegistrationIsPassedOver) {
  fakehost::refuseRegistration("X_One");
  EXPECT_EQ(xlAutoOpen(), 1);
  // The sequence is the same as without a refusal: the refused call's result is freed too, the
  // remaining functions follow, and xlAutoOpen still returns 1.
  EXPECT_EQ(expectRegistration(fakehost::calls(), 0), fakehost::calls().size());
}

TEST_F(EntryPoints, XlAutoCloseWithoutXlAutoRemoveCallsNothing) {
  EXPECT_EQ(xlAutoClose(), 1);
  EXPECT_EQ(xlAutoClose(), 1);
  EXPECT_TRUE(fakehost::calls().empty());
}

// In a child process: the removal is never forgotten.
TEST(EntryPointsDeathTest, XlAutoCloseAfterXlAutoRemoveFlashesTheStatusBar) {
  // Assertions that fail in the child would not reach the parent's test result, so every check is
  // folded into one flag that becomes the exit code.
  EXPECT_EXIT(
      {
        fakehost::clearCalls();
        bool sound = xlAutoRemove() == 1 && fakehost::calls().empty() && xlAutoClose() == 1;
        const auto& calls = fakehost::calls();
        const auto status = [&](std::size_t at, int show, const char* message) {
          // The size test comes first and stops the chain before a call that was not made is read.
          // One close makes four calls, at 0 to 3, and a second close repeats them at 4 to 7.
          return calls.size() > at + 1 && calls[at].function == xlcMessage && calls[at].vector &&
                 calls[at].operands.size() == 2 && calls[at].operands[0].type == xltypeBool &&
                 calls[at].operands[0].integer == show && calls[at].operands[1].type == 0x4002 &&
                 calls[at].operands[1].text == message && calls[at + 1].function == xlFree;
        };
        sound = sound && calls.size() == 4 && status(0, 1, "ExcelHost: Detaching") && status(2, 0, "");
        sound = sound && xlAutoClose() == 1 && calls.size() == 8 && status(4, 1, "ExcelHost: Detaching");
        std::exit(sound && fakehost::outstandingTexts() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EntryPoints, XlAddInManagerInfoNamesTheAddinForActionOne) {
  xlOper4 integerOne;
  integerOne.xltype = xltypeInt;
  integerOne.val.w = 1;
  xlOper4 integerTwo = integerOne;
  integerTwo.val.w = 2;
  xlOper4 one(1.0), oneAndABit(1.7), two(2.0), textOne("1"), textX("x"), absent, error(xlError{xlerrNA});
  xlOper4 huge(1e12);

  struct Case {
    XLOPER* action;
    bool named;
  };
  // The action is read as a 32-bit integer: 1.7 drops to 1 and the text "1" parses, so both name
  // the add-in. What cannot be converted, such as "x", 1e12 or a null pointer, gives the #VALUE!
  // error instead of an exception.
  const Case cases[] = {{&integerOne, true}, {&one, true},     {&textOne, true}, {&oneAndABit, true},
                        {&integerTwo, false}, {&two, false},    {&textX, false},  {&absent, false},
                        {&error, false},     {&huge, false},    {nullptr, false}};
  const xlOper4* slot = resultSlot();
  for (const Case& c : cases) {
    XLOPER* result = xlAddInManagerInfo(c.action);
    // Each answer uses the same result slot, so it has to be read before the next call overwrites
    // it.
    EXPECT_EQ(result, slot);
    if (c.named) {
      EXPECT_EQ(result->xltype, 0x4002);
      EXPECT_EQ(static_cast<xlOper4*>(result)->castValue<std::string>(), "Pontix Test Addin");
      // The name is a text owned by the add-in; xlAutoFree releases it and leaves the slot
      // missing, ready for the next case.
      xlAutoFree(result);
      EXPECT_EQ(result->xltype, xltypeMissing);
    } else {
      EXPECT_EQ(result->xltype, xltypeErr);
      EXPECT_EQ(result->val.err, xlerrValue);
    }
  }
  EXPECT_TRUE(fakehost::calls().empty());
}

TEST_F(EntryPoints, CallHandsItsArgumentsToTheHostAndGivesBackTheResult) {
  detail::ExcelHost& host = detail::ExcelHost::instance();
  EXPECT_TRUE(host.call(xlcMessage, true, std::string("busy")));
  // A call the host does not carry out gives false, yet its result is freed like any other, which
  // accounts for the fourth call.
  EXPECT_FALSE(host.call(12345));
  const auto& calls = fakehost::calls();
  ASSERT_EQ(calls.size(), 4u);
  expectStatus(calls, 0, true, "busy");
  EXPECT_EQ(calls[2].function, 12345);
  EXPECT_TRUE(calls[2].operands.empty());
  EXPECT_EQ(calls[3].function, xlFree);
}

TEST_F(EntryPoints, StatusMessageShowsAFormattedTextForItsLifetime) {
  {
    // The inner block ends the message's life: the constructor makes the first two calls, and the
    // destructor the two that clear the status bar.
    const StatusMessage message("%d of %s", 3, "seven");
    ASSERT_EQ(fakehost::calls().size(), 2u);
    expectStatus(fakehost::calls(), 0, true, "3 of seven");
  }
  ASSERT_EQ(fakehost::calls().size(), 4u);
  expectStatus(fakehost::calls(), 2, false, "");
}

}  // namespace

/*
 * Checks how a worksheet function's C++ signature is turned into its registration texts, and how
 * those are stored. describeFunction derives a FunctionInfo from a function pointer, with or
 * without names and help given by hand; a FunctionRegistrar enters such a record in the one
 * FunctionRegistry of the process. The registrars in TestAddin.cpp are static objects, so their
 * entries are there before the first test runs. The registry is shared by the tests and keeps what
 * they add, so sizes are compared with each other and not with fixed numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TestAddin.h"
#include "pontix/pontix.h"

using namespace pontix::v0_1_0;

namespace {

using Help = std::vector<std::string>;

// Only the signature matters; the tests describe this function and do not call it.
xlOper4* withOperand(const xlOperand*, std::int32_t) { return resultSlot(); }
// The return type differs from the other functions' on purpose: a plain XLOPER* must give the same
// leading P as an xlOper4*.
XLOPER* returningRecord(double) { return resultSlot(); }

TEST(DescribeFunction, DerivesTheTextsFromTheParameterTypes) {
  const FunctionInfo eight = describeFunction("X_Eight", &testaddin::eightArguments, "help");
  EXPECT_EQ(eight.name, "X_Eight");
  // The first letter stands for the result and each later one for a parameter: C for const char*,
  // P for a DataRange, J for int32_t, B for double. Eight parameters thus give nine letters.
  EXPECT_EQ(eight.typeText, "PCPPJBBBB");
  EXPECT_EQ(eight.description, "help");
  EXPECT_EQ(eight.argumentTypes, "const char*, DataRange, DataRange, int32_t, double, double, double, double");
  EXPECT_EQ(eight.argumentHelp, (Help{"String", "Cell range of numbers", "Cell range of numbers", "Signed Integer",
                                      "Number", "Number", "Number", "Number"}));

  const FunctionInfo one = describeFunction("X_One", &testaddin::oneArgument, "");
  EXPECT_EQ(one.typeText, "PB");
  EXPECT_EQ(one.argumentTypes, "double");
  EXPECT_EQ(one.argumentHelp, Help{"Number"});

  const FunctionInfo none = describeFunction("X_None", &testaddin::noArguments, "");
  EXPECT_EQ(none.typeText, "P");
  EXPECT_EQ(none.argumentTypes, "");
  EXPECT_TRUE(none.argumentHelp.empty());

  const FunctionInfo operand = describeFunction("X_Operand", &withOperand, "");
  // An xlOperand pointer shares the letter P with DataRange; only the type name and the help text
  // keep the two apart.
  EXPECT_EQ(operand.typeText, "PPJ");
  EXPECT_EQ(operand.argumentTypes, "const xlOperand*, int32_t");
  EXPECT_EQ(operand.argumentHelp, (Help{"Cell or Cell Range", "Signed Integer"}));

  EXPECT_EQ(describeFunction("X_Record", &returningRecord, "").typeText, "PB");
  // Evaluated by the compiler: the result's letter, four parameter letters and the terminating
  // zero make six.
  static_assert(sizeof(typeTextOf<const char*, DataRange, std::int32_t, double>) == 6);
}

TEST(DescribeFunction, TypesAloneRegisterTheTypeNamesAsArgumentNames) {
  const FunctionInfo eight = describeFunction("X_Eight", &testaddin::eightArguments, "");
  // Without names given by hand, the list of type names doubles as the list of argument names, so
  // the two texts must be identical.
  EXPECT_EQ(eight.argumentNames, eight.argumentTypes);
  EXPECT_EQ(describeFunction("X_None", &testaddin::noArguments, "").argumentNames, "");
}

TEST(DescribeFunction, NamedArgumentsReplaceTheDerivedNamesAndHelp) {
  const Argument arguments[] = {{"product", "p"}, {"model", "m"},  {"accuracy", "a"}, {"callPut", "c"},
                                {"strike", "s"},  {"lower", "l"},  {"upper", "u"},    {"rebate", "r"}};
  // Threading::anyThread adds the closing $ to the type text; the letters before it still come
  // from the signature alone.
  const FunctionInfo any =
      describeFunction("X_Named", &testaddin::namedArguments, "help", arguments, Threading::anyThread);
  EXPECT_EQ(any.name, "X_Named");
  EXPECT_EQ(any.typeText, "PCPPJBBBB$");
  EXPECT_EQ(any.description, "help");
  EXPECT_EQ(any.argumentNames, "product,model,accuracy,callPut,strike,lower,upper,rebate");
  EXPECT_EQ(any.argumentHelp, (Help{"p", "m", "a", "c", "s", "l", "u", "r"}));
  // The type names stay what the parameters are.
  EXPECT_EQ(any.argumentTypes,
            "const char*, DataRange, const xlOperand*, int32_t, double, double, double, double");

  // The same call for the calculation thread differs only in lacking the $.
  const FunctionInfo calculation =
      describeFunction("X_Named", &testaddin::namedArguments, "help", arguments, Threading::calculationThread);
  EXPECT_EQ(calculation.typeText, "PCPPJBBBB");
  EXPECT_EQ(calculation.argumentNames, any.argumentNames);

  // An empty name keeps its place in the list.
  const FunctionInfo one =
      describeFunction("X_One", &testaddin::oneArgument, "", {{"", "unnamed"}}, Threading::anyThread);
  EXPECT_EQ(one.typeText, "PB$");
  // With a single parameter there is no comma to mark the kept place, so this text equals that of
  // a function without arguments. The help list still has its one entry.
  EXPECT_EQ(one.argumentNames, "");
  EXPECT_EQ(one.argumentHelp, Help{"unnamed"});
}

// A name and help text for every parameter, no fewer and no more.
template <class Function, std::size_t count>
concept describableWith = requires(Function function, const Argument (&arguments)[count]) {
  // The array is taken by reference, which keeps its length in the type. A wrong count must make
  // the call ill-formed in its declaration: the concept then turns false, whereas an error inside
  // the function body would stop the build.
  describeFunction("X", function, "", arguments, Threading::anyThread);
};
// A braced list has no type that could be passed to a concept, so each length needs its own
// concept with the list written out.
template <class Function>
concept describableWithTwoBraced = requires(Function function) {
  describeFunction("X", function, "", {{"a", "a"}, {"b", "b"}}, Threading::anyThread);
};
template <class Function>
concept describableWithOneBraced = requires(Function function) {
  describeFunction("X", function, "", {{"a", "a"}}, Threading::anyThread);
};
using TwoNumbers = xlOper4* (*)(double, double);
static_assert(describableWith<TwoNumbers, 2>);
// Too few and too many are both refused: a function of two numbers takes exactly two entries.
static_assert(!describableWith<TwoNumbers, 1>);
static_assert(!describableWith<TwoNumbers, 3>);
static_assert(describableWithTwoBraced<TwoNumbers>);
static_assert(!describableWithOneBraced<TwoNumbers>);

TEST(FunctionRegistry, HoldsTheRegistrarsEntries) {
  // Nothing is entered in this test; what it finds was put there by the static registrars of the
  // test add-in.
  const FunctionRegistry& registry = FunctionRegistry::instance();
  EXPECT_EQ(&registry, &FunctionRegistry::instance());
  const FunctionInfo* eight = registry.find("X_Eight");
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->name, "X_Eight");
  EXPECT_EQ(eight->typeText, "PCPPJBBBB");
  EXPECT_EQ(eight->description, "Eight arguments, like the pricing function");
  ASSERT_NE(registry.find("X_One"), nullptr);
  ASSERT_NE(registry.find("X_None"), nullptr);
  EXPECT_EQ(registry.find("X_Missing"), nullptr);

  const FunctionInfo* named = registry.find("X_Named");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->typeText, "PCPPJBBBB$");
  EXPECT_EQ(named->description, "Prices with greeks");
  EXPECT_EQ(named->argumentNames, "product,model,accuracy,callPut,strike,lowerBarrier,upperBarrier,rebate");
  EXPECT_EQ(named->argumentHelp.size(), 8u);
  const FunctionInfo* namedOne = registry.find("X_NamedOne");
  ASSERT_NE(namedOne, nullptr);
  // Registered for the calculation thread, so there is no $ although the argument has a name.
  EXPECT_EQ(namedOne->typeText, "PB");
  EXPECT_EQ(namedOne->argumentNames, "x");
  EXPECT_EQ(namedOne->argumentHelp, Help{"Any number"});
}

TEST(FunctionRegistry, ReplacesEveryFieldUnderAnExistingName) {
  FunctionRegistry& registry = FunctionRegistry::instance();
  registry.enter("X_Replaced", describeFunction("X_Replaced", &testaddin::eightArguments, "first"));
  // Taken after the first entry, so the count already includes X_Replaced whether or not it
  // existed before.
  const std::size_t entries = registry.size();
  // The key and the record's own name differ here: the entry is found under X_Replaced but holds
  // the name X_Shown. The registry goes by the key it is given.
  registry.enter("X_Replaced", describeFunction("X_Shown", &testaddin::oneArgument, "second"));
  EXPECT_EQ(registry.size(), entries);
  // The pointer is fetched once and read again after each later replacement, so replacing must
  // overwrite the entry in place and not move it.
  const FunctionInfo* entry = registry.find("X_Replaced");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "X_Shown");
  EXPECT_EQ(entry->typeText, "PB");
  EXPECT_EQ(entry->description, "second");
  EXPECT_EQ(entry->argumentTypes, "double");
  EXPECT_EQ(entry->argumentHelp, Help{"Number"});
  EXPECT_EQ(entry->argumentNames, "double");

  // Constructing a registrar is all it takes to enter a function; here it replaces the record
  // under the same key.
  const FunctionRegistrar named("X_Replaced", &testaddin::oneArgument, "named", {{"x", "Any number"}},
                                Threading::anyThread);
  EXPECT_EQ(entry->typeText, "PB$");
  EXPECT_EQ(entry->argumentNames, "x");
  EXPECT_EQ(entry->argumentHelp, Help{"Any number"});

  // Nothing of the former record may remain: the $, the name x and its help text all have to go.
  const FunctionRegistrar again("X_Replaced", &testaddin::noArguments, "third");
  EXPECT_EQ(entry->name, "X_Replaced");
  EXPECT_EQ(entry->typeText, "P");
  EXPECT_EQ(entry->description, "third");
  EXPECT_EQ(entry->argumentTypes, "");
  EXPECT_TRUE(entry->argumentHelp.empty());
  EXPECT_EQ(entry->argumentNames, "");
}

TEST(Iteration, GivesEveryKeyWithItsEntry) {
  std::vector<std::string> keys;
  for (const auto& [key, info] : FunctionRegistry::instance()) {
    keys.push_back(key);
    EXPECT_FALSE(info.typeText.empty());
  }
  // Tests that ran earlier may have added entries, so the expected number is the registry's own
  // size.
  EXPECT_EQ(keys.size(), FunctionRegistry::instance().size());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "X_Eight"), keys.end());
}

}  // namespace

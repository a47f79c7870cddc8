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

xlOper4* withOperand(const xlOperand*, std::int32_t) { return resultSlot(); }
XLOPER* returningRecord(double) { return resultSlot(); }

TEST(DescribeFunction, DerivesTheTextsFromTheParameterTypes) {
  const FunctionInfo eight = describeFunction("X_Eight", &testaddin::eightArguments, "help");
  EXPECT_EQ(eight.name, "X_Eight");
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
  EXPECT_EQ(operand.typeText, "PPJ");
  EXPECT_EQ(operand.argumentTypes, "const xlOperand*, int32_t");
  EXPECT_EQ(operand.argumentHelp, (Help{"Cell or Cell Range", "Signed Integer"}));

  EXPECT_EQ(describeFunction("X_Record", &returningRecord, "").typeText, "PB");
  static_assert(sizeof(typeTextOf<const char*, DataRange, std::int32_t, double>) == 6);
}

TEST(FunctionRegistry, HoldsTheRegistrarsEntries) {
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
}

TEST(FunctionRegistry, ReplacesEveryFieldUnderAnExistingName) {
  FunctionRegistry& registry = FunctionRegistry::instance();
  registry.enter("X_Replaced", describeFunction("X_Replaced", &testaddin::eightArguments, "first"));
  const std::size_t entries = registry.size();
  registry.enter("X_Replaced", describeFunction("X_Shown", &testaddin::oneArgument, "second"));
  EXPECT_EQ(registry.size(), entries);
  const FunctionInfo* entry = registry.find("X_Replaced");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "X_Shown");
  EXPECT_EQ(entry->typeText, "PB");
  EXPECT_EQ(entry->description, "second");
  EXPECT_EQ(entry->argumentTypes, "double");
  EXPECT_EQ(entry->argumentHelp, Help{"Number"});

  const FunctionRegistrar again("X_Replaced", &testaddin::noArguments, "third");
  EXPECT_EQ(entry->name, "X_Replaced");
  EXPECT_EQ(entry->typeText, "P");
  EXPECT_EQ(entry->description, "third");
  EXPECT_EQ(entry->argumentTypes, "");
  EXPECT_TRUE(entry->argumentHelp.empty());
}

TEST(Iteration, GivesEveryKeyWithItsEntry) {
  std::vector<std::string> keys;
  for (const auto& [key, info] : FunctionRegistry::instance()) {
    keys.push_back(key);
    EXPECT_FALSE(info.typeText.empty());
  }
  EXPECT_EQ(keys.size(), FunctionRegistry::instance().size());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "X_Eight"), keys.end());
}

}  // namespace

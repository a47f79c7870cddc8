// Inputs the worksheet-call fuzzer found, kept as regression cases (their fuzz
// inputs are in fuzz/corpus/worksheet_call/regression_*): each was priced and
// returned as if it were a result, and is now refused with a text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoadedAddin.h"

namespace {

using namespace pontix::v0_1_0;
using robustness::Column;
using robustness::LoadedAddin;

struct Finding {
  const char* what;
  std::vector<double> model;
  std::vector<double> settings;
  const char* expected;
};

std::vector<double> modelWith(std::size_t row, double x) {
  std::vector<double> model = robustness::standardModel;
  model[row] = x;
  return model;
}

TEST(FuzzFindings, AreRefusedWithAText) {
  std::vector<double> stiff = modelWith(4, 4.458586410142202e+178);
  stiff[5] = 28521;
  const std::vector<Finding> findings = {
      // Spot nodes of 0 and infinity, and a NaN price, in a table that came back as a result.
      {"long-run variance whose spot grid overflows", modelWith(5, 262144), {4, 8, 4, 0}, "beyond double precision"},
      // Priced in full, then refused by the conversion to a worksheet array.
      {"log-spot intervals past a worksheet array", robustness::standardModel, {1, 70000, 0, 0},
       "the result table of 3 x 70002 cells is larger than a worksheet array"},
      // A mean-reversion speed that overflows the scheme: a table of NaN.
      {"mean-reversion speed of 4e178", stiff, {4, 8, 4, 0}, "the pricing gave a value that is not a finite number"},
  };
  const LoadedAddin& addin = LoadedAddin::instance();
  for (const Finding& f : findings) {
    const Column model(f.model);
    const Column settings(f.settings);
    XLOPER* result = addin.price("Vanilla", &model.range, &settings.range, 1, 100, 80, 120, 0.5);
    ASSERT_EQ(result->xltype, xltypeStr | xlbitDLLFree) << f.what;
    const std::string text = robustness::textOf(*result);
    EXPECT_EQ(text.rfind("Err: ", 0), 0u) << f.what << ": " << text;
    EXPECT_NE(text.find(f.expected), std::string::npos) << f.what << ": " << text;
    addin.release(result);
  }
}

}  // namespace

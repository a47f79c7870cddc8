// X_BrantelCalibrate through xlhost: the DAX surface as a defined name against
// QuantLib's optimum, its registration, and the texts for bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "XlhostRun.h"

namespace {

using hosttest::runSample;
using nlohmann::json;

const std::string daxName = std::string("quotes=") + DAX_QUOTES;

json onlyResult(const std::vector<std::string>& options, const std::string& formula) {
  const hosttest::Run run = runSample(options, {formula});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  EXPECT_EQ(results.size(), 1u) << run.out;
  return results.empty() ? json() : results[0];
}

// QuantLib's accurate optimum from its test's start: Σ(100·error)² = 177.23333.
TEST(CalibrateEndToEnd, DaxSurfaceGivesQuantLibsOptimum) {
  for (const std::string start : {"", ",{1;0.1;0.5;-0.5;0.1}"}) {
    const json r = onlyResult({"--name", daxName}, "=X_BrantelCalibrate(4468.17,quotes" + start + ")");
    ASSERT_EQ(r["type"], "array") << r.dump();
    ASSERT_EQ(r["rows"], 12);
    std::vector<double> v;
    for (const json& row : r["values"]) v.push_back(row[0].get<double>());
    const double expected[5] = {15.66277, 0.07459126, 3.361928, -0.5114913, 0.1956615};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(v[k], expected[k], 1e-4 * std::fabs(expected[k])) << "row " << k + 1;
    EXPECT_NEAR(104 * 1e4 * v[5] * v[5], 177.23333, 1e-3);
    EXPECT_GT(v[6], v[5]);
    EXPECT_EQ(v[7], 104);
    EXPECT_GE(v[8], 1);
    EXPECT_NEAR(v[9], 2 * v[0] * v[1] / (v[2] * v[2]), 1e-12);
    EXPECT_EQ(v[10], 0);  // no number the quotes leave free
    EXPECT_EQ(v[11], 0);  // no bound held
  }
}

TEST(CalibrateEndToEnd, RegisteredThreadSafe) {
  const hosttest::Run run = runSample({"--log"}, {"=X_BrantelCalibrate(1,{1,1,1})"});
  bool found = false;
  for (const json& registration : run.logOf("xlfRegister")) {
    if (registration["operands"].size() > 2 && registration["operands"][1] == "X_BrantelCalibrate") {
      EXPECT_EQ(registration["operands"][2], "PPPP$");
      found = true;
    }
  }
  EXPECT_TRUE(found) << run.out;
}

struct TextCase {
  std::string arguments;
  const char* text;
};

// Five quotes of one maturity that fit: the header and a blank row are skipped.
const std::string five = "{\"maturity\",\"strike\",\"vol\";1,80,0.3;1,90,0.27;,,;1,100,0.25;1,110,0.24;1,120,0.24}";

TEST(CalibrateEndToEnd, BadInputsGiveTheirTexts) {
  const TextCase cases[] = {
      {"100,{1,80,0.3;1,90,-0.27;1,100,0.25;1,110,0.24;1,120,0.24}",
       "quotes: row 2: the vol must be a positive number, got -0.27"},
      {"100,{1,80,0.3;1,90,\"abc\";1,100,0.25;1,110,0.24;1,120,0.24}",
       "quotes: vol (row 2) is a text that is not a number (\"abc\")"},
      {"100,{1,80,0.3;1,90,#N/A;1,100,0.25;1,110,0.24;1,120,0.24}", "quotes: vol (row 2) holds the error #N/A"},
      {"100,{1,80,0.3;1,90,;1,100,0.25;1,110,0.24;1,120,0.24}",
       "quotes: row 2 has no vol (column 3 is blank): a quote needs maturity, strike and vol, then optionally rate "
       "and dividend"},
      {"100,{1,80;1,90}", "quotes must have 3 to 5 columns, got 2"},
      {"100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24}",
       "quotes: 4 quotes, at least 5 needed to fit the model's five numbers"},
      {"100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,300,0.01}",
       "quotes: row 5: the vol 0.01 at strike 300 and maturity 1 has no Black price to fit"},
      {"100,{1,80,30;1,90,27;1,100,25;1,110,24;1,120,24}",
       "quotes: row 1: the vol 30 is above 5 (500 %) and reads as a percentage: give vols as fractions, 0.3 for "
       "30 %"},
      {"100,{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;10,120,4}",
       "quotes: row 5: the vol 4 at strike 120 and maturity 10 is no Black vol of a price"},
      {"100,", "quotes is omitted"},
      {"\"x\"," + five, "spot is a text that is not a number (\"x\")"},
      {"100," + five + ",{1;0.1;0.5}", "start needs 5 numbers {kappa; theta; sigma; rho; v0} in a column, got 3 rows"},
      {"100," + five + ",{1;0.1;0.5;-1.5;0.1}", "start: rho (row 4) must be between -1 and 1, exclusive, got -1.5"},
      {"100," + five + ",{1;0.1;\"s\";-0.5;0.1}", "start: sigma (row 3) is a text that is not a number (\"s\")"},
  };
  for (const TextCase& c : cases) {
    const json r = onlyResult({}, "=X_BrantelCalibrate(" + c.arguments + ")");
    EXPECT_EQ(r["type"], "text") << c.arguments << ": " << r.dump();
    EXPECT_NE(r.value("value", "").find(c.text), std::string::npos) << c.arguments << ": " << r.dump();
  }
  const json fit = onlyResult({}, "=X_BrantelCalibrate(100," + five + ")");
  EXPECT_EQ(fit["type"], "array") << fit.dump();
  EXPECT_EQ(fit["values"][7][0], 5);
  // One maturity: κ and θ among the numbers left free; row 11 lists their
  // rows, one digit each.
  const std::string free = std::to_string(fit["values"][10][0].get<long long>());
  EXPECT_EQ(free.substr(0, 2), "12") << fit.dump();
}

// A flat surface of 500 % ran κ to 1e13 and σ to 0: now row 12 names the
// bounds held, 3 (2κθ/σ² ≤ 100) and 6 (θ ≤ 25), and κ is below its cap.
TEST(CalibrateEndToEnd, AFlatSurfaceNamesTheBoundsItIsHeldAt) {
  const json r = onlyResult({}, "=X_BrantelCalibrate(100,{0.5,80,5;0.5,100,5;0.5,120,5;1,80,5;1,100,5;1,120,5;2,80,"
                                "5;2,100,5;2,120,5})");
  ASSERT_EQ(r["type"], "array") << r.dump();
  std::vector<double> v;
  for (const json& row : r["values"]) v.push_back(row[0].get<double>());
  ASSERT_EQ(v.size(), 12u);
  EXPECT_LE(v[0], 20.0);
  EXPECT_GT(v[5], 0.0);
  EXPECT_NEAR(v[9], 100.0, 1e-6);
  EXPECT_EQ(v[11], 36);
}

// The abort query answers TRUE from the start: the fit stops before its first iteration.
TEST(CalibrateEndToEnd, TheAbortQueryStopsTheFit) {
  const json r = onlyResult({"--name", daxName, "--abort-after", "0"}, "=X_BrantelCalibrate(4468.17,quotes)");
  EXPECT_EQ(r.value("value", ""), "Err: the calibration was interrupted") << r.dump();
}

}  // namespace

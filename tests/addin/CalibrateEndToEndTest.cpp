// X_BrantelCalibrate through xlhost: the DAX surface as a defined name against
// QuantLib's optimum, the piecewise and Bates fits fed to X_BrantelPrice, its
// registration, and the texts for bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "XlhostRun.h"

namespace {

using hosttest::runSample;
using nlohmann::json;

// DAX_QUOTES is a string literal set by the build. It is the same path daxQuotes() opens, so the
// name `quotes` in a formula and the test's own list come from one file.
const std::string daxName = std::string("quotes=") + DAX_QUOTES;

// Evaluates one formula in a host run of its own. The checks here are EXPECTs, so a failed run
// still gets to the return, which gives a null json instead of indexing an empty vector; callers
// assert on the type before they read cells.
json onlyResult(const std::vector<std::string>& options, const std::string& formula) {
  const hosttest::Run run = runSample(options, {formula});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto results = run.results();
  EXPECT_EQ(results.size(), 1u) << run.out;
  return results.empty() ? json() : results[0];
}

// QuantLib's accurate optimum from its test's start: Σ(100·error)² = 177.23333.
TEST(CalibrateEndToEnd, DaxSurfaceGivesQuantLibsOptimum) {
  // The empty string leaves the start argument out. Both ways must end in the same optimum, so the
  // result may not depend on where the fit begins.
  for (const std::string start : {"", ",{1;0.1;0.5;-0.5;0.1}"}) {
    const json r = onlyResult({"--name", daxName}, "=X_BrantelCalibrate(4468.17,quotes" + start + ")");
    ASSERT_EQ(r["type"], "array") << r.dump();
    ASSERT_EQ(r["rows"], 12);
    std::vector<double> v;
    for (const json& row : r["values"]) v.push_back(row[0].get<double>());
    // Rows 1 to 5 in the order of the start column: kappa, theta, sigma, rho, v0. The tolerance is
    // relative, and fabs keeps it positive for the negative rho.
    const double expected[5] = {15.66277, 0.07459126, 3.361928, -0.5114913, 0.1956615};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(v[k], expected[k], 1e-4 * std::fabs(expected[k])) << "row " << k + 1;
    // Row 6 is the root mean square error in vols as fractions. Over 104 quotes Σ(100·error)² =
    // 104·100²·rmse², so 177.23333 corresponds to an rmse of about 0.01305, or 1.3 vol points.
    EXPECT_NEAR(104 * 1e4 * v[5] * v[5], 177.23333, 1e-3);
    EXPECT_GT(v[6], v[5]);
    EXPECT_EQ(v[7], 104);
    EXPECT_GE(v[8], 1);
    // Row 10 is 2κθ/σ², recomputed here from the fitted rows: 2·15.66277·0.07459126/3.361928² is
    // about 0.207.
    EXPECT_NEAR(v[9], 2 * v[0] * v[1] / (v[2] * v[2]), 1e-12);
    EXPECT_EQ(v[10], 0);  // no number the quotes leave free
    EXPECT_EQ(v[11], 0);  // no bound held
  }
}

TEST(CalibrateEndToEnd, RegisteredThreadSafe) {
  const hosttest::Run run = runSample({"--log"}, {"=X_BrantelCalibrate(1,{1,1,1})"});
  bool found = false;
  for (const json& registration : run.logOf("xlfRegister")) {
    // Operand 1 is the procedure's name and operand 2 its type text. The size is tested first
    // because both are then read by index.
    if (registration["operands"].size() > 2 && registration["operands"][1] == "X_BrantelCalibrate") {
      // The first P is the return value and the other six are the arguments: spot, quotes, start,
      // model, breaks and piecewise. The closing $ tells Excel the function is thread-safe, so a
      // new argument needs one more P before it.
      EXPECT_EQ(registration["operands"][2], "PPPPPPP$");
      found = true;
    }
  }
  EXPECT_TRUE(found) << run.out;
}

// `arguments` is what stands between the formula's parentheses. `text` need only occur somewhere
// in the cell's text, so a prefix such as "Err: " is left out of it.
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
  // `five` has seven rows, and the count of quotes used must leave out the header and the blank
  // one.
  EXPECT_EQ(fit["values"][7][0], 5);
  // One maturity: κ and θ among the numbers left free; row 11 lists their
  // rows, one digit each.
  const std::string free = std::to_string(fit["values"][10][0].get<long long>());
  // Only the leading digits are fixed: 12 or 124 would both pass, the latter meaning that rho is
  // free as well.
  EXPECT_EQ(free.substr(0, 2), "12") << fit.dump();
}

// 17 significant digits bring a double back unchanged from the formula's text, so the fitted
// numbers lose nothing on their way into X_BrantelPrice. The longest such text has 24 characters,
// which fits the buffer.
std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

struct DaxQuote {
  double maturity, strike, vol, rate, dividend;
};

// Drops the header line and turns commas into spaces so that >> splits the fields. Every field
// must be filled: an empty one would vanish with its comma and shift the later ones to the left.
std::vector<DaxQuote> daxQuotes() {
  std::ifstream in(DAX_QUOTES);
  std::string line;
  std::getline(in, line);
  std::vector<DaxQuote> quotes;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    for (char& c : line) c = c == ',' ? ' ' : c;
    std::istringstream fields(line);
    DaxQuote q{};
    fields >> q.maturity >> q.strike >> q.vol >> q.rate >> q.dividend;
    quotes.push_back(q);
  }
  return quotes;
}

// The Black price of the out-of-the-money option and its vol by bisection:
// the test's own inversion, apart from the add-in's.
double blackPrice(const DaxQuote& q, double spot, double vol, bool call) {
  const double forward = spot * std::exp((q.rate - q.dividend) * q.maturity);
  const double s = vol * std::sqrt(q.maturity);
  const double d1 = std::log(forward / q.strike) / s + 0.5 * s, d2 = d1 - s;
  // The normal distribution through erfc keeps its relative accuracy in the far lower tail, where
  // the prices of options far out of the money come from.
  auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double df = std::exp(-q.rate * q.maturity);
  return call ? df * (forward * N(d1) - q.strike * N(d2)) : df * (q.strike * N(-d2) - forward * N(-d1));
}

// The price rises with the vol, so halving the bracket closes in on the one that matches. 200
// halvings are far more than a double can resolve. A price outside the bracket's range ends at
// 0.0001 or 4 without an error.
double blackVol(const DaxQuote& q, double spot, double price, bool call) {
  double lo = 1e-4, hi = 4.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (blackPrice(q, spot, mid, call) < price ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The piecewise and Bates fits from QuantLib's test starts, their rows linked
// into X_BrantelPrice's model (rows 5 to 12) and pieces: the prices of every
// quote's out-of-the-money option give back the fit's RMSE, and Σ(100·error)²
// is near QuantLib's (74.4 ± 1 for κ piecewise at 0.25, 36.6 ± 2.5 for Bates).
TEST(CalibrateEndToEnd, PiecewiseAndBatesFitsFeedThePrice) {
  struct Case {
    const char* name;
    std::string arguments;
    std::size_t rows, columns;
    double expected, tolerance;
  };
  // One break at 0.25 makes two pieces, hence 15 + 2 rows of five columns. Bates has no pieces and
  // ends at row 15.
  const Case cases[] = {
      {"piecewise", ",{10;0.1;0.5;-0.5;0.1},\"Piecewise\",{0.25},\"kappa\"", 17, 5, 74.4, 1.0},
      {"bates", ",{1;0.0433;0.0001;0;0.0433;1.1098;-0.1285;0.1702},\"bates\"", 15, 1, 36.6, 2.5},
  };
  const double spot = 4468.17;
  const std::vector<DaxQuote> quotes = daxQuotes();
  for (const Case& c : cases) {
    const json r = onlyResult({"--name", daxName}, "=X_BrantelCalibrate(4468.17,quotes" + c.arguments + ")");
    ASSERT_EQ(r["type"], "array") << c.name << r.dump();
    ASSERT_EQ(r["rows"], c.rows) << c.name;
    ASSERT_EQ(r["columns"], c.columns) << c.name;
    const json& v = r["values"];
    const double rmse = v[5][0].get<double>();
    EXPECT_EQ(v[7][0].get<double>(), 104);
    EXPECT_NEAR(104 * 1e4 * rmse * rmse, c.expected, c.tolerance) << c.name;
    std::string pieces;
    // Rows from 16 on are the pieces, written as an array constant {a,b,c,d,e;f,g,h,i,j}. For
    // Bates the loop does not run, and the empty text leaves the pieces argument blank.
    for (std::size_t i = 15; i < c.rows; ++i) {
      pieces += i == 15 ? "{" : ";";
      for (std::size_t j = 0; j < 5; ++j) pieces += (j ? "," : "") + number(v[i][j].get<double>());
    }
    if (!pieces.empty()) pieces += "}";
    std::vector<std::string> formulas;
    for (const DaxQuote& q : quotes) {
      // Model rows 1 to 4 are the quote's own market data, since rate and dividend are read for
      // each quote.
      std::string model = "{" + number(spot) + ";" + number(q.rate) + ";" + number(q.dividend) + ";" +
                          number(q.maturity);
      for (std::size_t k = 0; k < 5; ++k) model += ";" + number(v[k][0].get<double>());
      // Result rows 13 to 15 become model rows 10 to 12; the fit's diagnostics in rows 6 to 12 are
      // skipped.
      for (std::size_t k = 12; k < 15; ++k) model += ";" + number(v[k][0].get<double>());
      model += "}";
      const bool call = q.strike >= spot * std::exp((q.rate - q.dividend) * q.maturity);
      // The empty places are accuracy, curves, dividends and dates, with pieces as the thirteenth
      // argument. A comma too few would hand the pieces to dates.
      formulas.push_back("=X_BrantelPrice(\"Vanilla\"," + model + ",," + (call ? "1," : "0,") + number(q.strike) +
                         ",0,0,0,\"analytic\",,,," + pieces + ")");
    }
    const hosttest::Run run = runSample({}, formulas);
    const auto prices = run.results();
    ASSERT_EQ(prices.size(), quotes.size()) << run.out;
    double sum = 0.0;
    for (std::size_t i = 0; i < quotes.size(); ++i) {
      ASSERT_EQ(prices[i]["type"], "array") << c.name << " " << prices[i].dump();
      const DaxQuote& q = quotes[i];
      // Must be the same rule that chose the formula's call or put, or blackVol would invert the
      // price of the other option.
      const bool call = q.strike >= spot * std::exp((q.rate - q.dividend) * q.maturity);
      const double vol = blackVol(q, spot, prices[i]["values"][0][0].get<double>(), call);
      sum += (vol - q.vol) * (vol - q.vol);
    }
    // Both sides are root mean square vol errors over the same 104 quotes, so they agree only if
    // X_BrantelPrice reads the linked rows as the fit meant them.
    EXPECT_NEAR(std::sqrt(sum / 104), rmse, 1e-7) << c.name;
  }
}

TEST(CalibrateEndToEnd, ModelArgumentsGiveTheirTexts) {
  // Ten quotes are enough for the eight numbers of Bates, so the case of the negative
  // jump_intensity cannot fail on the count of quotes instead.
  const std::string ten =
      "{1,80,0.3;1,90,0.27;1,100,0.25;1,110,0.24;1,120,0.24;2,80,0.29;2,90,0.27;2,100,0.25;2,110,0.245;2,120,0.24}";
  const TextCase cases[] = {
      {"100," + five + ",,\"Cubic\"", "model must be \"Heston\", \"Piecewise\" or \"Bates\", got \"Cubic\""},
      {"100," + five + ",,\"Piecewise\"", "breaks: the model \"Piecewise\" needs its break times in years"},
      {"100," + five + ",,\"Piecewise\",{0.1,0.2;0.3,0.4}", "breaks must be one row or one column of times"},
      {"100," + five + ",,\"Piecewise\",0.5,\"kappa,vega\"", "piecewise: \"vega\" is not one of kappa, theta"},
      {"100," + five + ",,\"Piecewise\",2", "breaks: break time 1 is 2; break times must increase, above 0 and "
                                            "below the last maturity (1)"},
      {"100," + five + ",,\"Heston\",0.5", "breaks are for the model \"Piecewise\" only"},
      {"100," + five + ",,\"Bates\",,\"kappa\"", "piecewise is for the model \"Piecewise\" only"},
      {"100," + five + ",{1;0.1;0.5;-0.5;0.1},\"Bates\"",
       "start needs 8 numbers {kappa; theta; sigma; rho; v0; jump_intensity; jump_mean; jump_vol} in a column, got 5"},
      {"100," + ten + ",{1;0.1;0.5;-0.5;0.1;-1;0;0.1},\"Bates\"",
       "start: jump_intensity must be a positive number, got -1"},
      {"100," + five + ",,\"Bates\"", "quotes: the model has 8 numbers to fit and there are only 5 quotes"},
  };
  for (const TextCase& c : cases) {
    const json r = onlyResult({}, "=X_BrantelCalibrate(" + c.arguments + ")");
    EXPECT_EQ(r["type"], "text") << c.arguments << ": " << r.dump();
    EXPECT_NE(r.value("value", "").find(c.text), std::string::npos) << c.arguments << ": " << r.dump();
  }
}

// A flat surface of 500 % ran κ to 1e13 and σ to 0: now row 12 names the
// bounds held, 3 (2κθ/σ² ≤ 100) and 6 (θ ≤ 25), and κ is below its cap.
TEST(CalibrateEndToEnd, AFlatSurfaceNamesTheBoundsItIsHeldAt) {
  // A vol of 5 is the largest the quotes may hold, as only those above 5 are refused as
  // percentages. Its variance is 5² = 25, which is just where θ is capped.
  const json r = onlyResult({}, "=X_BrantelCalibrate(100,{0.5,80,5;0.5,100,5;0.5,120,5;1,80,5;1,100,5;1,120,5;2,80,"
                                "5;2,100,5;2,120,5})");
  ASSERT_EQ(r["type"], "array") << r.dump();
  std::vector<double> v;
  for (const json& row : r["values"]) v.push_back(row[0].get<double>());
  ASSERT_EQ(v.size(), 12u);
  EXPECT_LE(v[0], 20.0);
  // Held at its bounds the model cannot become the flat one, so some error must remain.
  EXPECT_GT(v[5], 0.0);
  EXPECT_NEAR(v[9], 100.0, 1e-6);
  // The bounds' digits are joined as in row 11: 3 and 6 read 36.
  EXPECT_EQ(v[11], 36);
}

// The abort query answers TRUE from the start: the fit stops before its first iteration.
TEST(CalibrateEndToEnd, TheAbortQueryStopsTheFit) {
  // The whole text is compared here. A fit that ran on would return an array, which has `values`
  // but no `value`, and the default "" would fail the check.
  const json r = onlyResult({"--name", daxName, "--abort-after", "0"}, "=X_BrantelCalibrate(4468.17,quotes)");
  EXPECT_EQ(r.value("value", ""), "Err: the calibration was interrupted") << r.dump();
}

}  // namespace

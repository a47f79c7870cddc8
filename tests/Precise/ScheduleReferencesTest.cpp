// Curves, cash dividends, barriers watched at dates and Bermudans at the
// default accuracy against independent references (tests/data/
// schedule-references.csv, made by scripts/references/: an exact recursion of
// the Black-Scholes transition density, a Heston Monte Carlo, QuantLib's FD
// ladders extrapolated): the price must lie within its error estimate and the
// reference's uncertainty of the reference, and the estimate within the
// accuracy asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "products/MarketSchedule.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

namespace Tarvik {
namespace {

// One line of the CSV, a quoted field allowed.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  out.push_back(field);
  return out;
}

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, by)) {
    if (!part.empty()) {
      parts.push_back(part);
    }
  }
  return parts;
}

// "t:z;t:z" as pillars.
std::vector<std::pair<double, double>> pairsOf(const std::string& text) {
  std::vector<std::pair<double, double>> out;
  for (const std::string& p : split(text, ';')) {
    const std::size_t colon = p.find(':');
    out.emplace_back(std::stod(p.substr(0, colon)), std::stod(p.substr(colon + 1)));
  }
  return out;
}

MatrixPtr column(const std::vector<double>& values) {
  MatrixPtr m = makeMatrix(values.size(), 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    (*m)(i, 0) = values[i];
  }
  return m;
}

// The curves argument for a rate curve and a dividend curve whose pillars may
// differ: on the union of the pillars each curve's own zero rate there.
MatrixPtr curvesTable(const std::string& rate, const std::string& dividend) {
  const auto r = pairsOf(rate);
  const auto q = pairsOf(dividend);
  auto curveOf = [](const std::vector<std::pair<double, double>>& p) {
    std::vector<double> t, z;
    for (const auto& [time, zero] : p) {
      t.push_back(time);
      z.push_back(zero);
    }
    return ZeroCurve(t, z);
  };
  const ZeroCurve rc = curveOf(r);
  const ZeroCurve qc = curveOf(q);
  std::vector<double> times;
  for (const auto& p : r) times.push_back(p.first);
  for (const auto& p : q) times.push_back(p.first);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  MatrixPtr m = makeMatrix(times.size(), q.empty() ? 2 : 3);
  for (std::size_t i = 0; i < times.size(); ++i) {
    (*m)(i, 0) = times[i];
    (*m)(i, 1) = rc.integral(times[i]) / times[i];
    if (!q.empty()) {
      (*m)(i, 2) = qc.integral(times[i]) / times[i];
    }
  }
  return m;
}

// Every row of a reference file at the default accuracy; a file with the
// columns jump_intensity, jump_mean and jump_vol prices under those jumps.
void eachRowAtTheDefaultAccuracy(const std::string& fileName) {
  std::ifstream file(std::string(BRANTEL_TEST_DATA "/") + fileName);
  ASSERT_TRUE(file) << BRANTEL_TEST_DATA << "/" << fileName;
  std::string line;
  std::getline(file, line);
  const std::vector<std::string> header = fields(line);
  int rows = 0;
  while (std::getline(file, line)) {
    if (line.empty()) {
      continue;
    }
    const std::vector<std::string> f = fields(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < header.size() && i < f.size(); ++i) {
      row[header[i]] = f[i];
    }
    auto number = [&](const char* name) { return row[name].empty() ? 0.0 : std::stod(row[name]); };
    const MatrixPtr model = modelRange({number("spot"), number("rate"), number("dividend"), number("maturity"),
                                        number("kappa"), number("theta"), number("sigma"), number("rho"),
                                        number("v0")});
    ScheduleTables schedule;
    if (!row["monitoring"].empty()) {
      const std::vector<std::string> times = split(row["monitoring"], ';');
      std::vector<double> t;
      for (const std::string& x : times) t.push_back(std::stod(x));
      schedule.dates = column(t);
    }
    if (!row["exercise"].empty()) {
      std::vector<double> t;
      for (const std::string& x : split(row["exercise"], ';')) t.push_back(std::stod(x));
      schedule.dates = column(t);
    }
    if (!row["cash_dividends"].empty()) {
      const auto d = pairsOf(row["cash_dividends"]);
      schedule.dividends = makeMatrix(d.size(), 2);
      for (std::size_t i = 0; i < d.size(); ++i) {
        (*schedule.dividends)(i, 0) = d[i].first;
        (*schedule.dividends)(i, 1) = d[i].second;
      }
    }
    if (!row["rate_curve"].empty()) {
      schedule.curves = curvesTable(row["rate_curve"], row["dividend_curve"]);
    }
    ModelTables extensions;
    if (!row["jump_intensity"].empty()) {
      extensions.jumps = column({number("jump_intensity"), number("jump_mean"), number("jump_vol")});
    }
    const double reference = number("reference");
    const double uncertainty = number("uncertainty");
    const PriceAndGreeks r =
        priceWithGreeksRequest(row["product"].c_str(), model, nullptr, static_cast<std::int32_t>(number("call_put")),
                               number("strike"), number("lower"), number("upper"), number("rebate"), StopQuery{}, {},
                               schedule, extensions);
    std::printf("%-30s price %.7f +- %.1e reference %.7f +- %.1e error %+.2e\n", row["id"].c_str(), r.price, r.error,
                reference, uncertainty, r.price - reference);
    EXPECT_NEAR(r.price, reference, r.error + uncertainty) << row["id"];
    EXPECT_LE(r.error, 1e-5 * number("spot")) << row["id"];
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST(ScheduleReferences, EachRowAtTheDefaultAccuracy) { eachRowAtTheDefaultAccuracy("schedule-references.csv"); }

// Bates's jumps: Americans against QuantLib's FD Bates premium over its own
// European added to its Bates engine's European, barriers against a Monte
// Carlo with the jumps (tests/data/bates-references.csv).
TEST(BatesReferences, EachRowAtTheDefaultAccuracy) { eachRowAtTheDefaultAccuracy("bates-references.csv"); }

}  // namespace
}  // namespace Tarvik

#include "TrustCases.h"

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

// {label, S, r, q, T, κ, θ, σ, ρ, v0}; the maturity is set per row.
const HestonSet dax{"DAX fit", 4468.17, 0.038608379888268082, 0, 0, 15.662715431858652,
                    0.07459125644988207, 3.361922859112064, -0.511491008162624, 0.19566125770202294};
const HestonSet indexFit{"index fit σ 0.39", 100, 0.02, 0.015, 0, 1.6, 0.05, 0.39, -0.75, 0.035};
const HestonSet steepSkew{"steep skew σ 2, ρ −0.9", 100, 0.03, 0, 0, 3, 0.09, 2.0, -0.9, 0.06};
const HestonSet slowFeller{"slow, 2κθ/σ² 0.05", 100, 0.02, 0, 0, 0.3, 0.12, 1.2, -0.6, 0.08};
const HestonSet sigma4{"σ 4, κ 20", 100, 0.03, 0.01, 0, 20, 0.08, 4.0, -0.7, 0.08};
const HestonSet kappa20{"κ 20, σ 0.5", 100, 0.03, 0, 0, 20, 0.04, 0.5, -0.5, 0.1};
const HestonSet sweepLong{"5-year σ 1, ρ −0.8", 100, 0.03, 0, 5, 1.5, 0.06, 1.0, -0.8, 0.06};
// v0 = θ and no vol of variance: Black-Scholes with volatility 0.2.
const HestonSet blackScholes{"Black-Scholes limit", 100, 0.05, 0.02, 1, 1, 0.04, 0.0, 0.0, 0.04};
const HestonSet fiveYear{"5-year American model", 80, 0.05, 0.02, 5, 1, 0.04, 0.4, -0.6, 0.03};
const HestonSet moneyPut{"in-the-money put model", 80, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};
const HestonSet plain{"ordinary model", 100, 0.05, 0, 1, 2, 0.04, 0.3, -0.7, 0.04};

// The DAX maturities of data/dax-2002, in days of 365.
constexpr int daxDays[] = {14, 42, 77, 168, 259, 343, 525, 700};

HestonSet at(HestonSet m, double maturity) {
  m.maturity = maturity;
  return m;
}

std::string num(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", x);
  return b;
}

struct Builder {
  std::vector<TrustCase> rows;

  TrustCase& add(const std::string& id, const std::string& regime, const char* product, const HestonSet& m,
                 int callPut, double strike, TrustSource source, double lower = 0, double upper = 0,
                 double rebate = 0) {
    rows.push_back({id, regime, product, m, callPut, strike, lower, upper, rebate, 0.0, source});
    return rows.back();
  }
  // An out-of-the-money vanilla: a put below the forward's side of spot, a call at and above.
  void vanilla(const std::string& tag, const std::string& regime, const HestonSet& m, double moneyness,
               double accuracy = 0) {
    const int callPut = moneyness < 1.0 ? 0 : 1;
    TrustCase& c = add(tag + "-v-" + num(m.maturity) + "-" + num(moneyness), regime, "Vanilla", m, callPut,
                       moneyness * m.spot, TrustSource::formula);
    c.accuracy = accuracy;
    if (accuracy > 0) {
      c.id += "-a";
    }
  }
};

}  // namespace

std::vector<TrustCase> trustCases() {
  Builder b;
  using S = TrustSource;

  // Vanillas through the scheme, references from the formula.
  for (int days : {14, 42, 168, 343, 525, 700}) {
    for (double k : {0.8, 0.9, 1.0, 1.1, 1.25}) {
      b.vanilla("dax", "DAX fit", at(dax, days / 365.0), k);
    }
  }
  b.vanilla("dax", "DAX fit", at(dax, 525 / 365.0), 5000 / 4468.17);  // the call K 5000
  for (auto [t, k] : {std::pair{7 / 365.0, 1.0}, {30 / 365.0, 0.9}, {30 / 365.0, 1.05},
                      {0.25, 0.8}, {0.25, 0.99}, {0.25, 1.15}, {1.0, 0.8}, {1.0, 1.0}, {1.0, 1.25}, {3.0, 1.0},
                      {10.0, 0.8}, {10.0, 1.25}}) {
    b.vanilla("index", "index fit σ 0.39", at(indexFit, t), k);
  }
  for (auto [t, k] : {std::pair{7 / 365.0, 0.95}, {7 / 365.0, 1.0}, {14 / 365.0, 0.9}, {30 / 365.0, 0.8},
                      {30 / 365.0, 1.0}, {0.25, 0.8}, {0.25, 1.1}, {0.5, 0.9}, {0.5, 1.25}}) {
    b.vanilla("skew", "steep skew σ 2, ρ −0.9", at(steepSkew, t), k);
  }
  for (auto [t, k] : {std::pair{30 / 365.0, 1.0}, {0.5, 0.8}, {1.0, 0.8}, {1.0, 1.0}, {1.0, 1.25},
                      {5.0, 1.0}, {10.0, 0.8}, {10.0, 1.25}}) {
    b.vanilla("slow", "slow Feller-violating κ 0.3, σ 1.2", at(slowFeller, t), k);
  }
  for (auto [t, k] : {std::pair{7 / 365.0, 1.0}, {0.25, 1.0}, {1.0, 0.8}, {1.0, 1.25}}) {
    b.vanilla("s4", "extremes: σ 4, κ 20", at(sigma4, t), k);
  }
  b.vanilla("k20", "extremes: σ 4, κ 20", at(kappa20, 0.5), 1.0);
  b.add("sweep-v-5-1", "5-year σ 1, ρ −0.8 call", "Vanilla", sweepLong, 1, 100, S::formula);
  // A few at a hundred times the default accuracy.
  b.vanilla("dax", "DAX fit", at(dax, 525 / 365.0), 5000 / 4468.17, 1e-4 * dax.spot);
  b.vanilla("index", "index fit σ 0.39", at(indexFit, 10.0), 0.8, 1e-2);
  b.vanilla("slow", "slow Feller-violating κ 0.3, σ 1.2", at(slowFeller, 5.0), 1.0, 1e-2);

  // Black-Scholes-limit Americans, references from binomial trees.
  const std::string bsRegime = "Black-Scholes-limit Americans";
  for (double k : {90.0, 100.0, 110.0}) {
    b.add("bs-am-put-1-" + num(k), bsRegime, "American", blackScholes, 0, k, S::tree);
  }
  b.add("bs-am-put-5-100", bsRegime, "American", at(blackScholes, 5), 0, 100, S::tree);
  HestonSet highDividend = blackScholes;
  highDividend.dividend = 0.05;
  b.add("bs-am-call-q05-100", bsRegime, "American", highDividend, 1, 100, S::tree);
  b.add("bs-am-put-0.25-100", bsRegime, "American", at(blackScholes, 0.25), 0, 100, S::tree);

  // Heston Americans, references from QuantLib's FD premium over its European.
  const std::string amRegime = "Heston Americans";
  for (double k : {60.0, 65.0, 70.0, 75.0, 80.0, 85.0, 90.0, 95.0, 100.0}) {
    b.add("am5-put-" + num(k), "5-year American puts", "American", fiveYear, 0, k, S::fdAmerican);
  }
  b.add("am5-put-90", "5-year American puts", "American", fiveYear, 0, 90, S::fdAmerican).accuracy = 0.01;
  b.rows.back().id += "-a";
  for (double k : {70.0, 80.0, 90.0}) {
    b.add("itm-am-put-" + num(k), amRegime, "American", moneyPut, 0, k, S::fdAmerican);
  }
  // No dividend: the American call is the European, priced by the formula.
  b.add("itm-am-call-80", amRegime, "American", moneyPut, 1, 80, S::formula);
  for (auto [days, k] : {std::pair{77, 1.0}, {343, 0.9}, {343, 1.1}, {700, 1.0}}) {
    b.add("dax-am-put-" + num(days) + "-" + num(k), amRegime, "American", at(dax, days / 365.0), 0, k * dax.spot,
          S::fdAmerican);
  }
  b.add("index-am-put-1-100", amRegime, "American", at(indexFit, 1), 0, 100, S::fdAmerican);
  b.add("index-am-put-3-110", amRegime, "American", at(indexFit, 3), 0, 110, S::fdAmerican);
  b.add("index-am-put-10-100", amRegime, "American", at(indexFit, 10), 0, 100, S::fdAmerican);
  b.add("skew-am-put-0.25-100", amRegime, "American", at(steepSkew, 0.25), 0, 100, S::fdAmerican);
  b.add("skew-am-put-0.0822-105", amRegime, "American", at(steepSkew, 30 / 365.0), 0, 105, S::fdAmerican);
  b.add("slow-am-put-1-100", amRegime, "American", at(slowFeller, 1), 0, 100, S::fdAmerican);
  b.add("slow-am-put-5-100", amRegime, "American", at(slowFeller, 5), 0, 100, S::fdAmerican);

  // Barriers in the Black-Scholes limit: closed forms.
  const std::string bsBarriers = "Black-Scholes-limit barriers";
  b.add("bs-uo-call", bsBarriers, "Barrier", blackScholes, 1, 100, S::bsBarrier, 0, 120);
  b.add("bs-do-put", bsBarriers, "Barrier", blackScholes, 0, 100, S::bsBarrier, 80, 0);
  b.add("bs-dko-call", bsBarriers, "Barrier", blackScholes, 1, 100, S::bsBarrier, 80, 120);
  b.add("bs-dnt", bsBarriers, "DNT", blackScholes, 1, 100, S::bsBarrier, 80, 120);
  b.add("bs-touch-up", bsBarriers, "Touch", blackScholes, 1, 100, S::bsBarrier, 0, 110);
  b.add("bs-ki-down-put", bsBarriers, "KnockIn", blackScholes, 0, 100, S::bsBarrier, 90, 0);

  // Heston barriers: our Monte Carlo, QuantLib's FD ladder where Feller holds.
  const std::string hb = "Heston barriers, Feller holds";
  b.add("plain-uo-call", hb, "Barrier", plain, 1, 100, S::monteCarlo, 0, 120);
  b.add("plain-do-put", hb, "Barrier", plain, 0, 100, S::monteCarlo, 80, 0);
  b.add("plain-do-call", hb, "Barrier", plain, 1, 100, S::monteCarlo, 90, 0);
  b.add("plain-uo-put", hb, "Barrier", plain, 0, 100, S::monteCarlo, 0, 110);
  b.add("plain-dko-call", hb, "Barrier", plain, 1, 100, S::monteCarlo, 80, 120);
  b.add("plain-dko-put-rebate", hb, "Barrier", plain, 0, 100, S::monteCarlo, 85, 115, 1);
  b.add("plain-dnt", hb, "DNT", plain, 1, 100, S::monteCarlo, 80, 120);
  b.add("plain-touch-up", hb, "Touch", plain, 1, 100, S::monteCarlo, 0, 110);
  b.add("plain-touch-down", hb, "Touch", plain, 1, 100, S::monteCarlo, 90, 0);
  b.add("plain-ki-down-put", hb, "KnockIn", plain, 0, 100, S::monteCarlo, 90, 0);
  // The knock-outs whose FD ladder is not sharp enough for the default accuracy, at 1e-2 too.
  std::vector<TrustCase> coarser;
  for (const TrustCase& c : b.rows) {
    if (c.id == "plain-uo-call" || c.id == "plain-do-put" || c.id == "plain-dko-call" || c.id == "plain-ki-down-put") {
      coarser.push_back(c);
      coarser.back().id += "-a";
      coarser.back().accuracy = 1e-2;
    }
  }
  b.rows.insert(b.rows.end(), coarser.begin(), coarser.end());
  b.add("index-uo-call-1", hb, "Barrier", at(indexFit, 1), 1, 100, S::monteCarlo, 0, 125);
  b.add("index-do-put-0.5", hb, "Barrier", at(indexFit, 0.5), 0, 100, S::monteCarlo, 85, 0);
  b.add("index-dnt-0.25", hb, "DNT", at(indexFit, 0.25), 1, 100, S::monteCarlo, 90, 110);
  b.add("index-touch-down-1", hb, "Touch", at(indexFit, 1), 1, 100, S::monteCarlo, 80, 0);

  const std::string hv = "Heston barriers, Feller violated";
  const double s = dax.spot;
  b.add("dax-do-put-168", hv, "Barrier", at(dax, 168 / 365.0), 0, s, S::monteCarlo, 0.8 * s, 0).accuracy = 1e-4 * s;
  b.add("dax-uo-call-343", hv, "Barrier", at(dax, 343 / 365.0), 1, s, S::monteCarlo, 0, 1.2 * s).accuracy = 1e-4 * s;
  b.add("dax-dnt-77", hv, "DNT", at(dax, 77 / 365.0), 1, s, S::monteCarlo, 0.9 * s, 1.1 * s);
  b.add("dax-touch-up-343", hv, "Touch", at(dax, 343 / 365.0), 1, s, S::monteCarlo, 0, 1.15 * s);
  b.add("skew-do-put-0.0822", hv, "Barrier", at(steepSkew, 30 / 365.0), 0, 100, S::monteCarlo, 90, 0).accuracy = 1e-2;
  b.add("skew-dnt-0.0822", hv, "DNT", at(steepSkew, 30 / 365.0), 1, 100, S::monteCarlo, 90, 110);
  b.add("skew-uo-call-0.25", hv, "Barrier", at(steepSkew, 0.25), 1, 100, S::monteCarlo, 0, 115).accuracy = 1e-2;
  b.add("slow-do-call-1", hv, "Barrier", at(slowFeller, 1), 1, 100, S::monteCarlo, 85, 0).accuracy = 1e-2;
  b.add("slow-dnt-0.5", hv, "DNT", at(slowFeller, 0.5), 1, 100, S::monteCarlo, 85, 120);
  b.add("slow-touch-up-1", hv, "Touch", at(slowFeller, 1), 1, 100, S::monteCarlo, 0, 130);
  return b.rows;
}

double askedAccuracy(const TrustCase& c) { return c.accuracy > 0 ? c.accuracy : 1e-5 * c.model.spot; }

const char* sourceName(TrustSource s) {
  switch (s) {
    case TrustSource::formula:
      return "formula";
    case TrustSource::tree:
      return "LR tree";
    case TrustSource::fdAmerican:
      return "QuantLib FD premium";
    case TrustSource::monteCarlo:
      return "Monte Carlo";
    case TrustSource::bsBarrier:
      return "closed form";
  }
  return "";
}

std::string contractText(const TrustCase& c) {
  const HestonSet& m = c.model;
  std::string t = c.product;
  if (c.product == "Vanilla" || c.product == "American" || c.product == "Barrier" || c.product == "KnockIn") {
    t += c.callPut == 1 ? " call" : " put";
    t += " K " + num(c.strike);
  }
  if (c.lower > 0) {
    t += " L " + num(c.lower);
  }
  if (c.upper > 0) {
    t += " U " + num(c.upper);
  }
  if (c.rebate != 0) {
    t += " R " + num(c.rebate);
  }
  const double days = m.maturity * 365.0;
  if (m.maturity < 1.0 && std::fabs(days - std::round(days)) < 1e-6) {
    t += ", " + num(std::round(days)) + " d";
  } else {
    t += ", T " + num(m.maturity);
  }
  return t;
}

}  // namespace bench

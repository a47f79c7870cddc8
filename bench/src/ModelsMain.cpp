// X_BrantelPrice on the extended models side by side with QuantLib in one run
// on one thread: Bates's Europeans and the piecewise-constant model's by the
// formula against QuantLib's semi-analytic engines at 1e-10, a Bates American
// put on the ladder against FdBatesVanillaEngine, and a down-and-out call
// under Bates (ours alone). Writes models.md into the output directory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <optional>
#include <ql/version.hpp>
#include <string>
#include <utility>
#include <vector>

#include "BenchOptions.h"
#include "ModelsQuantLib.h"
#include "ModelsReference.h"
#include "ModelsTiming.h"
#include "PriceCases.h"
#include "RunText.h"
#include "Timing.h"
#include "VecMat/Matrix.h"
#include "request/PriceWithGreeksRequest.h"
#include "request/RequestRanges.h"

using namespace bench;

namespace {

// The shared options plus those that only this bench reads. The handler that main passes to
// readOptions fills these fields, and the rest of the code reads them as constants.
struct Options : BenchOptions {
  std::string revision;  // the checkout's commit, as the script passes it
  std::string references = "tests/data/bates-references.csv";
  // QuantLib's coarsest American grid (tGrid, xGrid, vGrid) and its rungs.
  int peerT = 50, peerX = 100, peerV = 25, peerRungs = 6;
};

// T 1 is 360 days in Actual/360 for QuantLib.
const HestonSet desk{"desk", 100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04};
// In the order intensity, mean, volatility, which batesCell copies into the jump table and
// variantRow hands on to QuantLib. A new set must keep this order, since all three are plain
// doubles and a swap would still compile.
const JumpSet jumps{0.5, -0.2, 0.3};
// Three pieces but only two breaks: 0.01 and 0.5 end the first two, and the third has no end here.
// The four parameter lists run parallel, one entry a piece, in the order kappa, theta, sigma, rho.
const PiecewiseSet published{100, 0, 0, 0.1, 396, {0.01, 0.5}, {1, 0.3, 4}, {0.16, 0.06, 0.36}, {0.01, 0.2, 0.6},
                             {0.5, -0.75, -0.25}};

// Builds a matrix from nested rows. The first row sets the column count, so there must be at least
// one row and the others should have its length. {{a}, {b}, {c}} gives a 3x1 column, {{accuracy}}
// a single cell.
Tarvik::MatrixPtr table(const std::vector<std::vector<double>>& rows) {
  const Tarvik::MatrixPtr m = Tarvik::makeMatrix(rows.size(), rows.front().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      (*m)(i, j) = rows[i][j];
    }
  }
  return m;
}

// One X_BrantelPrice cell: the product, its terms, the nine model rows, the
// jump rows and the pieces' range.
struct Cell {
  // Passed on unchanged to priceWithGreeksRequest; the sections use "Vanilla", "American" and
  // "Barrier".
  const char* product = "Vanilla";
  bool isPut = false;
  // The two levels are passed with every request. Only barrierSection sets one, lower; the other
  // cells leave both at 0.
  double strike = 100, lower = 0, upper = 0;
  std::string method;  // empty: the cell's default
  Tarvik::ModelNumbers model;
  // batesCell fills the jumps and piecewiseCell the pieces, and each leaves the other table as it
  // was built. That difference tells the two models apart in the request.
  Tarvik::ModelTables tables;
};

// The defaults give the model that the report's introduction describes; variantRow passes its own
// sets. The nine numbers are assigned by position, so their order here must stay that of
// Tarvik::ModelNumbers.
Cell batesCell(const char* product, bool isPut, double strike, const HestonSet& m = desk, const JumpSet& j = jumps) {
  Cell c;
  c.product = product;
  c.isPut = isPut;
  c.strike = strike;
  c.model = {m.spot, m.rate, m.dividend, m.maturity, m.kappa, m.theta, m.sigma, m.rho, m.v0};
  c.tables.jumps = table({{j.intensity}, {j.mean}, {j.vol}});
  return c;
}

// The model's rows 5 to 8 are checked and then replaced by the first piece's.
Cell piecewiseCell(bool isPut, double strike) {
  const PiecewiseSet& p = published;
  Cell c;
  c.isPut = isPut;
  c.strike = strike;
  // 396 / 365.0 is about 1.0849 years, the Actual/365 Fixed time that QuantLib's side of the
  // comparison uses. A different divisor would price another maturity and show up as a pricing
  // error.
  c.model = {p.spot, p.rate, p.dividend, p.days / 365.0, p.kappa[0], p.theta[0], p.sigma[0], p.rho[0], p.v0};
  std::vector<std::vector<double>> rows;
  for (std::size_t i = 0; i < p.kappa.size(); ++i) {
    // Each row is the piece's end, then its kappa, theta, sigma and rho. The last piece has no
    // break, so it ends at 2.0, beyond the maturity of about 1.085. The rows become (0.01, 1,
    // 0.16, 0.01, 0.5), (0.5, 0.3, 0.06, 0.2, -0.75) and (2, 4, 0.36, 0.6, -0.25).
    rows.push_back({i < p.breaks.size() ? p.breaks[i] : 2.0, p.kappa[i], p.theta[i], p.sigma[i], p.rho[i]});
  }
  c.tables.pieces = table(rows);
  return c;
}

// An empty failure means that the other fields can be used. After a failure seconds and runs are
// still 0, so readers test failure before they divide by the time or print the price.
struct OurRun {
  Tarvik::PriceAndGreeks result;
  double seconds = 0;
  int runs = 0;
  std::string failure;
};

// The cell through the request at the accuracy; batch timing for the
// formula's microseconds, the median of whole runs for the scheme.
OurRun ours(const Cell& c, double accuracy, double budget, int maxRuns, bool batch) {
  const Tarvik::MatrixPtr model = Tarvik::modelRange(c.model);
  const Tarvik::MatrixPtr goal = table({{accuracy}});
  // The request takes a query that can ask it to stop; this one always answers no, so a timed run
  // is never cut short.
  const Tarvik::StopQuery neverStop = [] { return false; };
  OurRun run;
  // Each repetition overwrites run.result, so the price reported is that of the last call, while
  // the time is the median over the calls. The option flag is 0 for a put and 1 for a call.
  auto once = [&] {
    run.result = Tarvik::priceWithGreeksRequest(c.product, model, goal, c.isPut ? 0 : 1, c.strike, c.lower, c.upper,
                                                0, neverStop, c.method, {}, c.tables);
  };
  try {
    if (batch) {
      // The batch route is for prices too quick to time one by one. It takes no limit on runs, so
      // maxRuns matters only to the other branch, where callers pass a budget of 0.0 and one run
      // for a price whose timing is not the point.
      const BatchTimed t = batchTimed(once, budget);
      run.seconds = t.seconds;
      run.runs = t.calls;
    } else {
      const Timed t = medianTime(once, budget, maxRuns);
      run.seconds = t.seconds;
      run.runs = t.runs;
    }
  } catch (const std::exception& e) {
    // The exception becomes text, so that a case the library refuses turns into a table row and
    // the remaining cases still run. The time and count are assigned only after the timing
    // returns, so they keep their zeros here.
    run.failure = e.what();
  }
  return run;
}

// Takes seconds and picks the unit by size: 0.00025 prints as 250 µs, 0.25 as 250 ms and 2.5 as
// 2.5 s.
std::string seconds(double s) {
  return s < 1e-3 ? fixed("%.3g µs", s * 1e6) : s < 1 ? fixed("%.3g ms", s * 1e3) : fixed("%.3g s", s);
}

// The order is variance, log-spot, time steps, the reverse of gridText's (t, x, v). The report
// explains both, so a change here must also be made in main's introduction.
std::string ourGrid(const Tarvik::PriceAndGreeks& r) {
  return std::to_string(r.grid.varianceIntervals) + "x" + std::to_string(r.grid.logSpotIntervals) + "x" +
         std::to_string(r.grid.timeSteps);
}

std::string gridText(const PeerGrid& g) {
  return "(" + std::to_string(g.t) + ", " + std::to_string(g.x) + ", " + std::to_string(g.v) + ")";
}

// A plain, case-sensitive substring test. Sections call it before they price, so a case filtered
// out costs no time.
bool selected(const Options& o, const std::string& label) {
  return o.filter.empty() || label.find(o.filter) != std::string::npos;
}

// ---- 1. Europeans by the formula at 1e-10 ----

constexpr double formulaAccuracy = 1e-10;
// The first field chooses the rule: true is Gauss-Lobatto, which works to the tolerance, and false
// is Gauss-Laguerre, which works to the order, as formulaRow builds it. This setting is the
// yardstick for errors.
const Quadrature tightLobatto{true, 1e-13, 144};
// The tolerance equals formulaAccuracy. If one is changed the other must follow, or the ratio
// would compare two different accuracies.
const Quadrature matchingLobatto{true, 1e-10, 144};

// Gauss-Laguerre has no error control: the cheapest order within the accuracy
// of the reference on the case itself is QuantLib's at matching accuracy.
const int laguerreOrders[] = {16, 32, 64, 144};

// laguerre runs parallel to laguerreOrders: entry k was priced at order k of that array, and both
// cheapestMatching and formulaRowText look the order up by the same index.
struct FormulaRow {
  std::string model;
  double strike = 0;
  bool isPut = false;
  PeerValue reference, lobatto;
  std::vector<PeerValue> laguerre;  // one a Laguerre order
  OurRun ours;
};

// QuantLib's cheapest setting whose price is within the accuracy of its own
// tightest (the Lobatto at 1e-10 when none is), and its name.
std::pair<PeerValue, std::string> cheapestMatching(const FormulaRow& r) {
  // Starts from the Lobatto price even when that misses the accuracy, so there is always something
  // to return.
  std::pair<PeerValue, std::string> best{r.lobatto, "Lobatto 1e-10"};
  const bool lobattoWithin = std::fabs(r.lobatto.price - r.reference.price) <= formulaAccuracy;
  bool found = lobattoWithin;
  for (std::size_t k = 0; k < r.laguerre.size(); ++k) {
    const PeerValue& v = r.laguerre[k];
    // While nothing has qualified, the first Laguerre order within the accuracy wins whatever its
    // time; after that only a faster one replaces it. If Lobatto is off by 3e-10 in 60 µs and
    // order 64 by 5e-11 in 90 µs, order 64 is taken, and order 144 would then have to beat 90 µs.
    if (std::fabs(v.price - r.reference.price) <= formulaAccuracy && (!found || v.seconds < best.first.seconds)) {
      best = {v, "Laguerre " + std::to_string(laguerreOrders[k])};
      found = true;
    }
  }
  return best;
}

std::string formulaRowText(const FormulaRow& r) {
  const std::string head = "| " + r.model + " | " + (r.isPut ? "put " : "call ") + fixed("%g", r.strike) + " | " +
                           fixed("%.12f", r.reference.price) + " | ";
  // Returns before the ratios below, which would divide by a time of 0 after a failure.
  if (!r.ours.failure.empty()) {
    return head + "failed: " + r.ours.failure + " | – | – | – | – | – | – | – | – | – |\n";
  }
  const double p = r.ours.result.price;
  std::string laguerre;
  for (std::size_t k = 0; k < r.laguerre.size(); ++k) {
    laguerre += (k == 0 ? "" : "; ") + std::to_string(laguerreOrders[k]) + ": " +
                fixed("%+.0e", r.laguerre[k].price - r.reference.price) + ", " + seconds(r.laguerre[k].seconds);
  }
  const auto [cheapest, name] = cheapestMatching(r);
  // This ratio judges the goal, and the one against Lobatto at 1e-10 is printed only for
  // information. With the cheapest setting at 60 µs and ours at 5 µs it is 12, which meets the
  // goal if our price is also within 1e-10 of the reference.
  const double ratio = cheapest.seconds / r.ours.seconds;
  return head + fixed("%.12f", p) + " (" + fixed("%.1e", r.ours.result.error) + ") | " +
         fixed("%+.1e", p - r.lobatto.price) + " | " + fixed("%+.1e", p - r.reference.price) + " | " +
         fixed("%+.1e", r.lobatto.price - r.reference.price) + ", " + seconds(r.lobatto.seconds) + " | " + laguerre +
         " | " + seconds(r.ours.seconds) + " | " + fixed("%.1f", r.lobatto.seconds / r.ours.seconds) + " | " + name +
         ": " + fixed("%.1f", ratio) + " | " +
         (ratio >= 10 && std::fabs(p - r.reference.price) <= formulaAccuracy ? "met" : "not met") + " |\n";
}

// Both models' calls at three strikes: QuantLib's settings and ours, timed.
FormulaRow formulaRow(const std::string& model, double strike, const Cell& cell,
                      const std::function<PeerValue(const Quadrature&, double)>& peer, const Options& o) {
  FormulaRow r;
  r.model = model;
  r.strike = strike;
  // The reference gets a budget of 0 because only its price is used. The settings that enter a
  // ratio get the full budget, as ours does below.
  r.reference = peer(tightLobatto, 0);
  r.lobatto = peer(matchingLobatto, o.budget);
  for (const int order : laguerreOrders) {
    r.laguerre.push_back(peer(Quadrature{false, 0, order}, o.budget));
  }
  r.ours = ours(cell, formulaAccuracy, o.budget, o.runs, true);
  std::fprintf(stderr, "%s K%g: QuantLib %.12f (1e-10 in %.3g s), ours %.12f in %.3g s %s\n", model.c_str(), strike,
               r.reference.price, r.lobatto.seconds, r.ours.result.price, r.ours.seconds, r.ours.failure.c_str());
  return r;
}

std::string formulaSection(const Options& o) {
  std::vector<FormulaRow> rows;
  // The label tested against the filter is not the text of the row: "piecewise call K100" selects
  // the row printed as "piecewise, 3 pieces". The lambdas capture the strike by reference, which
  // holds because formulaRow calls them before it returns.
  for (const double k : {80.0, 100.0, 120.0}) {
    if (selected(o, "Bates call K" + fixed("%g", k))) {
      rows.push_back(formulaRow(
          "Bates", k, batesCell("Vanilla", false, k),
          [&](const Quadrature& q, double budget) { return batesEuropean(desk, jumps, false, k, q, budget); }, o));
    }
  }
  for (const double k : {80.0, 100.0, 120.0}) {
    if (selected(o, "piecewise call K" + fixed("%g", k))) {
      rows.push_back(formulaRow(
          "piecewise, 3 pieces", k, piecewiseCell(false, k),
          [&](const Quadrature& q, double budget) { return piecewiseEuropean(published, false, k, q, budget); }, o));
    }
  }
  // Without rows the heading and the explanation are left out too, so a filtered report has no
  // empty table.
  if (rows.empty()) {
    return {};
  }
  std::string s =
      "\n## Europeans by the formula at 1e-10\n\n"
      "Bates: the model above with λ 0.5, ν −0.2, δ 0.3, T 1 (360 days in Actual/360), QuantLib's `BatesEngine`. "
      "Piecewise: QuantLib's published case, S 100, r = q = 0, v0 0.1, pieces ending at 0.01, 0.5 and 2.0 with κ "
      "(1, 0.3, 4), θ (0.16, 0.06, 0.36), σ (0.01, 0.2, 0.6), ρ (0.5, −0.75, −0.25), 396 days in Actual/365 Fixed "
      "(its K 100 call is published as 17.43851162589377), QuantLib's `AnalyticPTDHestonEngine`. QuantLib's "
      "engines integrate by adaptive Gauss-Lobatto at a relative tolerance (at most 10⁶ evaluations) or by "
      "Gauss-Laguerre of an order (144 is their default constructor's; 16, 32, 64 and 144 here). The reference is "
      "QuantLib's Gauss-Lobatto at 1e-13; "
      "QuantLib's Gauss-Lobatto at 1e-10 is its error-controlled setting at the accuracy asked; Gauss-Laguerre has "
      "no error control, so the ratio's QuantLib is its cheapest setting whose price lies within 1e-10 of its "
      "Gauss-Lobatto at 1e-13 on the case itself (the Gauss-Lobatto at 1e-10 when none does). Ours: "
      "`priceWithGreeksRequest` with the jump rows or the pieces' range, accuracy 1e-10, method omitted (the "
      "formula). Each time is the median per call over up to seven batches of at least 20 ms within " +
      fixed("%g", o.budget) +
      " s. Goal: ours at least 10 times faster than QuantLib at matching accuracy, and within 1e-10 of QuantLib's "
      "at 1e-13.\n\n"
      "| model | option | QuantLib Lobatto 1e-13 | ours at 1e-10 (estimate) | ours − QuantLib Lobatto 1e-10 | ours − "
      "QuantLib Lobatto 1e-13 | QuantLib Lobatto 1e-10: error, time | QuantLib Laguerre by order: error, time | our "
      "time | QuantLib Lobatto 1e-10 / ours | QuantLib's cheapest within 1e-10 / ours | goal "
      "|\n|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const FormulaRow& r : rows) {
    s += formulaRowText(r);
  }
  return s;
}

// ---- 2. The Bates American put on the ladder ----

// QuantLib's ladder: time steps doubling, space by √2.
std::vector<PeerGrid> ladderFrom(int t, int x, int v, int rungs) {
  std::vector<PeerGrid> grids;
  for (int k = 0; k < rungs; ++k) {
    // Each rung is scaled from the coarsest grid and not from the rung before, so rounding does
    // not build up. From (50, 100, 25) the ladder runs (100, 141, 35), (200, 200, 50), (400, 283,
    // 71) and so on.
    const double f = std::pow(std::sqrt(2.0), k);
    grids.push_back(peerGrid(t << k, static_cast<int>(std::lround(x * f)), static_cast<int>(std::lround(v * f))));
  }
  return grids;
}

// The European is optional in type only: premiumLimit and the report read it without a check, so a
// loop that builds a ladder must set it on each rung.
struct Rung {
  PeerGrid grid{0, 0, 0};
  PeerValue american;
  std::optional<PeerValue> european;  // on the same grid, for a premium reference of our own
};

// The last three values' limit at their observed order (each rung doubling
// the steps), or the last plus its last difference without a steady order.
double extrapolated(const std::vector<double>& v, std::string& note) {
  // At least three values are needed, or the indexes below wrap round. main raises --peer-rungs to
  // 3 for this reason, and the other ladders have exactly three rungs.
  const std::size_t n = v.size();
  const double d1 = v[n - 2] - v[n - 3], d2 = v[n - 1] - v[n - 2];
  const double ratio = d1 / d2;
  // A ratio below 1 means that the differences grow, and a negative one that they change sign.
  // Just above 1 the correction d2 / (ratio - 1) explodes: at 1.05 it is already 20 times the last
  // difference. Two equal differences of zero give NaN, which also fails this test and adds
  // nothing below.
  if (ratio > 1.05) {
    // The order counts in doublings of the time steps. Space is refined only by √2 a rung, so an
    // error of second order in space halves each time and shows here as order 1.
    note = "observed order " + fixed("%.2f", std::log2(ratio));
    // If each further difference shrinks by the same ratio, those still to come sum to d2 / (ratio
    // - 1). Values 10.00, 10.04 and 10.06 have differences 0.04 and 0.02, ratio 2, and so the
    // limit 10.08.
    return v[n - 1] + d2 / (ratio - 1);
  }
  note = "no steady order (ratio " + fixed("%.2f", ratio) + "), the last difference added";
  return v[n - 1] + d2;
}

// The cheapest rung from which QuantLib's ladder stays within the accuracy of
// the reference; the ladder's size when none does.
std::size_t chosenRung(const std::vector<Rung>& ladder, double reference, double accuracy) {
  std::size_t chosen = ladder.size();
  // Walks from the finest rung down and stops at the first miss, so a coarse grid that is close by
  // luck does not count. With errors 4e-3, 8e-4, 2e-3, 5e-4 and 1e-4 at accuracy 1e-3 the answer
  // is index 3, not 1. The decrement sits in the condition so that the unsigned index ends cleanly
  // at 0.
  for (std::size_t k = ladder.size(); k-- > 0 && std::fabs(ladder[k].american.price - reference) <= accuracy;) {
    chosen = k;
  }
  return chosen;
}

// FdmBatesSolver's jump integral and log-spot range for the reference.
constexpr int solverOrder = 64;
// Given as spots, not logarithms. The range is quoted in the report from these constants, so the
// text follows a change.
constexpr double solverLow = 5, solverHigh = 800;

std::string americanSection(const Options& o, std::string& summary) {
  const std::string label = "Bates American put K100";
  if (!selected(o, label)) {
    return {};
  }
  // Empty when the table yields no such row; the solver's limit then takes its place below. The
  // row's name also appears in the report's text.
  const std::optional<TableReference> fromTable = readTableReference(o.references, "ql-bates-american-put-100");
  const std::vector<PeerGrid> grids = ladderFrom(o.peerT, o.peerX, o.peerV, o.peerRungs);
  std::vector<Rung> ladder;
  for (std::size_t k = 0; k < grids.size(); ++k) {
    // The finest grid is by far the slowest, so it is priced once without a budget. Its time is
    // therefore a single measurement and not a median, as the runs column shows.
    const bool last = k + 1 == grids.size();
    Rung r;
    r.grid = grids[k];
    r.american = fdBates(desk, jumps, true, true, 100, grids[k], last ? 0.0 : o.budget, last ? 1 : o.runs);
    // Must use the same grid as the American, because premiumLimit relies on the two sharing their
    // discretisation error. One run is enough, as its time enters no ratio.
    r.european = fdBates(desk, jumps, false, true, 100, grids[k], 0.0, 1);
    std::fprintf(stderr, "%s QuantLib %s: %.8f in %.4g s (%d runs)\n", label.c_str(), gridText(grids[k]).c_str(),
                 r.american.price, r.american.seconds, r.american.runs);
    ladder.push_back(r);
  }
  const Cell cell = batesCell("American", true, 100);
  const OurRun at3 = ours(cell, 1e-3, o.budget, o.runs, false);
  const OurRun at4 = ours(cell, 1e-4, o.budget, o.runs, false);
  for (const OurRun* r : {&at3, &at4}) {
    std::fprintf(stderr, "%s ours: %.8f (estimate %.1e) in %.4g s %s\n", label.c_str(), r->result.price,
                 r->result.error, r->seconds, r->failure.c_str());
  }

  // QuantLib's solver with a finer jump integral on a wider log-spot range:
  // the engine's European stays off the formula at every grid, this one's
  // does not, so its premium-corrected limit is the reference.
  const std::vector<PeerGrid> solverGrids = {peerGrid(100, 283, 35), peerGrid(200, 400, 50), peerGrid(400, 566, 71)};
  // These grids also double the steps and refine space by √2, which extrapolated needs for its
  // order to mean the same. They have twice the log-spot points that the engine's default ladder
  // has at the same number of steps, to cover the wider range.
  std::vector<Rung> solverLadder;
  for (const PeerGrid& g : solverGrids) {
    Rung r;
    r.grid = g;
    r.american = fdBatesSolver(desk, jumps, true, true, 100, g, solverOrder, solverLow, solverHigh);
    r.european = fdBatesSolver(desk, jumps, false, true, 100, g, solverOrder, solverLow, solverHigh);
    std::fprintf(stderr, "%s QuantLib solver %s: %.8f (European %.8f) in %.4g s\n", label.c_str(),
                 gridText(g).c_str(), r.american.price, r.european->price, r.american.seconds);
    solverLadder.push_back(r);
  }

  // The jumps' integral on its own: the scheme's European against the formula.
  Cell europeanCell = batesCell("Vanilla", true, 100);
  // For a European the default method is the formula, which would only be compared with itself.
  // Naming the method sends the cell through the scheme that the American uses.
  europeanCell.method = "pde";
  const OurRun schemeEuropean = ours(europeanCell, 1e-4, 0.0, 1, false);
  // Serves twice: as the exact European added back to each premium limit, and as the value against
  // which the scheme's and the grids' Europeans are measured.
  const double formulaEuropean = batesEuropean(desk, jumps, true, 100, tightLobatto, 0).price;

  double reference = 0;
  std::string referenceNote;
  if (fromTable) {
    reference = fromTable->value;
    referenceNote = fixed("%.7f", reference) + " ± " + fixed("%.1e", fromTable->uncertainty) + " from " +
                    o.references + " (row ql-bates-american-put-100: " + fromTable->method + ")";
  }
  // The early-exercise premium over the European on the same grids, plus the
  // formula's European: what of the grid's error the two share cancels.
  auto premiumLimit = [&](const std::vector<Rung>& rungs, std::string& note) {
    // Both series are extrapolated, but only the premium's limit is returned; the direct one goes
    // into the note for comparison. If a grid gives 7.50 for the American and 7.40 for the
    // European, and the formula 7.41, that rung's corrected value is 7.51.
    std::vector<double> premium, direct;
    for (const Rung& r : rungs) {
      premium.push_back(r.american.price - r.european->price);
      direct.push_back(r.american.price);
    }
    std::string premiumNote, directNote;
    const double p = extrapolated(premium, premiumNote);
    const double d = extrapolated(direct, directNote);
    note = fixed("%.7f", p + formulaEuropean) + " (premium " + fixed("%.7f", p) + ", " + premiumNote +
           "; the American's own rungs extrapolate to " + fixed("%.7f", d) + ", " + directNote + ")";
    return p + formulaEuropean;
  };
  std::string engineNote, solverNote;
  // Both limits are computed even when the table supplies the reference, since the report quotes
  // each of them and their distance from it.
  const double engineLimit = premiumLimit(ladder, engineNote);
  const double solverLimit = premiumLimit(solverLadder, solverNote);
  const std::string solverText =
      "QuantLib's `FdmBatesSolver` with a Gauss-Hermite jump integral of order " + std::to_string(solverOrder) +
      " on log-spot from S " + fixed("%g", solverLow) + " to " + fixed("%g", solverHigh) +
      " (`FdmBlackScholesMesher` concentrated at the strike, `FdmHestonVarianceMesher`, Hundsdorfer ADI), its "
      "American less its European on the same grids plus `BatesEngine`'s European at 1e-13 (" +
      fixed("%.10f", formulaEuropean) + "), the last three rungs' limit: " + solverNote;
  const std::string engineText = "`FdBatesVanillaEngine`'s (its jump integral is of order 12) by the same "
                                 "premium correction over its last three rungs: " +
                                 engineNote;
  // In this case the solver's limit is the reference, so its difference at the end of the section
  // is zero by construction and says nothing about its accuracy.
  if (!fromTable) {
    reference = solverLimit;
    referenceNote = solverText + " (" + o.references + " has no row ql-bates-american-put-100 yet). Beside it, " +
                    engineText;
  } else {
    referenceNote += ". Beside it, " + solverText + "; and " + engineText;
  }

  std::string s = "\n## " + label +
                  "\n\nThe model above with λ 0.5, ν −0.2, δ 0.3, T 1. QuantLib: `FdBatesVanillaEngine` with "
                  "`AmericanExercise`, Hundsdorfer ADI, no damping steps, grids (tGrid, xGrid, vGrid), each rung "
                  "doubling the steps and √2 finer in space; its finest grid is priced once. Ours: "
                  "`priceWithGreeksRequest` with the jump rows (method omitted: the scheme). Reference: " +
                  referenceNote + ".\n\n| pricer | grid | price | error | time | runs |\n|---|---|---|---|---|---|\n";
  for (const Rung& r : ladder) {
    s += "| QuantLib | " + gridText(r.grid) + " | " + fixed("%.8f", r.american.price) + " | " +
         fixed("%+.2e", r.american.price - reference) + " | " + seconds(r.american.seconds) + " | " +
         std::to_string(r.american.runs) + " |\n";
  }
  for (const Rung& r : solverLadder) {
    s += "| QuantLib solver, order " + std::to_string(solverOrder) + " | " + gridText(r.grid) + " | " +
         fixed("%.8f", r.american.price) + " | " + fixed("%+.2e", r.american.price - reference) + " | " +
         seconds(r.american.seconds) + " | " + std::to_string(r.american.runs) + " |\n";
  }
  for (const auto& [at, r] : {std::pair{1e-3, &at3}, std::pair{1e-4, &at4}}) {
    s += "| X_BrantelPrice at " + fixed("%g", at) + " | ";
    // The additions bind tighter than the conditional, so each branch is the whole rest of the
    // row. A change to one must keep the number of cells the same in both.
    s += r->failure.empty() ? ourGrid(r->result) + " | " + fixed("%.8f", r->result.price) + " | " +
                                  fixed("%+.2e", r->result.price - reference) + " (estimate " +
                                  fixed("%.1e", r->result.error) + ") | " + seconds(r->seconds) + " | " +
                                  std::to_string(r->runs) + " |\n"
                            : "– | failed: " + r->failure + " | – | – | – |\n";
  }
  s += "\nThe European put under the same jumps: `BatesEngine` at 1e-13 " + fixed("%.8f", formulaEuropean) +
       "; ours by the scheme (method \"pde\") at 1e-4 " +
       (schemeEuropean.failure.empty()
            ? fixed("%.8f", schemeEuropean.result.price) + " (estimate " + fixed("%.1e", schemeEuropean.result.error) +
                  ", " + fixed("%+.1e", schemeEuropean.result.price - formulaEuropean) + " off the formula)"
            : "failed: " + schemeEuropean.failure) +
       ".\n";
  for (const auto* rungs : {&ladder, &solverLadder}) {
    // The address tells which ladder is being printed and so picks the heading.
    s += rungs == &ladder ? "\n`FdBatesVanillaEngine`'s European on the same grids, less `BatesEngine`'s:"
                          : "\nThe solver's European at order " + std::to_string(solverOrder) +
                                ", less `BatesEngine`'s:";
    // The loop must go by reference: the address of r is compared with that of the last rung to
    // choose a full stop or a semicolon.
    for (const Rung& r : *rungs) {
      s += " " + gridText(r.grid) + " " + fixed("%.8f", r.european->price) + " (" +
           fixed("%+.1e", r.european->price - formulaEuropean) + ", " + seconds(r.european->seconds) + ")" +
           (&r == &rungs->back() ? "." : ";");
    }
    s += "\n";
  }
  s += "\nThe engine's premium-corrected limit less the reference: " + fixed("%+.1e", engineLimit - reference) +
       "; the solver's: " + fixed("%+.1e", solverLimit - reference) + ".\n";

  // One summary row an accuracy and QuantLib pricer: the engine, then the solver.
  for (const auto& [at, r] : {std::pair{1e-3, &at3}, std::pair{1e-4, &at4}}) {
    // The list needs pairs of one type. The first name is therefore made a std::string, because
    // the second already is one through its concatenation.
    for (const auto& [pricer, rungs] :
         {std::pair{std::string("FdBatesVanillaEngine"), &ladder},
          std::pair{"FdmBatesSolver order " + std::to_string(solverOrder), &solverLadder}}) {
      // Equal to the ladder's size when even the finest rung misses, which the test on k below
      // turns into the "not within" row.
      const std::size_t k = chosenRung(*rungs, reference, at);
      std::string row = "| " + label + " at " + fixed("%g", at) + ", QuantLib's " + pricer + " | " +
                        fixed("%.6f", reference) + " | ";
      const std::string oursText = r->failure.empty()
                                       ? fixed("%.6f", r->result.price) + " | " +
                                             fixed("%+.1e", r->result.price - reference) + " | " +
                                             fixed("%.1e", r->result.error) + " | " + seconds(r->seconds)
                                       : "failed | – | – | –";
      // The failure is tested first, so a default price is not taken for a result. The ratio and
      // the time goal both depend on this flag: a fast price outside the accuracy earns neither.
      const bool within = r->failure.empty() && std::fabs(r->result.price - reference) <= at;
      // Only the 1e-3 row has a time goal. The exact comparison of doubles holds because the value
      // comes from the same literal in the list above.
      const std::string speed = at == 1e-3 ? std::string(" | under 1 s: ") +
                                                 (within && r->seconds < 1 ? "met" : "not met")
                                           : std::string(" | –");
      if (k < rungs->size()) {
        const PeerValue& p = (*rungs)[k].american;
        row += gridText((*rungs)[k].grid) + " | " + fixed("%+.1e", p.price - reference) + " | " +
               seconds(p.seconds) + " | " + oursText + " | " +
               (within ? fixed("%.1f", p.seconds / r->seconds) : "–") + speed;
      } else {
        // QuantLib's ladder misses: a lower bound when ours is within, no ratio when neither is.
        const PeerValue& p = rungs->back().american;
        row += "not within " + fixed("%g", at) + " by " + gridText(rungs->back().grid) + " | " +
               fixed("%+.1e", p.price - reference) + " | " + seconds(p.seconds) + " | " + oursText + " | " +
               (within ? "> " + fixed("%.1f", p.seconds / r->seconds) : "–") + speed;
      }
      // The rows go to the caller's string and not into this section, because main prints the
      // summary table ahead of the details.
      summary += row + " |\n";
    }
  }
  return s;
}

// ---- 2b. Where ours and QuantLib part: the American put on neighbouring models ----

struct Variant {
  std::string label;
  HestonSet model;
  JumpSet jumps;
};

// Ours at 1e-3 and 3e-4 beside QuantLib's premium-corrected ladder (its
// American less its European on the same grid plus BatesEngine's European),
// extrapolated from its last three rungs.
std::string variantRow(const Variant& v) {
  // One European from the formula for each model, since changing the correlation or the jumps
  // changes it too. It is added back on every rung below.
  const double european = batesEuropean(v.model, v.jumps, true, 100, tightLobatto, 0).price;
  std::vector<double> corrected, direct;
  std::string rungs;
  // Exactly three rungs, the fewest that extrapolated accepts. They start at (200, 200, 50), and
  // the report's text names all three grids, so both must change together.
  for (const PeerGrid& g : ladderFrom(200, 200, 50, 3)) {
    const double a = fdBates(v.model, v.jumps, true, true, 100, g, 0.0, 1).price;
    const double e = fdBates(v.model, v.jumps, false, true, 100, g, 0.0, 1).price;
    corrected.push_back(a - e + european);
    direct.push_back(a);
    rungs += (rungs.empty() ? "" : ", ") + fixed("%.6f", a - e + european);
  }
  std::string correctedNote, directNote;
  const double limit = extrapolated(corrected, correctedNote);
  const double directLimit = extrapolated(direct, directNote);
  const Cell cell = batesCell("American", true, 100, v.model, v.jumps);
  std::string row = "| " + v.label + " | " + rungs + " | " + fixed("%.6f", limit) + " (" + correctedNote + ") | " +
                    fixed("%.6f", directLimit) + " | ";
  for (const double at : {1e-3, 3e-4}) {
    const OurRun r = ours(cell, at, 0.0, 1, false);
    std::fprintf(stderr, "%s ours at %g: %.8f (estimate %.1e) %s\n", v.label.c_str(), at, r.result.price,
                 r.result.error, r.failure.c_str());
    // The difference is taken from the premium-corrected limit, not from the American's own limit
    // in the column before.
    row += r.failure.empty() ? fixed("%.6f", r.result.price) + " (" + fixed("%.1e", r.result.error) + "), " +
                                   fixed("%+.1e", r.result.price - limit) + " | "
                             : "refused | ";
  }
  return row + "\n";
}

std::string variantsSection(const Options& o) {
  HestonSet uncorrelated = desk;
  uncorrelated.rho = 0;
  const std::vector<Variant> variants = {
      {"ρ −0.7, λ 0.5 (the case above)", desk, jumps},
      {"ρ 0, λ 0.5", uncorrelated, jumps},
      {"ρ −0.7, λ 0.05", desk, JumpSet{0.05, jumps.mean, jumps.vol}},
  };
  std::string rows;
  for (const Variant& v : variants) {
    // The prefix is not printed in the report; it gives --filter a name that selects all the
    // variants at once. The labels hold Greek letters and a true minus sign, which a filter for a
    // single variant has to repeat.
    if (selected(o, "American put variants " + v.label)) {
      rows += variantRow(v);
    }
  }
  if (rows.empty()) {
    return {};
  }
  return "\n## The American put on neighbouring models\n\n"
         "The same put with the correlation or the jumps' intensity changed, the rest as above. QuantLib: "
         "`FdBatesVanillaEngine`'s American less its European on the same grid plus `BatesEngine`'s European "
         "(the premium-corrected price) on (200, 200, 50), (400, 283, 71) and (800, 400, 100), and the limit of "
         "the last three; its American's own limit beside it. Ours at 1e-3 and 3e-4 (estimate), less QuantLib's "
         "premium-corrected limit.\n\n"
         "| model | QuantLib premium-corrected by rung | its limit | QuantLib's American's own limit | ours at 1e-3 "
         "| ours at 3e-4 |\n|---|---|---|---|---|---|\n" +
         rows;
}

// ---- 3. A down-and-out call under Bates: ours alone ----

std::string barrierSection(const Options& o, std::string& summary) {
  const std::string label = "Bates down-and-out call K100 H90";
  if (!selected(o, label)) {
    return {};
  }
  Cell cell = batesCell("Barrier", false, 100);
  // Only the lower level is set, below the spot of 100; the upper one keeps its default.
  cell.lower = 90;
  const OurRun at3 = ours(cell, 1e-3, o.budget, o.runs, false);
  // Priced once, because it serves as the yardstick for the run at 1e-3 and its time decides
  // nothing.
  const OurRun at4 = ours(cell, 1e-4, 0.0, 1, false);
  for (const OurRun* r : {&at3, &at4}) {
    std::fprintf(stderr, "%s ours: %.8f (estimate %.1e) in %.4g s %s\n", label.c_str(), r->result.price,
                 r->result.error, r->seconds, r->failure.c_str());
  }
  // Optional, and only printed beside ours: without the row its cells become dashes and the
  // differences from ours at 1e-4 remain.
  const std::optional<TableReference> mc = readTableReference(o.references, "mc-bates-doc-100-90-continuous");
  std::string s =
      "\n## " + label +
      ", watched all the time\n\nQuantLib 1.29 has no barrier engine under Bates's model (its "
      "`FdHestonBarrierEngine` takes a Heston model without jumps), so ours stands alone: ours at 1e-3 beside ours "
      "at 1e-4" +
      (mc ? ", and the Monte Carlo reference of " + o.references + " (row mc-bates-doc-100-90-continuous: " +
                mc->method + ")"
          : std::string(" (") + o.references +
                " had no Monte Carlo row mc-bates-doc-100-90-continuous when this ran)") +
      ".\n\n| pricer | grid | price | estimate | less ours at 1e-4 | less the Monte Carlo | time | runs "
      "|\n|---|---|---|---|---|---|---|---|\n";
  for (const auto& [at, r] : {std::pair{1e-3, &at3}, std::pair{1e-4, &at4}}) {
    if (!r->failure.empty()) {
      s += "| X_BrantelPrice at " + fixed("%g", at) + " | – | failed: " + r->failure + " | – | – | – | – | – |\n";
      continue;
    }
    // The difference needs at4 to have succeeded; otherwise its default price would pass for a
    // reference, so a dash is printed. In the 1e-4 row itself the difference is zero by
    // construction.
    s += "| X_BrantelPrice at " + fixed("%g", at) + " | " + ourGrid(r->result) + " | " +
         fixed("%.8f", r->result.price) + " | " + fixed("%.1e", r->result.error) + " | " +
         (at4.failure.empty() ? fixed("%+.1e", r->result.price - at4.result.price) : std::string("–")) + " | " +
         (mc ? fixed("%+.1e", r->result.price - mc->value) + " (± " + fixed("%.1e", mc->uncertainty) + ")"
             : std::string("–")) +
         " | " + seconds(r->seconds) + " | " + std::to_string(r->runs) + " |\n";
  }
  const std::string refText = at4.failure.empty()
                                  ? fixed("%.6f", at4.result.price) + " (ours at 1e-4)" +
                                        (mc ? "; Monte Carlo " + fixed("%.6f", mc->value) + " ± " +
                                                  fixed("%.1e", mc->uncertainty)
                                            : std::string())
                                  : std::string("–");
  // Fills the same columns as americanSection's rows, since both land in one table. There is no
  // QuantLib price to compare with, so its cells hold a remark and dashes, and so do the ratio and
  // the goal.
  summary += "| " + label + " at 1e-3 | " + refText + " | no Bates barrier engine | – | – | " +
             (at3.failure.empty()
                  ? fixed("%.6f", at3.result.price) + " | " +
                        (at4.failure.empty() ? fixed("%+.1e", at3.result.price - at4.result.price) : std::string("–")) +
                        " | " + fixed("%.1e", at3.result.error) + " | " + seconds(at3.seconds)
                  : "failed | – | – | –") +
             " | – | – |\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options o;
    const bool read = readOptions(argc, argv, o,
                                  "usage: brantel_bench_models [--out DIR] [--filter TEXT] [--budget S] [--runs N] "
                                  "[--references CSV] [--peer-grid T,X,V] [--peer-rungs N] [--revision TEXT]",
                                  [&](const std::string& name, const std::string& value) {
                                    if (name == "--revision") {
                                      o.revision = value;
                                    } else if (name == "--references") {
                                      o.references = value;
                                    } else if (name == "--peer-grid") {
                                      // All three numbers must be read: "50,100" yields two and is
                                      // refused.
                                      if (std::sscanf(value.c_str(), "%d,%d,%d", &o.peerT, &o.peerX, &o.peerV) != 3) {
                                        return false;
                                      }
                                    } else if (name == "--peer-rungs") {
                                      // Smaller values are raised to 3 without a message, since
                                      // extrapolated reads the last three rungs.
                                      o.peerRungs = std::max(3, std::stoi(value));
                                    } else {
                                      return false;
                                    }
                                    return true;
                                  });
    if (!read) {
      return 2;
    }
    const std::string started = stamp();
    // All the pricing happens before the report is opened, so an exception on the way leaves an
    // earlier models.md untouched. The American section runs before the barrier one, which also
    // sets the order of their rows in the summary.
    const std::string formulas = formulaSection(o);
    std::string summary;
    const std::string american = americanSection(o, summary);
    const std::string variants = variantsSection(o);
    const std::string barrier = barrierSection(o, summary);

    const std::string path = o.out + "/models.md";
    std::ofstream md(path);
    md << "# X_BrantelPrice on Bates's and the piecewise model against QuantLib\n\n"
       << "Re-run with `scripts/bench --models` (`--filter TEXT` for the cases whose name holds TEXT, `--quick` for "
          "shorter timings and QuantLib's ladder cut to four rungs, into the build's results-quick, `BENCH_CORE=N` "
          "pins the run to core N). QuantLib "
       << QL_VERSION << ", both pricers on one thread in one run"
       << (o.revision.empty() ? std::string() : ", the checkout at " + o.revision) << ". Started " << started
       << "; finished " << stamp() << ".\n\n"
       << "Model S 100, r 0.05, q 0, T 1, κ 2, θ 0.04, σ 0.3, ρ −0.7, v0 0.04; Bates's jumps λ 0.5 a year, log-jump "
          "mean ν −0.2 and volatility δ 0.3 (the model range's rows 10 to 12). The scheme's times are medians of up "
          "to "
       << o.runs << " runs within " << o.budget
       << " s (QuantLib's finest grid and our barrier at 1e-4 once); grids: ours variance x log-spot x steps of "
          "its last rung, QuantLib's (tGrid, xGrid, vGrid).\n"
       << formulas
       << "\n## The scheme under Bates\n\n"
          "QuantLib's grid is the cheapest of its ladder from which it stays within the accuracy of the reference "
          "(\"not within\": its finest grid, and the ratio a lower bound).\n\n"
          "| case | reference | QuantLib grid | its error | its time | ours | our error | our estimate | our time | "
          "QuantLib / ours | goal |\n|---|---|---|---|---|---|---|---|---|---|---|\n"
       << summary << american << variants << barrier;
    std::fprintf(stderr, "wrote %s\n", path.c_str());
    return 0;
  } catch (const std::exception& e) {
    // Exit code 1 marks a run that failed, while 2 above marks arguments that were not accepted,
    // so a calling script can tell them apart.
    std::fprintf(stderr, "brantel_bench_models: %s\n", e.what());
    return 1;
  }
}

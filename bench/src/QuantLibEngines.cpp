#include "QuantLibEngines.h"

#include <ql/exercise.hpp>
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/experimental/finitedifferences/fdhestondoublebarrierengine.hpp>
#include <ql/instruments/barrieroption.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/pricingengines/barrier/fdhestonbarrierengine.hpp>
#include <ql/pricingengines/vanilla/analytichestonengine.hpp>
#include <ql/pricingengines/vanilla/fdhestonvanillaengine.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/daycounters/actual360.hpp>

#include <cmath>

#include "Timing.h"

namespace bench {

namespace {

using namespace QuantLib;

const Date today(2, January, 2024);

struct Market {
  ext::shared_ptr<HestonModel> model;
  ext::shared_ptr<Exercise> exercise;
  ext::shared_ptr<Exercise> american;  // from today to the same maturity
};

// Flat continuous curves in Actual/360, so a maturity of T years is 360·T days.
Market marketOf(const HestonSet& m) {
  Settings::instance().evaluationDate() = today;
  const DayCounter dc = Actual360();
  const Handle<YieldTermStructure> rates(ext::make_shared<FlatForward>(today, m.rate, dc, Continuous));
  const Handle<YieldTermStructure> dividends(ext::make_shared<FlatForward>(today, m.dividend, dc, Continuous));
  const Handle<Quote> spot(ext::make_shared<SimpleQuote>(m.spot));
  auto process = ext::make_shared<HestonProcess>(rates, dividends, spot, m.v0, m.kappa, m.theta, m.sigma, m.rho);
  const auto days = static_cast<Integer>(std::lround(m.maturity * 360.0));
  return {ext::make_shared<HestonModel>(process), ext::make_shared<EuropeanExercise>(today + days),
          ext::make_shared<AmericanExercise>(today, today + days)};
}

double priceOnce(const BenchCase& c, const PeerGrid& g) {
  const Market market = marketOf(c.model);
  const auto t = static_cast<Size>(g.t);
  const auto x = static_cast<Size>(g.x);
  const auto v = static_cast<Size>(g.v);
  if (c.kind == Kind::vanilla || c.kind == Kind::american) {
    VanillaOption option(ext::make_shared<PlainVanillaPayoff>(c.isPut ? Option::Put : Option::Call, c.strike),
                         c.kind == Kind::american ? market.american : market.exercise);
    option.setPricingEngine(ext::make_shared<FdHestonVanillaEngine>(market.model, t, x, v));
    return option.NPV();
  }
  if (c.kind == Kind::knockOut && (c.lower == 0 || c.upper == 0)) {
    BarrierOption option(c.lower == 0 ? Barrier::UpOut : Barrier::DownOut, c.lower == 0 ? c.upper : c.lower, c.rebate,
                         ext::make_shared<PlainVanillaPayoff>(c.isPut ? Option::Put : Option::Call, c.strike),
                         market.exercise);
    option.setPricingEngine(ext::make_shared<FdHestonBarrierEngine>(market.model, t, x, v));
    return option.NPV();
  }
  // A cash-or-nothing call struck at 0 pays 1 whenever it has not been knocked out.
  const ext::shared_ptr<StrikedTypePayoff> payoff =
      c.kind == Kind::noTouch ? ext::shared_ptr<StrikedTypePayoff>(ext::make_shared<CashOrNothingPayoff>(Option::Call, 0.0, 1.0))
                              : ext::make_shared<PlainVanillaPayoff>(c.isPut ? Option::Put : Option::Call, c.strike);
  DoubleBarrierOption option(DoubleBarrier::KnockOut, c.lower, c.upper, c.rebate, payoff, market.exercise);
  option.setPricingEngine(ext::make_shared<FdHestonDoubleBarrierEngine>(market.model, t, x, v));
  return option.NPV();
}

}  // namespace

PeerRun runPeer(const BenchCase& c, const PeerGrid& g, double budget, int maxRuns) {
  PeerRun run;
  const Timed timed = medianTime([&] { run.price = priceOnce(c, g); }, budget, maxRuns);
  run.seconds = timed.seconds;
  run.runs = timed.runs;
  return run;
}

double analyticVanilla(const BenchCase& c, bool lobatto) {
  const Market market = marketOf(c.model);
  VanillaOption option(ext::make_shared<PlainVanillaPayoff>(c.isPut ? Option::Put : Option::Call, c.strike),
                       market.exercise);
  if (lobatto) {
    option.setPricingEngine(ext::make_shared<AnalyticHestonEngine>(market.model, 1e-12, 100000));
  } else {
    option.setPricingEngine(ext::make_shared<AnalyticHestonEngine>(market.model, 144));
  }
  return option.NPV();
}

}  // namespace bench

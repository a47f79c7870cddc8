#include "QuantLibBlackScholes.h"

#include <ql/exercise.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierbinaryengine.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierengine.hpp>
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual360.hpp>

#include <cmath>
#include <stdexcept>

namespace bench {

namespace {

using namespace QuantLib;

// The same dates and day count as the Heston engines of QuantLibEngines.cpp.
const Date today(2, January, 2024);

ext::shared_ptr<GeneralizedBlackScholesProcess> processOf(const HestonSet& m) {
  Settings::instance().evaluationDate() = today;
  const DayCounter dc = Actual360();
  const Handle<YieldTermStructure> rates(ext::make_shared<FlatForward>(today, m.rate, dc, Continuous));
  const Handle<YieldTermStructure> dividends(ext::make_shared<FlatForward>(today, m.dividend, dc, Continuous));
  const Handle<BlackVolTermStructure> vol(
      ext::make_shared<BlackConstantVol>(today, NullCalendar(), std::sqrt(m.v0), dc));
  return ext::make_shared<BlackScholesMertonProcess>(Handle<Quote>(ext::make_shared<SimpleQuote>(m.spot)),
                                                     dividends, rates, vol);
}

ext::shared_ptr<Exercise> exerciseOf(const HestonSet& m) {
  const auto days = static_cast<Integer>(std::lround(m.maturity * 360.0));
  return ext::make_shared<EuropeanExercise>(today + days);
}

}  // namespace

double blackScholesDoubleBarrier(const BenchCase& c, int terms) {
  if (c.kind == Kind::vanilla) {
    throw std::invalid_argument("blackScholesDoubleBarrier: not a barrier case");
  }
  const auto process = processOf(c.model);
  if (c.kind == Kind::noTouch) {
    DoubleBarrierOption option(DoubleBarrier::KnockOut, c.lower, c.upper, 0.0,
                               ext::make_shared<CashOrNothingPayoff>(Option::Call, 0.0, 1.0), exerciseOf(c.model));
    option.setPricingEngine(ext::make_shared<AnalyticDoubleBarrierBinaryEngine>(process));
    return option.NPV();
  }
  DoubleBarrierOption option(DoubleBarrier::KnockOut, c.lower, c.upper, c.rebate,
                             ext::make_shared<PlainVanillaPayoff>(c.isPut ? Option::Put : Option::Call, c.strike),
                             exerciseOf(c.model));
  option.setPricingEngine(ext::make_shared<AnalyticDoubleBarrierEngine>(process, terms));
  return option.NPV();
}

double blackScholesVanilla(const HestonSet& m, bool isPut, double strike) {
  VanillaOption option(ext::make_shared<PlainVanillaPayoff>(isPut ? Option::Put : Option::Call, strike),
                       exerciseOf(m));
  option.setPricingEngine(ext::make_shared<AnalyticEuropeanEngine>(processOf(m)));
  return option.NPV();
}

}  // namespace bench

#include "QuantLibReference.h"

#include <cmath>
#include <ql/exercise.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierbinaryengine.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierengine.hpp>
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/instruments/barrieroption.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/pricingengines/barrier/analyticbarrierengine.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/pricingengines/vanilla/analytichestonengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

namespace Tarvik {

namespace {

namespace ql = QuantLib;

const ql::Date today(2, ql::January, 2025);

ql::Date expiry(double maturity) {
  ql::Settings::instance().evaluationDate() = today;
  return today + static_cast<ql::Integer>(std::lround(maturity * 365.0));
}

ql::Handle<ql::YieldTermStructure> flat(double rate) {
  return ql::Handle<ql::YieldTermStructure>(ql::ext::make_shared<ql::FlatForward>(today, rate, ql::Actual365Fixed()));
}

}  // namespace

double quantLibTime(double maturity) { return static_cast<double>(std::lround(maturity * 365.0)) / 365.0; }

double hestonAnalytic(const ModelCase& m, double strike, bool put) {
  const ql::Date end = expiry(m.maturity);
  auto process = ql::ext::make_shared<ql::HestonProcess>(
      flat(m.rate), flat(m.dividend), ql::Handle<ql::Quote>(ql::ext::make_shared<ql::SimpleQuote>(m.spot)), m.v0,
      m.kappa, m.theta, m.sigma, m.rho);
  auto model = ql::ext::make_shared<ql::HestonModel>(process);
  auto engine = ql::ext::make_shared<ql::AnalyticHestonEngine>(model, 1e-12, 20000);
  ql::VanillaOption option(
      ql::ext::make_shared<ql::PlainVanillaPayoff>(put ? ql::Option::Put : ql::Option::Call, strike),
      ql::ext::make_shared<ql::EuropeanExercise>(end));
  option.setPricingEngine(engine);
  return option.NPV();
}

AnalyticGreeks hestonAnalyticGreeks(const ModelCase& m, double strike, bool put) {
  AnalyticGreeks g{};
  const double hs = 1e-2 * m.spot;
  ModelCase up = m;
  ModelCase down = m;
  up.spot += hs;
  down.spot -= hs;
  const double p0 = hestonAnalytic(m, strike, put);
  const double pu = hestonAnalytic(up, strike, put);
  const double pd = hestonAnalytic(down, strike, put);
  g.delta = (pu - pd) / (2.0 * hs);
  g.gamma = (pu - 2.0 * p0 + pd) / (hs * hs);
  const double vol = std::sqrt(m.v0);
  const double hv = 1e-3;
  up = m;
  down = m;
  up.v0 = (vol + hv) * (vol + hv);
  down.v0 = (vol - hv) * (vol - hv);
  g.vega = (hestonAnalytic(up, strike, put) - hestonAnalytic(down, strike, put)) / (2.0 * hv);
  // One day either way: calendar time passing shortens the maturity.
  up = m;
  down = m;
  up.maturity = m.maturity + 1.0 / 365.0;
  down.maturity = m.maturity - 1.0 / 365.0;
  g.theta = -(hestonAnalytic(up, strike, put) - hestonAnalytic(down, strike, put)) / (2.0 / 365.0);
  return g;
}

namespace {

ql::ext::shared_ptr<ql::GeneralizedBlackScholesProcess> blackProcess(const ModelCase& m, double vol) {
  return ql::ext::make_shared<ql::BlackScholesMertonProcess>(
      ql::Handle<ql::Quote>(ql::ext::make_shared<ql::SimpleQuote>(m.spot)), flat(m.dividend), flat(m.rate),
      ql::Handle<ql::BlackVolTermStructure>(
          ql::ext::make_shared<ql::BlackConstantVol>(today, ql::NullCalendar(), vol, ql::Actual365Fixed())));
}

}  // namespace

double blackDoubleKnockOut(const ModelCase& m, double vol, double strike, bool put, double lower, double upper) {
  const ql::Date end = expiry(m.maturity);
  ql::DoubleBarrierOption option(
      ql::DoubleBarrier::KnockOut, lower, upper, 0.0,
      ql::ext::make_shared<ql::PlainVanillaPayoff>(put ? ql::Option::Put : ql::Option::Call, strike),
      ql::ext::make_shared<ql::EuropeanExercise>(end));
  option.setPricingEngine(ql::ext::make_shared<ql::AnalyticDoubleBarrierEngine>(blackProcess(m, vol), 10));
  return option.NPV();
}

double blackDoubleNoTouch(const ModelCase& m, double vol, double lower, double upper) {
  const ql::Date end = expiry(m.maturity);
  ql::DoubleBarrierOption option(ql::DoubleBarrier::KnockOut, lower, upper, 0.0,
                                 ql::ext::make_shared<ql::CashOrNothingPayoff>(ql::Option::Call, 0.0, 1.0),
                                 ql::ext::make_shared<ql::EuropeanExercise>(end));
  option.setPricingEngine(ql::ext::make_shared<ql::AnalyticDoubleBarrierBinaryEngine>(blackProcess(m, vol)));
  return option.NPV();
}

double blackSingleBarrier(const ModelCase& m, double vol, double strike, bool put, SingleBarrier type, double barrier,
                          double rebate) {
  const ql::Date end = expiry(m.maturity);
  const ql::Barrier::Type kinds[] = {ql::Barrier::DownOut, ql::Barrier::UpOut, ql::Barrier::DownIn, ql::Barrier::UpIn};
  ql::BarrierOption option(kinds[static_cast<int>(type)], barrier, rebate,
                           ql::ext::make_shared<ql::PlainVanillaPayoff>(put ? ql::Option::Put : ql::Option::Call, strike),
                           ql::ext::make_shared<ql::EuropeanExercise>(end));
  option.setPricingEngine(ql::ext::make_shared<ql::AnalyticBarrierEngine>(blackProcess(m, vol)));
  return option.NPV();
}

}  // namespace Tarvik

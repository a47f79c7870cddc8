// The trust table's QuantLib references: the formula, the trees, the
// Black-Scholes barrier closed forms and the FD ladders.
#include <ql/exercise.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierbinaryengine.hpp>
#include <ql/experimental/barrieroption/analyticdoublebarrierengine.hpp>
#include <ql/experimental/barrieroption/doublebarrieroption.hpp>
#include <ql/experimental/finitedifferences/fdhestondoublebarrierengine.hpp>
#include <ql/instruments/barrieroption.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/math/distributions/normaldistribution.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/pricingengines/barrier/analyticbarrierengine.hpp>
#include <ql/pricingengines/barrier/fdhestonbarrierengine.hpp>
#include <ql/pricingengines/vanilla/analytichestonengine.hpp>
#include <ql/pricingengines/vanilla/binomialengine.hpp>
#include <ql/pricingengines/vanilla/fdblackscholesvanillaengine.hpp>
#include <ql/pricingengines/vanilla/fdhestonvanillaengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Analytic/HestonSlice.h"
#include "RunText.h"
#include "TrustReference.h"
#include "products/HestonParams.h"

namespace bench {

namespace {

using namespace QuantLib;

// Prices the table's rows with QuantLib and reports each result with an uncertainty, the method
// used and the wall time. A case's model becomes a Market, then a Heston or Black-Scholes process
// on it, then one or more engines price options against that process. The tree and
// finite-difference paths price the same option on several grids and extrapolate to zero spacing;
// the American premium and the knock-in also add in the formula's European price. marketOf sets
// QuantLib's shared evaluation date to this constant, so it has to run before anything is priced.
const Date today(2, January, 2024);

// A day counter under which the maturity date is exactly T years away: the
// table's maturities are not whole days of any calendar convention.
class ScaledDayCounter : public DayCounter {
  // Scales the plain day count by one factor; the two reference-period dates are ignored, so a
  // year fraction depends only on the number of days between the dates.
  class Impl final : public DayCounter::Impl {
   public:
    explicit Impl(double yearsPerDay) : yearsPerDay_(yearsPerDay) {}
    std::string name() const override { return "scaled"; }
    Time yearFraction(const Date& d1, const Date& d2, const Date&, const Date&) const override {
      return static_cast<double>(d2 - d1) * yearsPerDay_;
    }

   private:
    double yearsPerDay_;
  };

 public:
  explicit ScaledDayCounter(double yearsPerDay) : DayCounter(ext::make_shared<Impl>(yearsPerDay)) {}
};

// The curves, the spot quote and the maturity date belong together: the date means the model's
// maturity only under this dc, so do not mix members of two markets.
struct Market {
  DayCounter dc;
  Date maturity;
  Handle<YieldTermStructure> rates, dividends;
  Handle<Quote> spot;
};

// Maps a maturity in years to a whole number of days and a matching day length. T = 0.5 gives 1825
// days of 0.5/1825 years; T = 0.001 would round to 4 days, so the minimum of 10 applies and each
// day is 0.0001 years.
Market marketOf(const HestonSet& m) {
  Settings::instance().evaluationDate() = today;
  // Ten days a year of the maturity at the least, whole days in all.
  const auto days = static_cast<Integer>(std::max(10.0, std::round(m.maturity * 3650.0)));
  // Dividing by the rounded day count puts the rounding into the day length, so that days times
  // day length gives back the maturity instead of a nearby one.
  const DayCounter dc = ScaledDayCounter(m.maturity / days);
  return {dc, today + days, Handle<YieldTermStructure>(ext::make_shared<FlatForward>(today, m.rate, dc, Continuous)),
          Handle<YieldTermStructure>(ext::make_shared<FlatForward>(today, m.dividend, dc, Continuous)),
          Handle<Quote>(ext::make_shared<SimpleQuote>(m.spot))};
}

ext::shared_ptr<HestonModel> hestonOf(const Market& mk, const HestonSet& m) {
  return ext::make_shared<HestonModel>(
      ext::make_shared<HestonProcess>(mk.rates, mk.dividends, mk.spot, m.v0, m.kappa, m.theta, m.sigma, m.rho));
}

// Uses √v0 as a constant volatility and ignores kappa, theta, sigma and rho, so the result stands
// for the case's model only where the variance stays at v0.
ext::shared_ptr<BlackScholesMertonProcess> blackScholesOf(const Market& mk, const HestonSet& m) {
  const Handle<BlackVolTermStructure> vol(
      ext::make_shared<BlackConstantVol>(today, NullCalendar(), std::sqrt(m.v0), mk.dc));
  // QuantLib takes the dividend curve before the rate curve here, and both have the same type, so
  // swapping them would compile and misprice.
  return ext::make_shared<BlackScholesMertonProcess>(mk.spot, mk.dividends, mk.rates, vol);
}

// Any callPut other than 1 is priced as a put.
Option::Type typeOf(const TrustCase& c) { return c.callPut == 1 ? Option::Call : Option::Put; }

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Tries the integration at three tolerances and returns the first price that QuantLib produces
// without throwing; if all three throw, the case has no reference and the error goes to the
// caller.
double qlFormula(const TrustCase& c, double strike, Option::Type type) {
  const Market mk = marketOf(c.model);
  VanillaOption option(ext::make_shared<PlainVanillaPayoff>(type, strike), ext::make_shared<EuropeanExercise>(mk.maturity));
  const auto model = hestonOf(mk, c.model);
  // Tight first; a model whose integrand the rule cannot resolve that finely gets a looser one.
  for (double tolerance : {1e-13, 1e-11, 1e-9}) {
    // NPV() runs the engine lazily, so a failed integration surfaces at that call and it must stay
    // inside the try block. The last engine argument caps the integrand evaluations at 2,000,000.
    try {
      option.setPricingEngine(ext::make_shared<AnalyticHestonEngine>(
          model, AnalyticHestonEngine::Gatheral,
          AnalyticHestonEngine::Integration::gaussLobatto(tolerance, 1e-15, 2000000)));
      return option.NPV();
    } catch (const std::exception&) {
    }
  }
  throw std::runtime_error("QuantLib's formula did not converge");
}

// A second implementation of the same price, used by formulaPrice both as a check on QuantLib and
// for its own error estimate.
Tarvik::HestonAnalyticPrice ourFormula(const HestonSet& m, double strike, bool isPut) {
  Tarvik::HestonSlice slice(
      Tarvik::makeHestonParams(m.spot, m.rate, m.dividend, m.kappa, m.theta, m.sigma, m.rho, m.v0), m.maturity, 1e-13);
  return slice.price(strike, isPut);
}

// The European vanilla of the case's model by the formula, with the two
// formulas' difference (or our estimate) as the uncertainty.
TrustReference formulaPrice(const TrustCase& c, double strike, Option::Type type) {
  TrustReference r;
  r.id = c.id;
  const double ql = qlFormula(c, strike, type);
  const Tarvik::HestonAnalyticPrice ours = ourFormula(c.model, strike, type == Option::Put);
  r.value = ql;
  const double difference = std::fabs(ql - ours.price);
  // The last term is a floor: two formulas that agree to the last bit would otherwise claim zero
  // uncertainty. At a spot of 100 the floor is 1e-11.
  r.uncertainty = std::max({difference, ours.error, 1e-13 * c.model.spot});
  r.method = "QuantLib AnalyticHestonEngine (Gatheral, Gauss-Lobatto 1e-13); ours at 1e-13 differs by " +
             fixed("%.1e", difference);
  return r;
}

// Extrapolation of a ladder of values on grids whose spacings shrink by
// `ratio` a rung: the observed order of the last three rungs (taken in [1, 3],
// 2 when the differences do not shrink), the Richardson value of the last two,
// and as the uncertainty the larger of the change of that value from the rung
// before and half the last correction.
struct Extrapolated {
  double value, uncertainty, order;
};

// Needs at least three values, coarsest first. With ratio √2 and values 1.00, 1.10, 1.15 the
// differences are 0.10 and 0.05, the order is ln 2 / ln √2 = 2, the value is 1.15 + 0.05/(2 − 1) =
// 1.20, and the uncertainty is half the correction, 0.025.
Extrapolated extrapolate(const std::vector<double>& p, double ratio) {
  const std::size_t n = p.size();
  auto richardson = [&](std::size_t i, double order) {
    const double f = std::pow(ratio, order);
    return p[i] + (p[i] - p[i - 1]) / (f - 1.0);
  };
  auto orderAt = [&](std::size_t i) {
    const double d1 = p[i - 1] - p[i - 2];
    const double d2 = p[i] - p[i - 1];
    // Zero, alternating or growing differences give no usable order: the logarithm below would be
    // infinite, or the order meaningless or not positive.
    if (d1 == 0 || d2 == 0 || d1 * d2 < 0 || std::fabs(d2) >= std::fabs(d1)) {
      return 2.0;
    }
    // The lower limit keeps the Richardson divisor away from zero. With ratio √2 an order of 0.1
    // would multiply the last difference by about 28, while order 1 multiplies it by about 2.4.
    return std::clamp(std::log(std::fabs(d1 / d2)) / std::log(ratio), 1.0, 3.0);
  };
  const double order = orderAt(n - 1);
  const double value = richardson(n - 1, order);
  double uncertainty = 0.5 * std::fabs(value - p[n - 1]);
  // The estimate from the rung before reads back to p[n - 4], so it exists only from four values
  // on; with three, half the correction stands alone.
  if (n >= 4) {
    uncertainty = std::max(uncertainty, std::fabs(value - richardson(n - 2, orderAt(n - 2))));
  }
  return {value, uncertainty, order};
}

}  // namespace

TrustReference formulaReference(const TrustCase& c) {
  const auto start = std::chrono::steady_clock::now();
  TrustReference r = formulaPrice(c, c.strike, typeOf(c));
  r.seconds = seconds(start);
  return r;
}

// Prices an American option on two trees and removes the error term in 1/n. The finite-difference
// price computed afterwards goes into the method text only and changes neither the value nor the
// uncertainty.
TrustReference treeReference(const TrustCase& c) {
  const auto start = std::chrono::steady_clock::now();
  const Market mk = marketOf(c.model);
  const auto process = blackScholesOf(mk, c.model);
  const auto payoff = ext::make_shared<PlainVanillaPayoff>(typeOf(c), c.strike);
  VanillaOption option(payoff, ext::make_shared<AmericanExercise>(today, mk.maturity));
  const std::vector<Size> steps = {20001, 40001};
  std::vector<double> p;
  for (Size n : steps) {
    option.setPricingEngine(ext::make_shared<BinomialVanillaEngine<LeisenReimer>>(process, n));
    p.push_back(option.NPV());
  }
  // First order in 1/n: the even-odd wobble of the tree is gone at odd counts.
  const double n1 = static_cast<double>(steps[0]);
  const double n2 = static_cast<double>(steps[1]);
  // If p = P + a/n, then n·p = n·P + a, and subtracting the two trees cancels a. Values of 5.0002
  // and 5.0001 give about 5.0000, with the correction of 0.0001 as the uncertainty.
  const double value = (n2 * p[1] - n1 * p[0]) / (n2 - n1);
  option.setPricingEngine(ext::make_shared<FdBlackScholesVanillaEngine>(process, 4000, 4000, 0));
  const double fd = option.NPV();
  TrustReference r;
  r.id = c.id;
  r.value = value;
  r.uncertainty = std::max(std::fabs(value - p[1]), 1e-9 * c.model.spot);
  r.method = "Leisen-Reimer trees 20001/40001 steps (" + fixed("%.8f", p[0]) + ", " + fixed("%.8f", p[1]) +
             ") extrapolated in 1/n; QuantLib BS FD (4000, 4000) differs by " + fixed("%.1e", fd - value);
  r.seconds = seconds(start);
  return r;
}

// Chooses a closed form by product and number of barriers. Products other than Barrier and KnockIn
// pay one unit at maturity: DNT if no barrier was touched, anything else if one was.
TrustReference blackScholesBarrierReference(const TrustCase& c) {
  const auto start = std::chrono::steady_clock::now();
  const Market mk = marketOf(c.model);
  const auto process = blackScholesOf(mk, c.model);
  const auto european = ext::make_shared<EuropeanExercise>(mk.maturity);
  const double discount = std::exp(-c.model.rate * c.model.maturity);
  TrustReference r;
  r.id = c.id;
  // A level of zero means that side has no barrier.
  const bool single = c.lower == 0 || c.upper == 0;
  const double barrier = c.lower > 0 ? c.lower : c.upper;
  if (c.product == "Barrier" || c.product == "KnockIn") {
    const auto payoff = ext::make_shared<PlainVanillaPayoff>(typeOf(c), c.strike);
    if (single) {
      const bool in = c.product == "KnockIn";
      const Barrier::Type type = c.lower > 0 ? (in ? Barrier::DownIn : Barrier::DownOut)
                                             : (in ? Barrier::UpIn : Barrier::UpOut);
      BarrierOption option(type, barrier, c.rebate, payoff, european);
      option.setPricingEngine(ext::make_shared<AnalyticBarrierEngine>(process));
      r.value = option.NPV();
      r.method = "QuantLib AnalyticBarrierEngine (Merton, Reiner-Rubinstein)";
    } else {
      // The double-barrier engine below is asked for a knock-out with zero rebate, so a rebate or
      // a knock-in has to be refused here rather than priced as something else.
      if (c.rebate != 0 || c.product == "KnockIn") {
        throw std::runtime_error("no closed form for this double barrier");
      }
      DoubleBarrierOption option(DoubleBarrier::KnockOut, c.lower, c.upper, 0.0, payoff, european);
      option.setPricingEngine(ext::make_shared<AnalyticDoubleBarrierEngine>(process, 10));
      r.value = option.NPV();
      r.method = "QuantLib AnalyticDoubleBarrierEngine (Ikeda-Kunitomo, 10 terms)";
    }
  } else if (single) {
    // P(no touch) of a Brownian motion with drift μ and volatility s to the barrier at b = |ln(H/S)|.
    const double s = std::sqrt(c.model.v0);
    const double T = c.model.maturity;
    // Drift of the log-spot, which carries the −s²/2 correction that the drift of the spot itself
    // does not have.
    const double mu0 = c.model.rate - c.model.dividend - 0.5 * s * s;
    // Mirrors a lower barrier onto an upper one so that one formula serves both. A log drift of
    // −0.02 moves towards a lower barrier and so becomes +0.02.
    const double mu = c.upper > 0 ? mu0 : -mu0;  // towards the barrier
    const double b = std::fabs(std::log(barrier / c.model.spot));
    const CumulativeNormalDistribution N;
    // The first term is the chance of ending short of the barrier; the second takes away the paths
    // that touched it and came back. With mu = 0, s = 0.2, T = 1 and b = 0.2 this is N(1) − N(−1)
    // ≈ 0.683.
    const double noTouch =
        N((b - mu * T) / (s * std::sqrt(T))) - std::exp(2 * mu * b / (s * s)) * N((-b - mu * T) / (s * std::sqrt(T)));
    r.value = discount * (c.product == "DNT" ? noTouch : 1.0 - noTouch);
    // Cross-check: a knock-in that can never pay, with rebate 1 at expiry when not touched.
    BarrierOption check(c.lower > 0 ? Barrier::DownIn : Barrier::UpIn, barrier, 1.0,
                        ext::make_shared<PlainVanillaPayoff>(c.lower > 0 ? Option::Put : Option::Call,
                                                             c.lower > 0 ? 1e-6 * c.model.spot : 1e6 * c.model.spot),
                        european);
    check.setPricingEngine(ext::make_shared<AnalyticBarrierEngine>(process));
    // The check option is worth the discounted no-touch, so a touch is compared through its
    // complement to the discount factor.
    const double ql = c.product == "DNT" ? check.NPV() : discount - check.NPV();
    r.method = "reflection formula; QuantLib AnalyticBarrierEngine's knock-in rebate differs by " +
               fixed("%.1e", ql - r.value);
  } else {
    DoubleBarrierOption option(DoubleBarrier::KnockOut, c.lower, c.upper, 0.0,
                               ext::make_shared<CashOrNothingPayoff>(Option::Call, c.strike, 1.0), european);
    option.setPricingEngine(ext::make_shared<AnalyticDoubleBarrierBinaryEngine>(process));
    const double noTouch = option.NPV();
    // Exactly one of touch and no-touch pays its unit at maturity, so together they are worth the
    // discount factor.
    r.value = c.product == "DNT" ? noTouch : discount - noTouch;
    r.method = "QuantLib AnalyticDoubleBarrierBinaryEngine (Hui's series)";
  }
  // A fixed allowance relative to spot, 1e-7 at a spot of 100, not an error measured from the
  // engines.
  r.uncertainty = 1e-9 * c.model.spot;
  r.seconds = seconds(start);
  return r;
}

// Extrapolates the early-exercise premium over steps and then space, and adds it to the formula's
// European price. quick uses three space grids, fewer steps and no extra grid.
TrustReference fdAmericanReference(const TrustCase& c, bool quick) {
  const auto start = std::chrono::steady_clock::now();
  const Market mk = marketOf(c.model);
  const auto model = hestonOf(mk, c.model);
  const auto payoff = ext::make_shared<PlainVanillaPayoff>(typeOf(c), c.strike);
  VanillaOption american(payoff, ext::make_shared<AmericanExercise>(today, mk.maturity));
  VanillaOption european(payoff, ext::make_shared<EuropeanExercise>(mk.maturity));
  // The exercise condition, applied after each step, makes the time error
  // first order while the space error is second: each space grid is priced at
  // three step counts and extrapolated in the step first, then the
  // time-extrapolated premiums are extrapolated over the space grids.
  const std::vector<double> spaces =
      quick ? std::vector<double>{1, 1.4142135623730951, 2}
            : std::vector<double>{1, 1.4142135623730951, 2, 2.8284271247461903, 4};
  // Twice the steps from two years on, where the time error is the larger.
  const Size unit = (quick ? 100 : 250) * (c.model.maturity >= 2 ? 2 : 1);
  const std::vector<Size> steps = {unit, 2 * unit, 4 * unit};
  std::vector<double> timeFine, timeCoarse, plainFine;
  double finestPremium = 0;
  // Adds one space grid to the ladder. Calls must come with k growing by √2, because extrapolate
  // assumes that ratio and finestPremium keeps the value of the last call.
  auto addSpace = [&](double k) {
    // The grid runs from 141 × 71 at k = 1 to 566 × 283 at k = 4; the optional sixth is 800 × 400.
    const auto x = static_cast<Size>(std::lround(141.4213562373095 * k));
    const auto v = static_cast<Size>(std::lround(70.71067811865476 * k));
    std::vector<double> premium, plain;
    for (Size t : steps) {
      // Both options use the same engine settings, so the grid error they share drops out of the
      // difference.
      const auto engine = ext::make_shared<FdHestonVanillaEngine>(model, t, x, v, 2);
      american.setPricingEngine(engine);
      european.setPricingEngine(engine);
      const double a = american.NPV();
      premium.push_back(a - european.NPV());
      plain.push_back(a);
    }
    finestPremium = premium.back();
    // Halving the step halves a first-order error, so 2·fine − coarse removes it: premiums 0.104,
    // 0.102 and 0.101 give 0.100 from either pair. The coarser pair is kept to show how far the
    // step extrapolation still moves.
    timeFine.push_back(2 * premium[2] - premium[1]);
    timeCoarse.push_back(2 * premium[1] - premium[0]);
    plainFine.push_back(2 * plain[2] - plain[1]);
  };
  for (double k : spaces) {
    addSpace(k);
  }
  const TrustReference eu = formulaPrice(c, c.strike, typeOf(c));
  // Sums the space uncertainty, the change between the two step pairs and the formula's own
  // uncertainty, the same three parts as the final figure, so that the test for another grid
  // judges what will be reported.
  auto uncertaintyNow = [&] {
    return extrapolate(timeFine, std::sqrt(2.0)).uncertainty +
           std::fabs(extrapolate(timeFine, std::sqrt(2.0)).value - extrapolate(timeCoarse, std::sqrt(2.0)).value) +
           eu.uncertainty;
  };
  // A sixth, finer space grid where five leave the reference too uncertain to judge the row.
  double kTop = spaces.back();
  // The reference has to be three times finer than the accuracy asked of the row; otherwise one
  // more space grid is paid for.
  if (!quick && uncertaintyNow() > askedAccuracy(c) / 3.0) {
    kTop *= std::sqrt(2.0);
    addSpace(kTop);
  }
  const Extrapolated e = extrapolate(timeFine, std::sqrt(2.0));
  const Extrapolated e2 = extrapolate(timeCoarse, std::sqrt(2.0));
  // The American price without the premium split, used only for the comparison in the method text.
  const Extrapolated a = extrapolate(plainFine, std::sqrt(2.0));
  TrustReference r;
  r.id = c.id;
  r.value = eu.value + e.value;
  const double timeChange = std::fabs(e.value - e2.value);
  r.uncertainty = e.uncertainty + timeChange + eu.uncertainty;
  r.method = "QuantLib FdHestonVanillaEngine premium (American − European on the same grid; (x,v) = (141,71) to (" +
             std::to_string(std::lround(141.4213562373095 * kTop)) + "," +
             std::to_string(std::lround(70.71067811865476 * kTop)) + ") each at " + std::to_string(steps[0]) + "/" +
             std::to_string(steps[1]) + "/" + std::to_string(steps[2]) +
             " steps, extrapolated in the step at first order, then in space at order " + fixed("%.2f", e.order) +
             " ± " + fixed("%.1e", e.uncertainty) + "; from the two coarser step counts it moves by " +
             fixed("%.1e", timeChange) + "; finest premium " + fixed("%.6f", finestPremium) +
             ") + formula European; plain FD American so extrapolated differs by " + fixed("%.1e", a.value - r.value);
  r.seconds = seconds(start);
  return r;
}

// Prices a knock-out or no-touch on a grid ladder, fits out the h and h² errors, and turns the
// result into a touch or knock-in at the end where the product asks for one.
TrustReference fdBarrierReference(const TrustCase& c, bool quick) {
  const auto start = std::chrono::steady_clock::now();
  const Market mk = marketOf(c.model);
  const auto model = hestonOf(mk, c.model);
  const auto european = ext::make_shared<EuropeanExercise>(mk.maturity);
  const bool single = c.lower == 0 || c.upper == 0;
  const bool binary = c.product == "DNT" || c.product == "Touch";
  // A knock-in and a touch are priced through the knock-out and the no-touch.
  const auto vanillaPayoff = ext::make_shared<PlainVanillaPayoff>(typeOf(c), c.strike);
  // A cash-or-nothing call struck at zero pays 1 at any positive final spot, so with knock-out
  // barriers it becomes the no-touch.
  const ext::shared_ptr<StrikedTypePayoff> payoff =
      binary ? ext::shared_ptr<StrikedTypePayoff>(ext::make_shared<CashOrNothingPayoff>(Option::Call, 0.0, 1.0))
             : ext::shared_ptr<StrikedTypePayoff>(vanillaPayoff);
  const double rebate = c.product == "Barrier" ? c.rebate : 0.0;
  // Knock-in = European − knock-out holds only without a rebate, so this case is refused before
  // any grid is priced.
  if (c.product == "KnockIn" && c.rebate != 0) {
    throw std::runtime_error("no FD reference for a knock-in with a rebate");
  }
  const std::vector<double> scales =
      quick ? std::vector<double>{1, 1.4142135623730951, 2}
            : std::vector<double>{1, 1.4142135623730951, 2, 2.8284271247461903, 4, 5.656854249492381};
  std::vector<double> p;
  // Refines space, variance and time by the same factor, so one spacing h describes the whole
  // grid: (100, 50, 50) at k = 1 and (566, 283, 283) at k = 5.657.
  auto addGrid = [&](double k) {
    const auto x = static_cast<Size>(std::lround(100 * k));
    const auto v = static_cast<Size>(std::lround(50 * k));
    const auto t = static_cast<Size>(std::lround(50 * k));
    if (single) {
      const double barrier = c.lower > 0 ? c.lower : c.upper;
      BarrierOption option(c.lower > 0 ? Barrier::DownOut : Barrier::UpOut, barrier, rebate, payoff, european);
      option.setPricingEngine(ext::make_shared<FdHestonBarrierEngine>(model, t, x, v, 0));
      p.push_back(option.NPV());
    } else {
      DoubleBarrierOption option(DoubleBarrier::KnockOut, c.lower, c.upper, rebate, payoff, european);
      option.setPricingEngine(ext::make_shared<FdHestonDoubleBarrierEngine>(model, t, x, v, 0));
      p.push_back(option.NPV());
    }
  };
  for (double k : scales) {
    addGrid(k);
  }
  // First order at a barrier: extrapolate the differences of h-steps by
  // orders 1 then 2 (a fit of p0 + a h + b h² to the last three rungs).
  auto fit = [&](std::size_t i) {
    const double q = std::sqrt(2.0);
    const double r1 = p[i] + (p[i] - p[i - 1]) / (q - 1.0);
    const double r0 = p[i - 1] + (p[i - 1] - p[i - 2]) / (q - 1.0);
    return r1 + (r1 - r0) / (q * q - 1.0);
  };
  // With four or more grids this is the change between the last two fits. A quick run has three
  // grids and one fit, so the distance from the finest grid's value is used instead.
  auto spread = [&] {
    const std::size_t n = p.size();
    return n >= 4 ? std::fabs(fit(n - 1) - fit(n - 2)) : std::fabs(fit(n - 1) - p[n - 1]);
  };
  // Up to two finer grids where six leave the reference too uncertain for the accuracy asked.
  double kTop = scales.back();
  // The spread is taken again after each added grid, so the loop can stop after one. The largest
  // possible grid is k = 11.314, or (1131, 566, 566).
  for (int extra = 0; !quick && extra < 2 && spread() > askedAccuracy(c) / 3.0; ++extra) {
    kTop *= std::sqrt(2.0);
    addGrid(kTop);
  }
  const std::size_t n = p.size();
  double value = fit(n - 1);
  double uncertainty = spread();
  TrustReference r;
  r.id = c.id;
  const double discount = std::exp(-c.model.rate * c.model.maturity);
  std::string how = "QuantLib " + std::string(single ? "FdHestonBarrierEngine" : "FdHestonDoubleBarrierEngine") +
                    " (x,v,t) = (100,50,50) to (" + std::to_string(std::lround(100 * kTop)) + "," +
                    std::to_string(std::lround(50 * kTop)) + "," + std::to_string(std::lround(50 * kTop)) +
                    ") fitted in h and h² (finest " +
                    fixed("%.6f", p.back()) + ")";
  // The fit above is always a knock-out or no-touch price. Subtracting it from the discount factor
  // adds no uncertainty, while the knock-in branch also takes on that of the European price.
  if (c.product == "Touch") {
    value = discount - value;
    how += ", touch = e^(-rT) − no-touch";
  } else if (c.product == "KnockIn") {
    const TrustReference eu = formulaPrice(c, c.strike, typeOf(c));
    value = eu.value - value;
    uncertainty += eu.uncertainty;
    how += ", knock-in = formula European − knock-out";
  }
  r.value = value;
  r.uncertainty = uncertainty;
  r.method = how;
  r.seconds = seconds(start);
  return r;
}

}  // namespace bench

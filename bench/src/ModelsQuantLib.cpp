#include "ModelsQuantLib.h"

#include <algorithm>
#include <cmath>
#include <ql/exercise.hpp>
#include <ql/methods/finitedifferences/meshers/fdmblackscholesmesher.hpp>
#include <ql/methods/finitedifferences/meshers/fdmhestonvariancemesher.hpp>
#include <ql/methods/finitedifferences/meshers/fdmmeshercomposite.hpp>
#include <ql/methods/finitedifferences/solvers/fdmbatessolver.hpp>
#include <ql/methods/finitedifferences/stepconditions/fdmstepconditioncomposite.hpp>
#include <ql/methods/finitedifferences/utilities/fdminnervaluecalculator.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/models/equity/batesmodel.hpp>
#include <ql/models/equity/piecewisetimedependenthestonmodel.hpp>
#include <ql/models/parameter.hpp>
#include <ql/pricingengines/vanilla/analyticptdhestonengine.hpp>
#include <ql/pricingengines/vanilla/batesengine.hpp>
#include <ql/pricingengines/vanilla/fdbatesvanillaengine.hpp>
#include <ql/processes/batesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/daycounters/actual360.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <stdexcept>

#include "ModelsTiming.h"
#include "Timing.h"

namespace bench {

namespace {

using namespace QuantLib;

const Date today(2, January, 2024);

Handle<YieldTermStructure> flat(double rate, const DayCounter& dc) {
  return Handle<YieldTermStructure>(ext::make_shared<FlatForward>(today, rate, dc, Continuous));
}

// T × 360 must be whole, so that both pricers see the same maturity.
Date batesMaturity(double maturity) {
  const double days = maturity * 360.0;
  if (std::fabs(days - std::round(days)) > 1e-9) {
    throw std::runtime_error("the maturity is not a whole number of days over 360");
  }
  return today + static_cast<Integer>(std::lround(days));
}

ext::shared_ptr<BatesModel> batesModel(const HestonSet& m, const JumpSet& j) {
  Settings::instance().evaluationDate() = today;
  const DayCounter dc = Actual360();
  auto process = ext::make_shared<BatesProcess>(flat(m.rate, dc), flat(m.dividend, dc),
                                                Handle<Quote>(ext::make_shared<SimpleQuote>(m.spot)), m.v0, m.kappa,
                                                m.theta, m.sigma, m.rho, j.intensity, j.mean, j.vol);
  return ext::make_shared<BatesModel>(process);
}

PeerValue europeanTimed(const ext::shared_ptr<PricingEngine>& engine, bool isPut, double strike, const Date& maturity,
                        double budget) {
  const auto payoff = ext::make_shared<PlainVanillaPayoff>(isPut ? Option::Put : Option::Call, strike);
  const auto exercise = ext::make_shared<EuropeanExercise>(maturity);
  PeerValue v;
  const BatchTimed t = batchTimed(
      [&] {
        VanillaOption option(payoff, exercise);
        option.setPricingEngine(engine);
        v.price = option.NPV();
      },
      budget);
  v.seconds = t.seconds;
  v.runs = t.calls;
  return v;
}

}  // namespace

PeerValue batesEuropean(const HestonSet& m, const JumpSet& j, bool isPut, double strike, const Quadrature& q,
                        double budget) {
  const auto model = batesModel(m, j);
  const ext::shared_ptr<PricingEngine> engine =
      q.lobatto ? ext::make_shared<BatesEngine>(model, q.relativeTolerance, 1000000)
                : ext::make_shared<BatesEngine>(model, static_cast<Size>(q.laguerreOrder));
  return europeanTimed(engine, isPut, strike, batesMaturity(m.maturity), budget);
}

PeerValue piecewiseEuropean(const PiecewiseSet& m, bool isPut, double strike, const Quadrature& q, double budget) {
  Settings::instance().evaluationDate() = today;
  const DayCounter dc = Actual365Fixed();
  const Time maturity = m.days / 365.0;
  std::vector<Time> grid = m.breaks;
  grid.push_back(std::max(maturity, m.breaks.empty() ? maturity : m.breaks.back() + 1.0));
  auto piecewise = [&](const std::vector<double>& values, const Constraint& constraint) {
    PiecewiseConstantParameter p(m.breaks, constraint);
    for (std::size_t i = 0; i < values.size(); ++i) {
      p.setParam(i, values[i]);
    }
    return p;
  };
  auto model = ext::make_shared<PiecewiseTimeDependentHestonModel>(
      flat(m.rate, dc), flat(m.dividend, dc), Handle<Quote>(ext::make_shared<SimpleQuote>(m.spot)), m.v0,
      piecewise(m.theta, PositiveConstraint()), piecewise(m.kappa, PositiveConstraint()),
      piecewise(m.sigma, PositiveConstraint()), piecewise(m.rho, BoundaryConstraint(-1.0, 1.0)),
      TimeGrid(grid.begin(), grid.end()));
  const ext::shared_ptr<PricingEngine> engine =
      q.lobatto ? ext::make_shared<AnalyticPTDHestonEngine>(model, q.relativeTolerance, 1000000)
                : ext::make_shared<AnalyticPTDHestonEngine>(model, static_cast<Size>(q.laguerreOrder));
  return europeanTimed(engine, isPut, strike, today + m.days, budget);
}

PeerValue fdBates(const HestonSet& m, const JumpSet& j, bool american, bool isPut, double strike, const PeerGrid& g,
                  double budget, int maxRuns) {
  const auto model = batesModel(m, j);
  const Date maturity = batesMaturity(m.maturity);
  const auto payoff = ext::make_shared<PlainVanillaPayoff>(isPut ? Option::Put : Option::Call, strike);
  ext::shared_ptr<Exercise> exercise = ext::make_shared<EuropeanExercise>(maturity);
  if (american) {
    exercise = ext::make_shared<AmericanExercise>(today, maturity);
  }
  const auto engine = ext::make_shared<FdBatesVanillaEngine>(model, static_cast<Size>(g.t), static_cast<Size>(g.x),
                                                             static_cast<Size>(g.v), 0, FdmSchemeDesc::Hundsdorfer());
  PeerValue v;
  const Timed t = medianTime(
      [&] {
        VanillaOption option(payoff, exercise);
        option.setPricingEngine(engine);
        v.price = option.NPV();
      },
      budget, maxRuns);
  v.seconds = t.seconds;
  v.runs = t.runs;
  return v;
}

PeerValue fdBatesSolver(const HestonSet& m, const JumpSet& j, bool american, bool isPut, double strike,
                        const PeerGrid& g, int integralOrder, double sLow, double sHigh) {
  Settings::instance().evaluationDate() = today;
  const DayCounter dc = Actual360();
  const Handle<Quote> spot(ext::make_shared<SimpleQuote>(m.spot));
  auto process = ext::make_shared<BatesProcess>(flat(m.rate, dc), flat(m.dividend, dc), spot, m.v0, m.kappa, m.theta,
                                                m.sigma, m.rho, j.intensity, j.mean, j.vol);
  const Date maturity = batesMaturity(m.maturity);
  const Time t = dc.yearFraction(today, maturity);
  const auto payoff = ext::make_shared<PlainVanillaPayoff>(isPut ? Option::Put : Option::Call, strike);
  ext::shared_ptr<Exercise> exercise = ext::make_shared<EuropeanExercise>(maturity);
  if (american) {
    exercise = ext::make_shared<AmericanExercise>(today, maturity);
  }
  PeerValue v;
  const Timed timed = medianTime(
      [&] {
        const FdmHestonVarianceMesher variance(static_cast<Size>(g.v), process, t,
                                               std::max<Size>(5, static_cast<Size>(g.t) / 50));
        const auto logSpot = ext::make_shared<FdmBlackScholesMesher>(
            static_cast<Size>(g.x),
            FdmBlackScholesMesher::processHelper(spot, process->dividendYield(), process->riskFreeRate(),
                                                 variance.volaEstimate()),
            t, strike, std::log(sLow), std::log(sHigh), 0.0001, 1.5, std::pair<Real, Real>(strike, 0.1));
        const auto mesher =
            ext::make_shared<FdmMesherComposite>(logSpot, ext::make_shared<Fdm1dMesher>(variance));
        const auto calculator = ext::make_shared<FdmLogInnerValue>(payoff, mesher, 0);
        const auto condition =
            FdmStepConditionComposite::vanillaComposite(DividendSchedule(), exercise, mesher, calculator, today, dc);
        const FdmSolverDesc desc = {mesher, FdmBoundaryConditionSet(), condition, calculator, t,
                                    static_cast<Size>(g.t), 0};
        const FdmBatesSolver solver(Handle<BatesProcess>(process), desc, FdmSchemeDesc::Hundsdorfer(),
                                    static_cast<Size>(integralOrder));
        v.price = solver.valueAt(m.spot, m.v0);
      },
      0.0, 1);
  v.seconds = timed.seconds;
  v.runs = timed.runs;
  return v;
}

}  // namespace bench

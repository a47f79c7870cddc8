// QuantLib's own fits of the piecewise and Bates models to the DAX surface
// (its Levenberg-Marquardt with differences, its test's end criteria, the
// helpers of its DAX test) against ours from the same starts: the same optimum.
#include <gtest/gtest.h>

#include <ql/math/optimization/endcriteria.hpp>
#include <ql/math/optimization/levenbergmarquardt.hpp>
#include <ql/models/equity/batesmodel.hpp>
#include <ql/models/equity/hestonmodelhelper.hpp>
#include <ql/models/equity/piecewisetimedependenthestonmodel.hpp>
#include <ql/models/parameter.hpp>
#include <ql/pricingengines/vanilla/analyticptdhestonengine.hpp>
#include <ql/pricingengines/vanilla/batesengine.hpp>
#include <ql/processes/batesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/termstructures/yield/zerocurve.hpp>
#include <ql/time/calendars/target.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

#include <cmath>
#include <vector>

#include "Calibration/ExtendedCalibration.h"
#include "DaxSurface.h"

namespace Tarvik {
namespace {

namespace ql = QuantLib;

// QuantLib's DAX test: its zero curve, no dividends, maturities in weeks.
struct QuantLibDax {
  ql::Date today{5, ql::July, 2002};
  ql::Handle<ql::YieldTermStructure> riskFree, dividend;
  std::vector<ql::ext::shared_ptr<ql::CalibrationHelper>> helpers;

  QuantLibDax() {
    ql::Settings::instance().evaluationDate() = today;
    const ql::DayCounter dc = ql::Actual365Fixed();
    const ql::Integer t[] = {13, 41, 75, 165, 256, 345, 524, 703};
    const ql::Rate r[] = {0.0357, 0.0349, 0.0341, 0.0355, 0.0359, 0.0368, 0.0386, 0.0401};
    std::vector<ql::Date> dates{today};
    std::vector<ql::Rate> rates{0.0357};
    for (int i = 0; i < 8; ++i) {
      dates.push_back(today + t[i]);
      rates.push_back(r[i]);
    }
    riskFree = ql::Handle<ql::YieldTermStructure>(ql::ext::make_shared<ql::ZeroCurve>(dates, rates, dc));
    dividend = ql::Handle<ql::YieldTermStructure>(ql::ext::make_shared<ql::FlatForward>(today, 0.0, dc));
    for (const MarketQuote& q : daxQuotes()) {
      const int weeks = static_cast<int>(std::lround(q.maturity * 365.0 / 7.0));
      helpers.push_back(ql::ext::make_shared<ql::HestonModelHelper>(
          ql::Period(weeks, ql::Weeks), ql::TARGET(), daxSpot, q.strike,
          ql::Handle<ql::Quote>(ql::ext::make_shared<ql::SimpleQuote>(q.vol)), riskFree, dividend,
          ql::BlackCalibrationHelper::ImpliedVolError));
    }
  }

  void fit(const ql::ext::shared_ptr<ql::CalibratedModel>& model,
           const ql::ext::shared_ptr<ql::PricingEngine>& engine) {
    for (auto& h : helpers) ql::ext::static_pointer_cast<ql::BlackCalibrationHelper>(h)->setPricingEngine(engine);
    ql::LevenbergMarquardt om(1e-8, 1e-8, 1e-8);
    model->calibrate(helpers, om, ql::EndCriteria(400, 40, 1.0e-8, 1.0e-8, 1.0e-8));
  }

  double sum() const {
    double s = 0.0;
    for (const auto& h : helpers) s += 1e4 * h->calibrationError() * h->calibrationError();
    return s;
  }
};

void expectNumbers(const std::vector<double>& ours, const std::vector<double>& theirs) {
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t k = 0; k < ours.size(); ++k) {
    EXPECT_NEAR(ours[k], theirs[k], 2e-4 * std::fabs(theirs[k])) << "number " << k;
  }
}

// κ piecewise at 0.25 from QuantLib's test start (v0 0.1, κ 10, θ 0.1, σ 0.5,
// ρ -0.5) with the Andersen-Piterbarg engine at 64 Laguerre nodes.
TEST(QuantLibShapedFit, PiecewiseKappaReachesQuantLibsOptimum) {
  QuantLibDax dax;
  ql::PiecewiseConstantParameter kappa(std::vector<ql::Time>{0.25}, ql::PositiveConstraint());
  kappa.setParam(0, 10.0);
  kappa.setParam(1, 10.0);
  const std::vector<ql::Time> times{0.25, 10.0};
  auto model = ql::ext::make_shared<ql::PiecewiseTimeDependentHestonModel>(
      dax.riskFree, dax.dividend, ql::Handle<ql::Quote>(ql::ext::make_shared<ql::SimpleQuote>(daxSpot)), 0.1,
      ql::ConstantParameter(0.1, ql::PositiveConstraint()), kappa, ql::ConstantParameter(0.5, ql::PositiveConstraint()),
      ql::ConstantParameter(-0.5, ql::BoundaryConstraint(-1.0, 1.0)), ql::TimeGrid(times.begin(), times.end()));
  dax.fit(model, ql::ext::make_shared<ql::AnalyticPTDHestonEngine>(
                     model, ql::AnalyticPTDHestonEngine::AndersenPiterbarg,
                     ql::AnalyticPTDHestonEngine::Integration::gaussLaguerre(64)));

  const std::vector<MarketQuote> quotes = daxQuotes();
  const ModelShape shape{{0.25}, {true, false, false, false}, false};
  const ShapeLayout layout(shape, quotes.back().maturity);
  const ShapedCalibrationResult ours =
      calibrateShaped(daxSpot, quotes, shape, layout.uniform({10.0, 0.1, 0.5, -0.5, 0.1}, 0, 0, 0), {});
  EXPECT_NEAR(1e4 * ours.sumSquares, dax.sum(), 1e-3);
  const ShapedModel& m = ours.model;
  expectNumbers({m.pieces[0].kappa, m.pieces[1].kappa, m.pieces[0].theta, m.pieces[0].sigma, m.pieces[0].rho, m.v0},
                {model->kappa(0.1), model->kappa(1.0), model->theta(0.1), model->sigma(0.1), model->rho(0.1),
                 model->v0()});
}

// Bates from the Heston optimum with jumps λ 0.5, ν -0.1, δ 0.1 (QuantLib's
// Levenberg-Marquardt from its test's start stops where σ has run to 0, Σ 89;
// its test fits by a simplex), BatesEngine at 64 nodes.
TEST(QuantLibShapedFit, BatesReachesQuantLibsOptimum) {
  QuantLibDax dax;
  const double start[8] = {15.6627, 0.07459121, 3.361918, -0.5114917, 0.1956615, 0.5, -0.1, 0.1};
  auto process = ql::ext::make_shared<ql::BatesProcess>(
      dax.riskFree, dax.dividend, ql::Handle<ql::Quote>(ql::ext::make_shared<ql::SimpleQuote>(daxSpot)), start[4],
      start[0], start[1], start[2], start[3], start[5], start[6], start[7]);
  auto model = ql::ext::make_shared<ql::BatesModel>(process);
  dax.fit(model, ql::ext::make_shared<ql::BatesEngine>(model, 64));

  const std::vector<MarketQuote> quotes = daxQuotes();
  const ModelShape shape{{}, {false, false, false, false}, true};
  const ShapeLayout layout(shape, quotes.back().maturity);
  const ShapedCalibrationResult ours = calibrateShaped(
      daxSpot, quotes, shape,
      layout.uniform({start[0], start[1], start[2], start[3], start[4]}, start[5], start[6], start[7]), {});
  EXPECT_NEAR(1e4 * ours.sumSquares, dax.sum(), 1e-3);
  const ShapedModel& m = ours.model;
  const ModelPiece& p = m.pieces.front();
  expectNumbers({p.kappa, p.theta, p.sigma, p.rho, m.v0, m.jumpIntensity, m.jumpMean, m.jumpVol},
                {model->kappa(), model->theta(), model->sigma(), model->rho(), model->v0(), model->lambda(),
                 model->nu(), model->delta()});
}

}  // namespace
}  // namespace Tarvik

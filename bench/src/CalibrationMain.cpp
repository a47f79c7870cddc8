// The DAX calibration against QuantLib in one run, one thread: QuantLib's
// LevenbergMarquardt with AnalyticHestonEngine(64) from its own test's start,
// against ours from the same start; one evaluation of the surface inside each;
// and the optimisers compared on our surface: our Levenberg-Marquardt and GSL's
// trust-region one with the analytic Jacobian, GSL's with differences. Then the
// piecewise (κ changing at 0.25) and Bates fits beside QuantLib's of the same
// models from its tests' starts: AnalyticPTDHestonEngine (Andersen-Piterbarg at
// 64 Laguerre nodes, and its default) and BatesEngine (64 nodes, and 144).
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <ql/math/optimization/endcriteria.hpp>
#include <ql/math/optimization/levenbergmarquardt.hpp>
#include <ql/models/equity/batesmodel.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/models/equity/piecewisetimedependenthestonmodel.hpp>
#include <ql/models/parameter.hpp>
#include <ql/models/equity/hestonmodelhelper.hpp>
#include <ql/pricingengines/vanilla/analytichestonengine.hpp>
#include <ql/pricingengines/vanilla/analyticptdhestonengine.hpp>
#include <ql/pricingengines/vanilla/batesengine.hpp>
#include <ql/processes/batesprocess.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/termstructures/yield/zerocurve.hpp>
#include <ql/time/calendars/target.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <ql/version.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Calibration/ExtendedCalibration.h"
#include "Calibration/HestonCalibration.h"
#include "Calibration/LevenbergMarquardt.h"
#include "Calibration/VolSurfaceFit.h"
#include "DaxSurface.h"
#include "Timing.h"

namespace {

using Tarvik::HestonNumbers;
using Tarvik::MarketQuote;
using Tarvik::daxQuotes;

constexpr double spot = Tarvik::daxSpot;
const HestonNumbers testStart{1.0, 0.1, 0.5, -0.5, 0.1};  // κ, θ, σ, ρ, v0 of QuantLib's test
constexpr double budget = 3.0;                            // seconds of repeats for each median
constexpr int repeats = 15;

double sumOfSquares(const std::vector<double>& residuals) {
  double s = 0;
  for (double r : residuals) s += 1e4 * r * r;
  return s;
}

// QuantLib's DAX test, as test-suite/hestonmodel.cpp sets it up.
struct QuantLibDax {
  QuantLib::Date today{5, QuantLib::July, 2002};
  QuantLib::Handle<QuantLib::YieldTermStructure> riskFree, dividend;
  std::vector<QuantLib::ext::shared_ptr<QuantLib::CalibrationHelper>> helpers;

  explicit QuantLibDax(const std::vector<MarketQuote>& quotes) {
    using namespace QuantLib;
    Settings::instance().evaluationDate() = today;
    const DayCounter dc = Actual365Fixed();
    const Integer t[] = {13, 41, 75, 165, 256, 345, 524, 703};
    const Rate r[] = {0.0357, 0.0349, 0.0341, 0.0355, 0.0359, 0.0368, 0.0386, 0.0401};
    std::vector<Date> dates{today};
    std::vector<Rate> rates{0.0357};
    for (int i = 0; i < 8; ++i) {
      dates.push_back(today + t[i]);
      rates.push_back(r[i]);
    }
    riskFree = Handle<YieldTermStructure>(QuantLib::ext::make_shared<ZeroCurve>(dates, rates, dc));
    dividend = Handle<YieldTermStructure>(QuantLib::ext::make_shared<FlatForward>(today, 0.0, dc));
    for (const MarketQuote& q : quotes) {
      const int weeks = static_cast<int>(std::lround(q.maturity * 365.0 / 7.0));
      helpers.push_back(QuantLib::ext::make_shared<HestonModelHelper>(
          Period(weeks, Weeks), TARGET(), spot, q.strike,
          Handle<Quote>(QuantLib::ext::make_shared<SimpleQuote>(q.vol)), riskFree, dividend,
          BlackCalibrationHelper::ImpliedVolError));
    }
  }

  QuantLib::ext::shared_ptr<QuantLib::HestonModel> model(const HestonNumbers& s, int nodes) {
    using namespace QuantLib;
    auto process = QuantLib::ext::make_shared<HestonProcess>(riskFree, dividend,
                                                   Handle<Quote>(QuantLib::ext::make_shared<SimpleQuote>(spot)), s[4], s[0],
                                                   s[1], s[2], s[3]);
    auto m = QuantLib::ext::make_shared<HestonModel>(process);
    auto engine = nodes > 0 ? QuantLib::ext::make_shared<AnalyticHestonEngine>(m, nodes)
                            : QuantLib::ext::make_shared<AnalyticHestonEngine>(m);
    for (auto& h : helpers) QuantLib::ext::static_pointer_cast<BlackCalibrationHelper>(h)->setPricingEngine(engine);
    return m;
  }

  void setEngine(const QuantLib::ext::shared_ptr<QuantLib::PricingEngine>& engine) {
    for (auto& h : helpers) QuantLib::ext::static_pointer_cast<QuantLib::BlackCalibrationHelper>(h)->setPricingEngine(engine);
  }

  std::vector<double> errors() const {
    std::vector<double> e;
    for (const auto& h : helpers) e.push_back(h->calibrationError());
    return e;
  }
};

// Counts the model's changes of parameters: one per evaluation of the cost.
class Counter : public QuantLib::Observer {
 public:
  void update() override { ++count; }
  long count = 0;
};

// QuantLib's Levenberg-Marquardt on the DAX helpers with its tests' settings,
// the model's changes counted from 0.
template <class Model>
void quantLibCalibrate(QuantLibDax& dax, const QuantLib::ext::shared_ptr<Model>& model, Counter& counter) {
  counter.count = 0;
  counter.registerWith(model);
  QuantLib::LevenbergMarquardt om(1e-8, 1e-8, 1e-8);
  model->calibrate(dax.helpers, om, QuantLib::EndCriteria(400, 40, 1.0e-8, 1.0e-8, 1.0e-8));
}

struct Fit {
  std::string method;
  double seconds = 0;
  double sse = 0;
  HestonNumbers model{};
  long iterations = 0;
  long evaluations = 0;  // of the whole surface (with its Jacobian, for the analytic rows)
  std::string note;
};

std::string number(double x, const char* format = "%.7g") {
  char text[64];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

Fit quantLibFit(QuantLibDax& dax, int nodes) {
  using namespace QuantLib;
  Fit fit;
  fit.method = nodes > 0 ? "QuantLib LevenbergMarquardt, AnalyticHestonEngine(" + std::to_string(nodes) +
                               "), differences for the Jacobian"
                         : "QuantLib LevenbergMarquardt, AnalyticHestonEngine (default 144 nodes)";
  QuantLib::ext::shared_ptr<HestonModel> model;
  Counter counter;
  const bench::Timed t = bench::medianTime(
      [&] {
        model = dax.model(testStart, nodes);
        quantLibCalibrate(dax, model, counter);
        return 0;
      },
      budget, repeats);
  fit.seconds = t.seconds;
  fit.sse = sumOfSquares(dax.errors());
  fit.model = {model->kappa(), model->theta(), model->sigma(), model->rho(), model->v0()};
  fit.evaluations = counter.count;
  fit.iterations = -1;
  return fit;
}

Fit ourFit(const std::vector<MarketQuote>& quotes, double tolerance) {
  Fit fit;
  fit.method = "ours (X_BrantelCalibrate): Levenberg-Marquardt, analytic Jacobian, quadrature " +
               number(tolerance, "%.0e");
  Tarvik::CalibrationSettings settings;
  settings.quadratureTolerance = tolerance;
  Tarvik::CalibrationResult r;
  const bench::Timed t = bench::medianTime(
      [&] {
        r = Tarvik::calibrateHeston(spot, quotes, testStart, {}, settings);
        return 0;
      },
      budget, repeats);
  fit.seconds = t.seconds;
  fit.sse = sumOfSquares(r.residuals);
  fit.model = r.model;
  fit.iterations = r.iterations;
  fit.evaluations = r.surfaceEvaluations;
  fit.note = std::to_string(r.evaluations / std::max(r.surfaceEvaluations, 1)) +
             " characteristic-function nodes an evaluation";
  return fit;
}

// The same problem through GSL's nonlinear least squares (trust region, LM).
struct GslContext {
  Tarvik::VolSurfaceFit* fit;
  Eigen::VectorXd r;
  Eigen::MatrixXd J;
};

int gslF(const gsl_vector* x, void* p, gsl_vector* f) {
  auto* c = static_cast<GslContext*>(p);
  Eigen::VectorXd y(5);
  for (int k = 0; k < 5; ++k) y[k] = gsl_vector_get(x, k);
  if (!c->fit->evaluate(y, c->r, c->J)) return GSL_EDOM;
  for (Eigen::Index i = 0; i < c->r.size(); ++i) gsl_vector_set(f, i, c->r[i]);
  return GSL_SUCCESS;
}

int gslDf(const gsl_vector* x, void* p, gsl_matrix* J) {
  auto* c = static_cast<GslContext*>(p);
  Eigen::VectorXd y(5);
  for (int k = 0; k < 5; ++k) y[k] = gsl_vector_get(x, k);
  if (!c->fit->evaluate(y, c->r, c->J)) return GSL_EDOM;
  for (Eigen::Index i = 0; i < c->J.rows(); ++i)
    for (int k = 0; k < 5; ++k) gsl_matrix_set(J, i, k, c->J(i, k));
  return GSL_SUCCESS;
}

Fit gslFit(const std::vector<MarketQuote>& quotes, bool analytic) {
  Fit fit;
  fit.method = analytic ? "GSL gsl_multifit_nlinear (trust region, LM), analytic Jacobian"
                        : "GSL gsl_multifit_nlinear (trust region, LM), differences for the Jacobian";
  const std::size_t n = quotes.size();
  int status = 0;
  const bench::Timed t = bench::medianTime(
      [&] {
        Tarvik::VolSurfaceFit problem(spot, quotes);
        GslContext context{&problem, {}, {}};
        gsl_multifit_nlinear_fdf fdf;
        fdf.f = gslF;
        fdf.df = analytic ? gslDf : nullptr;
        fdf.fvv = nullptr;
        fdf.n = n;
        fdf.p = 5;
        fdf.params = &context;
        gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
        params.trs = gsl_multifit_nlinear_trs_lm;
        params.scale = gsl_multifit_nlinear_scale_more;
        params.solver = gsl_multifit_nlinear_solver_qr;
        gsl_multifit_nlinear_workspace* w =
            gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, 5);
        const Eigen::VectorXd y0 = Tarvik::unknownsFromModel(testStart);
        gsl_vector* x = gsl_vector_alloc(5);
        for (int k = 0; k < 5; ++k) gsl_vector_set(x, k, y0[k]);
        gsl_multifit_nlinear_init(x, &fdf, w);
        int info = 0;
        status = gsl_multifit_nlinear_driver(200, 1e-10, 1e-12, 1e-15, nullptr, nullptr, &info, w);
        const gsl_vector* best = gsl_multifit_nlinear_position(w);
        Eigen::VectorXd y(5);
        for (int k = 0; k < 5; ++k) y[k] = gsl_vector_get(best, k);
        fit.model = Tarvik::modelFromUnknowns(y);
        Eigen::VectorXd r;
        Eigen::MatrixXd J;
        problem.evaluate(y, r, J);
        fit.sse = 1e4 * r.squaredNorm();
        fit.iterations = static_cast<long>(gsl_multifit_nlinear_niter(w));
        fit.evaluations = static_cast<long>(fdf.nevalf + fdf.nevaldf);
        gsl_vector_free(x);
        gsl_multifit_nlinear_free(w);
        return 0;
      },
      budget, repeats);
  fit.seconds = t.seconds;
  fit.note = status == GSL_SUCCESS ? "converged" : std::string("status: ") + gsl_strerror(status);
  if (!analytic) fit.note += "; each evaluation computes the Jacobian's nodes too, unused";
  return fit;
}


// A piecewise or Bates fit: the numbers as text.
struct ShapedFit {
  std::string method;
  double seconds = 0, sse = 0;
  std::string numbers;
  long evaluations = 0;
  long iterations = -1;
};

std::string piecewiseNumbers(double k1, double k2, double theta, double sigma, double rho, double v0) {
  return "κ " + number(k1) + " then " + number(k2) + ", θ " + number(theta) + ", σ " + number(sigma) + ", ρ " +
         number(rho) + ", v0 " + number(v0);
}

std::string batesNumbers(const HestonNumbers& h, double lambda, double nu, double delta) {
  return "κ " + number(h[0]) + ", θ " + number(h[1]) + ", σ " + number(h[2]) + ", ρ " + number(h[3]) + ", v0 " +
         number(h[4]) + ", λ " + number(lambda) + ", ν " + number(nu) + ", δ " + number(delta);
}

// QuantLib's piecewise test: v0 0.1, κ 10 in both pieces, θ 0.1, σ 0.5, ρ -0.5, its grid {0.25, 10}.
ShapedFit quantLibPiecewise(QuantLibDax& dax, bool andersenPiterbarg) {
  using namespace QuantLib;
  ShapedFit fit;
  fit.method = andersenPiterbarg
                   ? "QuantLib LevenbergMarquardt, AnalyticPTDHestonEngine (Andersen-Piterbarg, 64 Laguerre nodes)"
                   : "QuantLib LevenbergMarquardt, AnalyticPTDHestonEngine (default, 144 Laguerre nodes)";
  ext::shared_ptr<PiecewiseTimeDependentHestonModel> model;
  Counter counter;
  const bench::Timed t = bench::medianTime(
      [&] {
        PiecewiseConstantParameter kappa(std::vector<Time>{0.25}, PositiveConstraint());
        kappa.setParam(0, 10.0);
        kappa.setParam(1, 10.0);
        const std::vector<Time> times{0.25, 10.0};
        model = ext::make_shared<PiecewiseTimeDependentHestonModel>(
            dax.riskFree, dax.dividend, Handle<Quote>(ext::make_shared<SimpleQuote>(spot)), 0.1,
            ConstantParameter(0.1, PositiveConstraint()), kappa, ConstantParameter(0.5, PositiveConstraint()),
            ConstantParameter(-0.5, BoundaryConstraint(-1.0, 1.0)), TimeGrid(times.begin(), times.end()));
        dax.setEngine(andersenPiterbarg
                          ? ext::make_shared<AnalyticPTDHestonEngine>(
                                model, AnalyticPTDHestonEngine::AndersenPiterbarg,
                                AnalyticPTDHestonEngine::Integration::gaussLaguerre(64))
                          : ext::make_shared<AnalyticPTDHestonEngine>(model));
        quantLibCalibrate(dax, model, counter);
        return 0;
      },
      budget, repeats);
  fit.seconds = t.seconds;
  fit.sse = sumOfSquares(dax.errors());
  fit.numbers = piecewiseNumbers(model->kappa(0.1), model->kappa(1.0), model->theta(0.1), model->sigma(0.1),
                                 model->rho(0.1), model->v0());
  fit.evaluations = counter.count;
  return fit;
}

// QuantLib's Bates test: v0 0.0433, κ 1, θ 0.0433, σ 1e-4, ρ 0, λ 1.1098, ν -0.1285, δ 0.1702 (its fit is a
// simplex; Levenberg-Marquardt here, as for the others).
// A Bates start: κ, θ, σ, ρ, v0, λ, ν, δ, and its words.
struct BatesStart {
  std::array<double, 8> numbers;
  const char* name;
};
const BatesStart quantLibsBatesStart{{1.0, 0.0433, 1e-4, 0.0, 0.0433, 1.1098, -0.1285, 0.1702}, "QuantLib's start"};
// The Heston optimum (QuantLib's, in calibrate.md) with jumps of -10 %: where the fit without a start begins.
const BatesStart hestonBatesStart{{15.6627, 0.07459121, 3.361918, -0.5114917, 0.1956615, 0.5, -0.1, 0.1},
                                  "from the Heston optimum with λ 0.5, ν −0.1, δ 0.1"};

ShapedFit quantLibBates(QuantLibDax& dax, int nodes, const BatesStart& from) {
  using namespace QuantLib;
  ShapedFit fit;
  fit.method = "QuantLib LevenbergMarquardt, BatesEngine (" + std::to_string(nodes) + " Laguerre nodes), " + from.name;
  const std::array<double, 8>& b = from.numbers;
  ext::shared_ptr<BatesModel> model;
  Counter counter;
  const bench::Timed t = bench::medianTime(
      [&] {
        auto process = ext::make_shared<BatesProcess>(dax.riskFree, dax.dividend,
                                                      Handle<Quote>(ext::make_shared<SimpleQuote>(spot)), b[4], b[0],
                                                      b[1], b[2], b[3], b[5], b[6], b[7]);
        model = ext::make_shared<BatesModel>(process);
        dax.setEngine(ext::make_shared<BatesEngine>(model, nodes));
        quantLibCalibrate(dax, model, counter);
        return 0;
      },
      budget, repeats);
  fit.seconds = t.seconds;
  fit.sse = sumOfSquares(dax.errors());
  fit.numbers = batesNumbers({model->kappa(), model->theta(), model->sigma(), model->rho(), model->v0()},
                             model->lambda(), model->nu(), model->delta());
  fit.evaluations = counter.count;
  return fit;
}

ShapedFit ourShaped(const std::vector<MarketQuote>& quotes, bool jumps, const BatesStart& from = quantLibsBatesStart) {
  ShapedFit fit;
  Tarvik::ModelShape shape;
  if (jumps) {
    shape.jumps = true;
  } else {
    shape.breaks = {0.25};
    shape.piecewise[0] = true;
  }
  const Tarvik::ShapeLayout layout(shape, quotes.back().maturity);
  const std::array<double, 8>& b = from.numbers;
  const Tarvik::ShapedModel start = jumps ? layout.uniform({b[0], b[1], b[2], b[3], b[4]}, b[5], b[6], b[7])
                                          : layout.uniform({10.0, 0.1, 0.5, -0.5, 0.1}, 0, 0, 0);
  fit.method = "ours (X_BrantelCalibrate \"" + std::string(jumps ? "Bates" : "Piecewise") +
               "\"): Levenberg-Marquardt, analytic Jacobian, quadrature 1e-12" +
               (jumps ? std::string(", ") + from.name : std::string());
  Tarvik::ShapedCalibrationResult r;
  const bench::Timed t = bench::medianTime(
      [&] {
        r = Tarvik::calibrateShaped(spot, quotes, shape, start, {});
        return 0;
      },
      budget, repeats);
  fit.seconds = t.seconds;
  fit.sse = sumOfSquares(r.residuals);
  const Tarvik::ModelPiece& p = r.model.pieces.front();
  fit.numbers = jumps ? batesNumbers({p.kappa, p.theta, p.sigma, p.rho, r.model.v0}, r.model.jumpIntensity,
                                     r.model.jumpMean, r.model.jumpVol)
                      : piecewiseNumbers(p.kappa, r.model.pieces.back().kappa, p.theta, p.sigma, p.rho, r.model.v0);
  fit.evaluations = r.surfaceEvaluations;
  fit.iterations = r.iterations;
  return fit;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "bench/results";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  }
  gsl_set_error_handler_off();
  const std::vector<MarketQuote> quotes = daxQuotes();
  QuantLibDax dax(quotes);

  const Fit ql64 = quantLibFit(dax, 64);
  const Fit ql144 = quantLibFit(dax, 0);
  const Fit ours = ourFit(quotes, 1e-12);
  const Fit oursLoose = ourFit(quotes, 1e-10);
  const Fit gslAnalytic = gslFit(quotes, true);
  const Fit gslDifferences = gslFit(quotes, false);

  // One evaluation of the surface: QuantLib's 104 implied-volatility errors with
  // its 64-node engine, ours with the Jacobian, both at the test's start.
  auto model = dax.model(testStart, 64);
  const std::vector<QuantLib::Real> at{testStart[1], testStart[0], testStart[2], testStart[3], testStart[4]};
  QuantLib::Array parameters(at.begin(), at.end());  // θ, κ, σ, ρ, v0: the model's own order
  double flip = 1e-9;
  const bench::Timed qlSurface = bench::medianTime(
      [&] {
        parameters[0] += flip;  // a change of model, so that every helper prices again
        flip = -flip;
        model->setParams(parameters);
        return dax.errors().size();
      },
      1.0, 200);
  Tarvik::VolSurfaceFit surface(spot, quotes);
  Eigen::VectorXd r;
  Eigen::MatrixXd J;
  const Eigen::VectorXd y = Tarvik::unknownsFromModel(testStart);
  const bench::Timed ourSurface = bench::medianTime([&] { return surface.evaluate(y, r, J); }, 1.0, 200);
  const long nodes = static_cast<long>(surface.evaluations() / std::max(ourSurface.runs, 1));

  std::string md = std::string("# The DAX calibration against QuantLib ") + QL_VERSION + "\n\n" +
                   "One run, one thread (`scripts/bench --calibration`). The DAX surface of 5 July 2002 "
                   "(`data/dax-2002/`, 104 quotes), fitted by implied-volatility error from QuantLib's test "
                   "start v0 0.1, κ 1, θ 0.1, σ 0.5, ρ −0.5. Times are medians of repeated runs. SSE is Σ(100 × "
                   "vol error)²; QuantLib's accurate optimum is 177.23333. Evaluations: of the whole surface "
                   "(QuantLib: changes of the model's parameters, each pricing 104 options; ours: residuals with "
                   "the Jacobian).\n\n"
                   "| method | ms | SSE | κ | θ | σ | ρ | v0 | iterations | evaluations | note |\n"
                   "|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const Fit* f : {&ql64, &ql144, &ours, &oursLoose, &gslAnalytic, &gslDifferences}) {
    md += "| " + f->method + " | " + number(1e3 * f->seconds, "%.1f") + " | " + number(f->sse, "%.5f") + " | " +
          number(f->model[0]) + " | " + number(f->model[1]) + " | " + number(f->model[2]) + " | " +
          number(f->model[3]) + " | " + number(f->model[4]) + " | " +
          (f->iterations >= 0 ? std::to_string(f->iterations) : std::string("")) + " | " +
          std::to_string(f->evaluations) + " | " + f->note + " |\n";
  }
  md += "\nRatios (QuantLib's time over ours):\n\n| | ratio |\n|---|---|\n";
  md += "| calibration, QuantLib AnalyticHestonEngine(64) / ours | " + number(ql64.seconds / ours.seconds, "%.1f") +
        " |\n";
  md += "| calibration, QuantLib default engine / ours | " + number(ql144.seconds / ours.seconds, "%.1f") + " |\n";
  md += "| one surface evaluation: QuantLib's 104 errors (64 nodes) / ours with the Jacobian | " +
        number(qlSurface.seconds / ourSurface.seconds, "%.1f") + " |\n";
  md += "\nOne surface evaluation at the start: QuantLib " + number(1e3 * qlSurface.seconds, "%.2f") +
        " ms (104 prices and implied volatilities; its Jacobian by differences takes five more), ours " +
        number(1e3 * ourSurface.seconds, "%.2f") + " ms (104 residuals and their 104 × 5 Jacobian from " +
        std::to_string(nodes) + " characteristic-function nodes over 8 maturities).\n";
  // The piecewise and Bates fits.
  const ShapedFit ourPiecewise = ourShaped(quotes, false);
  const ShapedFit qlPiecewiseAP = quantLibPiecewise(dax, true);
  const ShapedFit qlPiecewise = quantLibPiecewise(dax, false);
  const ShapedFit ourBates = ourShaped(quotes, true);
  const ShapedFit qlBates64 = quantLibBates(dax, 64, quantLibsBatesStart);
  const ShapedFit qlBates = quantLibBates(dax, 144, quantLibsBatesStart);
  const ShapedFit ourBatesNear = ourShaped(quotes, true, hestonBatesStart);
  const ShapedFit qlBatesNear64 = quantLibBates(dax, 64, hestonBatesStart);
  md += "\n## Piecewise Heston and Bates\n\nThe same surface and timing; κ piecewise with a break at 0.25 (θ, σ, "
        "ρ, v0 one number each) from QuantLib's test start (v0 0.1, κ 10 in both pieces, θ 0.1, σ 0.5, ρ −0.5; "
        "its test expects SSE 74.4 ± 1), and Bates from QuantLib's test start (v0 0.0433, κ 1, θ 0.0433, σ 1e-4, "
        "ρ 0, λ 1.1098, ν −0.1285, δ 0.1702; its test, a simplex, expects 36.6 ± 2.5), and again from the Heston optimum with small jumps. QuantLib's fits "
        "are its Levenberg-Marquardt with the test's end criteria, the Jacobian by differences; its Bates fit from its "
        "own start stops where σ has run to 0.\n\n"
        "| method | ms | SSE | model | iterations | evaluations |\n|---|---|---|---|---|---|\n";
  for (const ShapedFit* f :
       {&ourPiecewise, &qlPiecewiseAP, &qlPiecewise, &ourBates, &qlBates64, &qlBates, &ourBatesNear, &qlBatesNear64}) {
    md += "| " + f->method + " | " + number(1e3 * f->seconds, "%.1f") + " | " + number(f->sse, "%.5f") + " | " +
          f->numbers + " | " + (f->iterations >= 0 ? std::to_string(f->iterations) : std::string("")) + " | " +
          std::to_string(f->evaluations) + " |\n";
  }
  md += "\n| | ratio |\n|---|---|\n";
  md += "| piecewise: QuantLib Andersen-Piterbarg (64) / ours | " +
        number(qlPiecewiseAP.seconds / ourPiecewise.seconds, "%.1f") + " |\n";
  md += "| piecewise: QuantLib default engine / ours | " + number(qlPiecewise.seconds / ourPiecewise.seconds, "%.1f") +
        " |\n";
  md += "| Bates: QuantLib BatesEngine(64) / ours | " + number(qlBates64.seconds / ourBates.seconds, "%.1f") + " |\n";
  md += "| Bates: QuantLib BatesEngine(144) / ours | " + number(qlBates.seconds / ourBates.seconds, "%.1f") + " |\n";
  md += "| Bates from the Heston optimum: QuantLib BatesEngine(64) / ours | " +
        number(qlBatesNear64.seconds / ourBatesNear.seconds, "%.1f") + " |\n";
  md += "\nOne European price against AnalyticHestonEngine and one implied volatility against QuantLib's are in "
        "`analytic.md` (`scripts/bench --analytic`).\n";
  std::ofstream(out + "/calibrate.md") << md;
  std::printf("%s", md.c_str());
  std::printf("wrote %s/calibrate.md\n", out.c_str());
  return 0;
}

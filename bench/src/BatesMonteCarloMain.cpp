// The Monte Carlo references of the Bates table: barriers and a touch watched
// at dates or all the time under Heston with lognormal jumps. Writes one CSV
// line a case (optionally only the ids given); scripts/references/ assembles
// the table.
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <ql/exercise.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/models/equity/batesmodel.hpp>
#include <ql/pricingengines/vanilla/batesengine.hpp>
#include <ql/processes/batesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/daycounters/actual360.hpp>

#include "ScheduleMonteCarlo.h"

namespace {

using bench::HestonSet;
using bench::Jumps;
using bench::ScheduleCase;
using bench::ScheduleProduct;
using bench::equalDates;

// The discounted vanilla by QuantLib's Bates formula, flat curves; T a whole number of days / 360.
double batesVanilla(const HestonSet& m, const Jumps& j, bool isCall, double strike) {
  namespace ql = QuantLib;
  const ql::Date today(2, ql::January, 2024);
  ql::Settings::instance().evaluationDate() = today;
  const ql::DayCounter dc = ql::Actual360();
  const ql::Date maturity = today + static_cast<ql::Integer>(m.maturity * 360 + 0.5);
  if (dc.yearFraction(today, maturity) != m.maturity) {
    throw std::runtime_error("the maturity is not a whole number of days");
  }
  const ql::Handle<ql::YieldTermStructure> r(ql::ext::make_shared<ql::FlatForward>(today, m.rate, dc));
  const ql::Handle<ql::YieldTermStructure> q(ql::ext::make_shared<ql::FlatForward>(today, m.dividend, dc));
  const ql::Handle<ql::Quote> s(ql::ext::make_shared<ql::SimpleQuote>(m.spot));
  auto process = ql::ext::make_shared<ql::BatesProcess>(r, q, s, m.v0, m.kappa, m.theta, m.sigma, m.rho,
                                                        j.intensity, j.mean, j.vol);
  auto model = ql::ext::make_shared<ql::BatesModel>(process);
  ql::VanillaOption option(
      ql::ext::make_shared<ql::PlainVanillaPayoff>(isCall ? ql::Option::Call : ql::Option::Put, strike),
      ql::ext::make_shared<ql::EuropeanExercise>(maturity));
  option.setPricingEngine(ql::ext::make_shared<ql::BatesEngine>(model, 1e-12, 100000));
  return option.NPV();
}

struct Run {
  ScheduleCase c;
  int coarseStepsPerYear;
  double target, budget;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string outPath = argc > 1 ? argv[1] : "bates-mc.csv";
  const std::set<std::string> only(argv + std::min(argc, 2), argv + argc);
  const HestonSet model{"bates", 100, 0.05, 0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04};
  const Jumps jumps{0.5, -0.2, 0.3};
  auto make = [&](const std::string& id, ScheduleProduct product, bool isCall, double lower, double upper,
                  std::vector<double> dates, double strike = 100) {
    ScheduleCase c;
    c.id = id;
    c.product = product;
    c.model = model;
    c.jumps = jumps;
    c.isCall = isCall;
    c.strike = strike;
    c.lower = lower;
    c.upper = upper;
    c.dates = std::move(dates);
    return c;
  };
  std::vector<Run> runs;
  // At dates: 104 coarse steps a year (208 fine), every date on a step.
  runs.push_back({make("mc-bates-dop-100-90-n12", ScheduleProduct::knockOut, false, 90, 0, equalDates(1, 12)), 104,
                  4e-4, 150});
  runs.push_back({make("mc-bates-dop-110-85-n12", ScheduleProduct::knockOut, false, 85, 0, equalDates(1, 12), 110),
                  104, 5e-4, 200});
  runs.push_back({make("mc-bates-doc-100-90-n52", ScheduleProduct::knockOut, true, 90, 0, equalDates(1, 52)), 104,
                  8e-4, 200});
  runs.push_back({make("mc-bates-uoc-100-120-n52", ScheduleProduct::knockOut, true, 0, 120, equalDates(1, 52)),
                  104, 8e-4, 200});
  runs.push_back({make("mc-bates-dnt-80-120-n52", ScheduleProduct::noTouch, true, 80, 120, equalDates(1, 52)), 104,
                  2.5e-4, 120});
  runs.push_back({make("mc-bates-touch-110-n52", ScheduleProduct::touch, true, 0, 110, equalDates(1, 52)), 104,
                  2.5e-4, 120});
  // All the time: 256 coarse steps a year (512 fine), and again with twice the steps (other paths) for the
  // order of the step's bias.
  for (int refine : {1, 2}) {
    const std::string suffix = refine == 1 ? "" : "-x2";
    ScheduleCase doc =
        make("mc-bates-doc-100-90-continuous" + suffix, ScheduleProduct::knockOut, true, 90, 0, {1.0});
    doc.continuous = true;
    runs.push_back({doc, 256 * refine, 8e-4, 220});
    ScheduleCase uoc =
        make("mc-bates-uoc-100-120-continuous" + suffix, ScheduleProduct::knockOut, true, 0, 120, {1.0});
    uoc.continuous = true;
    runs.push_back({uoc, 256 * refine, 8e-4, 220});
  }
  // The check of the setup: the European put against the Bates formula, with the forward as the only control.
  ScheduleCase put = make("mc-bates-european-put-100", ScheduleProduct::vanilla, false, 0, 0, {1.0});
  put.vanillaControl = false;
  runs.push_back({put, 104, 1e-3, 200});
  std::ofstream out(outPath);
  out << "id,value,standard_error,coarse,step_change,step_change_se,vanilla_bias,vanilla_bias_se,paths,fine_steps,"
         "seconds,threads,control_vanilla\n";
  out.precision(10);
  std::printf("threads %d\n", omp_get_max_threads());
  for (Run& run : runs) {
    ScheduleCase& c = run.c;
    if (!only.empty() && only.count(c.id) == 0) {
      continue;
    }
    c.controlVanilla = batesVanilla(c.model, c.jumps, c.isCall, c.strike);
    const bench::ScheduleResult r = bench::scheduleMonteCarlo(c, run.coarseStepsPerYear, run.target, run.budget);
    out << c.id << ',' << r.value << ',' << r.standardError << ',' << r.coarse << ',' << r.stepChange << ','
        << r.stepChangeSe << ',' << r.vanillaBias << ',' << r.vanillaBiasSe << ',' << r.paths << ',' << r.fineSteps
        << ',' << r.seconds << ',' << omp_get_max_threads() << ',' << c.controlVanilla << '\n';
    out.flush();
    std::printf("%-32s %.6f se %.1e  coarse %.6f  fine-coarse %.1e (se %.1e)  vanilla bias %.1e (se %.1e)  %lld "
                "paths %d steps %.0f s\n",
                c.id.c_str(), r.value, r.standardError, r.coarse, r.stepChange, r.stepChangeSe, r.vanillaBias,
                r.vanillaBiasSe, static_cast<long long>(r.paths), r.fineSteps, r.seconds);
    std::fflush(stdout);
  }
  return 0;
}

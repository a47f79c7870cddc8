// The Monte Carlo references of the schedule table: discretely monitored
// Heston barriers and a European put with a cash dividend. Writes one CSV line
// a case; scripts/references/ assembles the table.
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <ql/exercise.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/pricingengines/vanilla/analytichestonengine.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

#include "ScheduleMonteCarlo.h"
#include "TrustCases.h"
#include "TrustMonteCarlo.h"

namespace {

using bench::HestonSet;
using bench::ScheduleCase;
using bench::ScheduleProduct;
using bench::equalDates;

// The discounted vanilla by QuantLib's Heston formula, flat curves; T a whole number of days / 365.
double formulaVanilla(const HestonSet& m, bool isCall, double strike) {
  namespace ql = QuantLib;
  const ql::Date today(2, ql::January, 2024);
  ql::Settings::instance().evaluationDate() = today;
  const ql::DayCounter dc = ql::Actual365Fixed();
  const ql::Date maturity = today + static_cast<ql::Integer>(m.maturity * 365 + 0.5);
  if (dc.yearFraction(today, maturity) != m.maturity) {
    throw std::runtime_error("the maturity is not a whole number of days");
  }
  const ql::Handle<ql::YieldTermStructure> r(ql::ext::make_shared<ql::FlatForward>(today, m.rate, dc));
  const ql::Handle<ql::YieldTermStructure> q(ql::ext::make_shared<ql::FlatForward>(today, m.dividend, dc));
  const ql::Handle<ql::Quote> s(ql::ext::make_shared<ql::SimpleQuote>(m.spot));
  auto process = ql::ext::make_shared<ql::HestonProcess>(r, q, s, m.v0, m.kappa, m.theta, m.sigma, m.rho);
  auto model = ql::ext::make_shared<ql::HestonModel>(process);
  ql::VanillaOption option(
      ql::ext::make_shared<ql::PlainVanillaPayoff>(isCall ? ql::Option::Call : ql::Option::Put, strike),
      ql::ext::make_shared<ql::EuropeanExercise>(maturity));
  option.setPricingEngine(ql::ext::make_shared<ql::AnalyticHestonEngine>(model, 1e-12, 100000));
  return option.NPV();
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 2 && std::strcmp(argv[2], "--quick") == 0;
  const std::string outPath = argc > 1 ? argv[1] : "schedule-mc.csv";
  const HestonSet model{"schedule", 100, 0.05, 0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04};
  std::vector<ScheduleCase> cases;
  for (int n : {252, 52, 12}) {
    ScheduleCase c;
    c.id = "mc-uoc-120-n" + std::to_string(n);
    c.product = ScheduleProduct::knockOut;
    c.model = model;
    c.isCall = true;
    c.upper = 120;
    c.dates = equalDates(1.0, n);
    cases.push_back(c);
  }
  {
    ScheduleCase c;
    c.id = "mc-dnt-80-120-n52";
    c.product = ScheduleProduct::noTouch;
    c.model = model;
    c.lower = 80;
    c.upper = 120;
    c.dates = equalDates(1.0, 52);
    cases.push_back(c);
  }
  {
    ScheduleCase c;
    c.id = "mc-european-put-cash5";
    c.product = ScheduleProduct::vanilla;
    c.model = model;
    c.isCall = false;
    c.dates = {1.0};
    c.dividends = {{0.5, 5.0}};
    cases.push_back(c);
  }
  std::ofstream out(outPath);
  out << "id,value,standard_error,coarse,step_change,step_change_se,vanilla_bias,vanilla_bias_se,paths,fine_steps,"
         "seconds,threads\n";
  out.precision(10);
  std::printf("threads %d\n", omp_get_max_threads());
  for (ScheduleCase& c : cases) {
    c.controlVanilla = formulaVanilla(c.model, c.isCall, c.strike);
    // 104 coarse steps a year (208 fine) at the least; every date and dividend on a step.
    const double target = c.product == ScheduleProduct::knockOut ? 1e-3 : 5e-4;
    const double budget = quick ? 10.0 : (c.product == ScheduleProduct::knockOut ? 240.0 : 90.0);
    const bench::ScheduleResult r = bench::scheduleMonteCarlo(c, 104, target, budget);
    out << c.id << ',' << r.value << ',' << r.standardError << ',' << r.coarse << ',' << r.stepChange << ','
        << r.stepChangeSe << ',' << r.vanillaBias << ',' << r.vanillaBiasSe << ',' << r.paths << ',' << r.fineSteps
        << ',' << r.seconds << ',' << omp_get_max_threads() << '\n';
    out.flush();
    std::printf("%-24s %.6f se %.1e  coarse %.6f  fine-coarse %.1e (se %.1e)  vanilla bias %.1e (se %.1e)  %lld paths "
                "%d steps %.0f s\n",
                c.id.c_str(), r.value, r.standardError, r.coarse, r.stepChange, r.stepChangeSe, r.vanillaBias,
                r.vanillaBiasSe, static_cast<long long>(r.paths), r.fineSteps, r.seconds);
    std::fflush(stdout);
  }
  // The same model's continuously monitored knock-out by the trust table's Monte Carlo: a check of the setup.
  bench::TrustCase t;
  t.id = "schedule-continuous-uoc";
  t.regime = "schedule";
  t.product = "Barrier";
  t.model = model;
  t.callPut = 1;
  t.strike = 100;
  t.lower = 0;
  t.upper = 120;
  t.rebate = 0;
  t.accuracy = 0;
  t.source = bench::TrustSource::monteCarlo;
  const bench::MonteCarloResult cont = bench::monteCarloBarrier(t, 2e-3, quick ? 5.0 : 30.0);
  std::printf("continuous up-and-out call (trust Monte Carlo) %.5f se %.1e, %lld paths, %.0f s\n", cont.value,
              cont.standardError, static_cast<long long>(cont.paths), cont.seconds);
  out << "mc-uoc-120-continuous," << cont.value << ',' << cont.standardError << ',' << cont.coarseValue << ",,,"
      << cont.vanillaBias << ",," << cont.paths << ',' << cont.steps << ',' << cont.seconds << ','
      << omp_get_max_threads() << '\n';
  return 0;
}

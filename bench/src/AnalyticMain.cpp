// The semi-analytic European price and the Black implied volatility against
// QuantLib in one run, single thread: time per call and accuracy of each side,
// and the ratios; then the quadratures that could integrate the price's Fourier
// integral, compared on the same integrand. Writes analytic.md.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <ql/exercise.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/models/equity/hestonmodel.hpp>
#include <ql/pricingengines/blackformula.hpp>
#include <ql/pricingengines/vanilla/analytichestonengine.hpp>
#include <ql/processes/hestonprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <ql/version.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "Analytic/HestonCharacteristic.h"
#include "Analytic/HestonSlice.h"
#include "Analytic/ImpliedVolatility.h"
#include "Analytic/NormalisedBlack.h"

namespace ql = QuantLib;
using Tarvik::HestonParams;

namespace {

// Microseconds per call: the best of five batches, each at least 0.2 s.
double microseconds(const std::function<double(int)>& f) {
  int n = 1;
  double best = 1e300;
  volatile double sink = 0;
  for (int batch = 0; batch < 5; ++batch) {
    while (true) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < n; ++i) {
        sink = sink + f(i);
      }
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (t >= 0.2) {
        best = std::min(best, t / n);
        break;
      }
      n *= 2;
    }
  }
  return best * 1e6;
}

struct Case {
  const char* name;
  double spot, rate, dividend, days, kappa, theta, sigma, rho, v0, strike;
  bool put;
};

const ql::Date today(2, ql::January, 2025);
constexpr double benchTolerance = 1e-10;

ql::Handle<ql::YieldTermStructure> flat(double rate) {
  return ql::Handle<ql::YieldTermStructure>(ql::ext::make_shared<ql::FlatForward>(today, rate, ql::Actual365Fixed()));
}

struct QuantLibOption {
  ql::ext::shared_ptr<ql::SimpleQuote> spot;
  ql::ext::shared_ptr<ql::HestonModel> model;
  ql::ext::shared_ptr<ql::VanillaOption> option;
};

QuantLibOption quantLibOption(const Case& c) {
  ql::Settings::instance().evaluationDate() = today;
  QuantLibOption o;
  o.spot = ql::ext::make_shared<ql::SimpleQuote>(c.spot);
  auto process = ql::ext::make_shared<ql::HestonProcess>(flat(c.rate), flat(c.dividend), ql::Handle<ql::Quote>(o.spot),
                                                         c.v0, c.kappa, c.theta, c.sigma, c.rho);
  o.model = ql::ext::make_shared<ql::HestonModel>(process);
  o.option = ql::ext::make_shared<ql::VanillaOption>(
      ql::ext::make_shared<ql::PlainVanillaPayoff>(c.put ? ql::Option::Put : ql::Option::Call, c.strike),
      ql::ext::make_shared<ql::EuropeanExercise>(today + static_cast<ql::Integer>(c.days)));
  return o;
}

HestonParams paramsOf(const Case& c) {
  return Tarvik::makeHestonParams(c.spot, c.rate, c.dividend, c.kappa, c.theta, c.sigma, c.rho, c.v0);
}

std::string format(const char* pattern, double v) {
  char b[64];
  std::snprintf(b, sizeof b, pattern, v);
  return b;
}

const std::vector<Case> cases = {
    {"base ATM call, T 1", 100, 0.05, 0.0, 365, 2.0, 0.04, 0.3, -0.7, 0.04, 100, false},
    {"Lewis OTM call K 120", 100, 0.01, 0.02, 365, 4.0, 0.25, 1.0, -0.5, 0.04, 120, false},
    {"little trap T 10", 100, 0.025, 0.0, 3650, 1.5768, 0.0398, 0.5751, -0.5711, 0.0175, 100, false},
    {"sigma 2, OTM put K 70", 100, 0.02, 0.0, 365, 1.0, 0.04, 2.0, -0.5, 0.04, 70, true},
    {"one week, sigma 2, put K 95", 100, 0.02, 0.0, 7, 3.0, 0.09, 2.0, -0.8, 0.09, 95, true},
};

// Reference: QuantLib's adaptive Gauss-Lobatto at 1e-13, or ours at 1e-15 where that fails.
double reference(const Case& c) {
  QuantLibOption o = quantLibOption(c);
  using E = ql::AnalyticHestonEngine;
  o.option->setPricingEngine(
      ql::ext::make_shared<E>(o.model, E::Gatheral, E::Integration::gaussLobatto(1e-13, 1e-14, 1000000)));
  return o.option->NPV();
}

std::string priceSection() {
  std::string md =
      "## One European price\n\n"
      "Ours: a new `HestonSlice` for the model and maturity, then `price` (price, delta, gamma, vega, theta and "
      "the error estimate) at tolerance 1e-10 (the estimated error below 1e-10 of the price; the true error is in "
      "the table). QuantLib: `AnalyticHestonEngine` with Gauss-Laguerre "
      "144 nodes (its default) and 64 nodes, the NPV recomputed after a change of the spot quote. Error: relative, "
      "against QuantLib's adaptive Gauss-Lobatto at 1e-13.\n\n"
      "| case | ours µs | evaluations | ours error | QL 144 µs | QL 144 error | QL 64 µs | QL 64 error | 144 / ours "
      "| 64 / ours |\n|---|---|---|---|---|---|---|---|---|---|\n";
  for (const Case& c : cases) {
    const double T = c.days / 365.0;
    const double ref = reference(c);
    const HestonParams p = paramsOf(c);
    Tarvik::HestonSlice once(p, T, benchTolerance);
    const double mine = once.price(c.strike, c.put).price;
    const double oursTime = microseconds([&](int i) {
      HestonParams q = p;
      q.spot += 1e-9 * (i % 7);
      Tarvik::HestonSlice slice(q, T, benchTolerance);
      return slice.price(c.strike, c.put).price;
    });
    double qlTime[2];
    double qlError[2];
    const int orders[2] = {144, 64};
    for (int k = 0; k < 2; ++k) {
      QuantLibOption o = quantLibOption(c);
      o.option->setPricingEngine(ql::ext::make_shared<ql::AnalyticHestonEngine>(o.model, orders[k]));
      qlError[k] = std::fabs(o.option->NPV() - ref) / ref;
      qlTime[k] = microseconds([&](int i) {
        o.spot->setValue(c.spot + 1e-9 * (1 + i % 7));
        return o.option->NPV();
      });
    }
    md += std::string("| ") + c.name + " | " + format("%.1f", oursTime) + " | " +
          format("%.0f", once.evaluations()) + " | " + format("%.1e", std::fabs(mine - ref) / ref) + " | " +
          format("%.1f", qlTime[0]) + " | " + format("%.1e", qlError[0]) + " | " + format("%.1f", qlTime[1]) + " | " +
          format("%.1e", qlError[1]) + " | " + format("%.1f", qlTime[0] / oursTime) + " | " +
          format("%.1f", qlTime[1] / oursTime) + " |\n";
    std::printf("price %-28s ours %.1f us  QL144 %.1f us (x%.1f)  QL64 %.1f us (x%.1f)\n", c.name, oursTime, qlTime[0],
                qlTime[0] / oursTime, qlTime[1], qlTime[1] / oursTime);
  }
  return md;
}

std::string impliedVolSection() {
  // 200 options: strikes 0.5 to 2 times the spot, volatilities 5 % to 80 %, T 0.1 to 5,
  // out of the money, priced by our normalised Black formula (accurate in the wings).
  struct Quote {
    double price, strike, maturity, vol;
    bool call;
  };
  std::vector<Quote> quotes;
  const double spot = 100;
  const double rate = 0.03;
  for (int i = 0; quotes.size() < 200; ++i) {
    const double K = spot * std::pow(2.0, -1.0 + 2.0 * ((i * 37) % 199) / 198.0);
    const double vol = 0.05 + 0.75 * ((i * 53) % 197) / 196.0;
    const double T = 0.1 + 4.9 * ((i * 91) % 193) / 192.0;
    const double F = spot * std::exp(rate * T);
    const double x = std::log(F / K);
    const double price =
        std::exp(-rate * T) * std::sqrt(F * K) * Tarvik::normalisedBlack(-std::fabs(x), vol * std::sqrt(T)).value;
    if (price > 1e-8 * spot) {  // QuantLib's solver gives up on smaller ones
      quotes.push_back({price, K, T, vol, K >= F});
    }
  }
  double ourWorst = 0;
  double qlWorst = 0;
  for (const Quote& q : quotes) {
    const double F = spot * std::exp(rate * q.maturity);
    const double mine = Tarvik::impliedVolatility(q.price, spot, rate, 0.0, q.maturity, q.call, q.strike);
    ourWorst = std::max(ourWorst, std::fabs(mine - q.vol) / q.vol);
    const double s = ql::blackFormulaImpliedStdDev(q.call ? ql::Option::Call : ql::Option::Put, q.strike, F, q.price,
                                                   std::exp(-rate * q.maturity), 0.0, ql::Null<ql::Real>(), 1e-14, 100);
    qlWorst = std::max(qlWorst, std::fabs(s / std::sqrt(q.maturity) - q.vol) / q.vol);
  }
  const double ours = microseconds([&](int i) {
    const Quote& q = quotes[static_cast<std::size_t>(i) % quotes.size()];
    return Tarvik::impliedVolatility(q.price, spot, rate, 0.0, q.maturity, q.call, q.strike);
  });
  const double theirs = microseconds([&](int i) {
    const Quote& q = quotes[static_cast<std::size_t>(i) % quotes.size()];
    const double F = spot * std::exp(rate * q.maturity);
    return ql::blackFormulaImpliedStdDev(q.call ? ql::Option::Call : ql::Option::Put, q.strike, F, q.price,
                                         std::exp(-rate * q.maturity), 0.0, ql::Null<ql::Real>(), 1e-14, 100);
  });
  std::printf("implied vol: ours %.3f us  QL %.3f us (x%.1f)\n", ours, theirs, theirs / ours);
  return "## One implied volatility\n\n"
         "200 out-of-the-money options (strikes 0.5 to 2 times the spot, volatilities 5 % to 80 %, maturities 0.1 to "
         "5 years, prices above 1e-8 of the spot), priced by the normalised Black formula; ours "
         "`impliedVolatility`, QuantLib's `blackFormulaImpliedStdDev` with accuracy 1e-14 and 100 iterations (its "
         "full precision). Error: the largest relative error of the volatility against the one that made the "
         "price.\n\n"
         "| | µs per call | worst relative error |\n|---|---|---|\n"
         "| ours | " + format("%.3f", ours) + " | " + format("%.1e", ourWorst) + " |\n| QuantLib | " +
         format("%.3f", theirs) + " | " + format("%.1e", qlWorst) + " |\n| ratio QuantLib / ours | " +
         format("%.1f", theirs / ours) + " | |\n\n";
}

// The price's Fourier integrand of the control variate, as the slice integrates it.
struct Integrand {
  Tarvik::HestonCfModel model;
  double x, w;
  mutable long calls = 0;
  double operator()(double u) const {
    ++calls;
    const std::complex<double> psi = Tarvik::hestonCf(model, u).psi;
    const double a = u * u + 0.25;
    const std::complex<double> excess = psi - std::exp(-0.5 * w * a);
    return (std::cos(u * x) * excess.real() - std::sin(u * x) * excess.imag()) / a;
  }
};

// GSL's adaptive Gauss-Kronrod on [0, upper], or on [0, ∞) for upper 0.
double gslIntegral(const Integrand& f, double upper, long& calls) {
  gsl_integration_workspace* ws = gsl_integration_workspace_alloc(1000);
  gsl_function g{[](double u, void* ctx) { return (*static_cast<const Integrand*>(ctx))(u); },
                 const_cast<Integrand*>(&f)};
  double r = 0;
  double e = 0;
  f.calls = 0;
  if (upper > 0) {
    gsl_integration_qag(&g, 0, upper, 0, 1e-13, 1000, GSL_INTEG_GAUSS21, ws, &r, &e);
  } else {
    gsl_integration_qagiu(&g, 0, 0, 1e-13, 1000, ws, &r, &e);
  }
  gsl_integration_workspace_free(ws);
  calls = f.calls;
  return r;
}

std::string quadratureSection() {
  std::string md =
      "## Quadratures for the Fourier integral\n\n"
      "The same integrand (the price's, with the Black-Scholes control variate), relative tolerance 1e-13, against "
      "a 1e-15 run of ours. Our row computes the five integrals of price and greeks at each node; the others one. GSL's rules are called with the error handler off; Boost's with their defaults.\n\n"
      "| case | method | evaluations | µs | relative error of the integral |\n|---|---|---|---|---|\n";
  gsl_set_error_handler_off();
  for (const Case& c : {cases[0], cases[2], cases[3]}) {
    const double T = c.days / 365.0;
    const HestonParams p = paramsOf(c);
    const double F = c.spot * std::exp((c.rate - c.dividend) * T);
    const double w = c.theta * T + (c.v0 - c.theta) * (1 - std::exp(-c.kappa * T)) / c.kappa;
    const Integrand f{{c.kappa, c.theta, c.sigma, c.rho, c.v0, T}, std::log(F / c.strike), w};
    // The integral from the slice: price = scale·(b - I/π).
    const double scale = std::exp(-c.rate * T) * std::sqrt(F * c.strike);
    const double b = Tarvik::normalisedBlack(-std::fabs(f.x), std::sqrt(w)).value;
    auto integralOf = [&](double tolerance, int& evaluations) {
      Tarvik::HestonSlice slice(p, T, tolerance);
      Case otm = c;
      otm.put = f.x > 0;  // the out-of-the-money side carries no parity term
      const double v = slice.price(c.strike, otm.put).price;
      evaluations = slice.evaluations();
      return std::numbers::pi * (b - v / scale);
    };
    int n = 0;
    const double truth = integralOf(1e-15, n);
    struct Row {
      std::string method;
      std::function<double(long&)> run;
    };
    const double upper = 60.0 / std::sqrt(w);
    std::vector<Row> rows = {
        {"ours: adaptive Gauss-Kronrod 30/61 on u = -L·ln(1-t) where the tail is steep, else on u = L·t/(1-t) (price and four greeks)",
         [&](long& calls) {
           int e = 0;
           const double v = integralOf(1e-13, e);
           calls = e;
           return v;
         }},
        {"GSL qag, Gauss-Kronrod 21, on [0, 60/√w]", [&](long& calls) { return gslIntegral(f, upper, calls); }},
        {"GSL qagiu (Gauss-Kronrod 15 on u = t/(1-t)), [0, ∞)",
         [&](long& calls) { return gslIntegral(f, 0.0, calls); }},
        {"Boost gauss_kronrod<21> adaptive, [0, ∞)",
         [&](long& calls) {
           f.calls = 0;
           const double r = boost::math::quadrature::gauss_kronrod<double, 21>::integrate(
               [&](double u) { return f(u); }, 0.0, std::numeric_limits<double>::infinity(), 15, 1e-13);
           calls = f.calls;
           return r;
         }},
        {"Boost exp_sinh, [0, ∞)",
         [&](long& calls) {
           f.calls = 0;
           boost::math::quadrature::exp_sinh<double> q;
           const double r = q.integrate([&](double u) { return f(u); }, 0.0, std::numeric_limits<double>::infinity(),
                                        1e-13);
           calls = f.calls;
           return r;
         }},
        {"Boost tanh_sinh, [0, 60/√w]",
         [&](long& calls) {
           f.calls = 0;
           boost::math::quadrature::tanh_sinh<double> q;
           const double r = q.integrate([&](double u) { return f(u); }, 0.0, upper, 1e-13);
           calls = f.calls;
           return r;
         }},
    };
    for (Row& row : rows) {
      long calls = 0;
      const double value = row.run(calls);
      const double time = microseconds([&](int) {
        long k = 0;
        return row.run(k);
      });
      md += std::string("| ") + c.name + " | " + row.method + " | " + std::to_string(calls) + " | " +
            format("%.1f", time) + " | " + format("%.1e", std::fabs(value - truth) / std::fabs(truth)) + " |\n";
    }
  }
  return md + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "bench/results";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") {
      out = argv[i + 1];
    }
  }
  std::string md = std::string("# Semi-analytic price and implied volatility against QuantLib ") + QL_VERSION +
                   "\n\nOne run, one thread; times are the best of five batches of at least 0.2 s. Ratios are "
                   "QuantLib's time over ours.\n\n";
  md += priceSection();
  md += "\n";
  md += impliedVolSection();
  md += quadratureSection();
  std::ofstream(out + "/analytic.md") << md;
  std::printf("wrote %s/analytic.md\n", out.c_str());
  return 0;
}

#include "ScheduleMonteCarlo.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "PathChunks.h"

namespace bench {

namespace {

constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

// splitmix64 as a stream: a path's numbers come from its own seed.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }
  // Box-Muller: two independent normals.
  void normals(double& a, double& b) {
    const double radius = std::sqrt(-2.0 * std::log(uniform()));
    const double angle = 6.283185307179586 * uniform();
    a = radius * std::cos(angle);
    b = radius * std::sin(angle);
  }
};

// One step length's constants of the QE scheme (central weights 1/2, 1/2).
// jumpCount: the mean number of jumps in the step, noJump: the chance of none.
struct QeStep {
  double dt, decay, varC1, varC2, k1, k2, k3, k4, a, drift, jumpCount, noJump;
};

QeStep qeStep(const HestonSet& m, const Jumps& jumps, double dt) {
  QeStep s{};
  s.dt = dt;
  s.decay = std::exp(-m.kappa * dt);
  const double grown = -std::expm1(-m.kappa * dt);
  s.varC1 = m.sigma * m.sigma * s.decay * grown / m.kappa;
  s.varC2 = m.theta * m.sigma * m.sigma * grown * grown / (2 * m.kappa);
  const double tilt = m.kappa * m.rho / m.sigma - 0.5;
  s.k1 = 0.5 * dt * tilt - m.rho / m.sigma;
  s.k2 = 0.5 * dt * tilt + m.rho / m.sigma;
  s.k3 = 0.5 * dt * (1 - m.rho * m.rho);
  s.k4 = s.k3;
  s.a = s.k2 + 0.5 * s.k4;
  const double compensator = jumps.intensity * std::expm1(jumps.mean + 0.5 * jumps.vol * jumps.vol);
  s.drift = (m.rate - m.dividend) * dt - compensator * dt;
  s.jumpCount = jumps.intensity * dt;
  s.noJump = std::exp(-s.jumpCount);
  return s;
}

// The log-spot increment and the new variance; the martingale correction
// makes E[exp(increment) | v] = exp((r - q) dt) exactly.
inline double advance(double& v, const HestonSet& m, const QeStep& s, double zv, double zs) {
  const double mean = m.theta + (v - m.theta) * s.decay;
  const double variance = v * s.varC1 + s.varC2;
  const double psi = variance / (mean * mean);
  double next, k0;
  if (psi <= 1.5) {
    const double inv = 2.0 / psi;
    const double b2 = inv - 1.0 + std::sqrt(inv * (inv - 1.0));
    const double a = mean / (1.0 + b2);
    const double b = std::sqrt(b2) + zv;
    next = a * b * b;
    const double denom = 1.0 - 2.0 * s.a * a;
    k0 = -s.a * b2 * a / denom + 0.5 * std::log(denom);
  } else {
    const double p = (psi - 1.0) / (psi + 1.0);
    const double beta = (1.0 - p) / mean;
    const double u = 0.5 * std::erfc(-zv * 0.7071067811865476);
    next = u <= p ? 0.0 : std::log((1.0 - p) / (1.0 - u)) / beta;
    k0 = -std::log(p + beta * (1.0 - p) / (beta - s.a));
  }
  k0 -= (s.k1 + 0.5 * s.k3) * v;
  const double dx =
      s.drift + k0 + s.k1 * v + s.k2 * next + std::sqrt(std::max(0.0, s.k3 * v + s.k4 * next)) * zs;
  v = next;
  return dx;
}

// The schedule: the event times (dates and dividends, the maturity last) and
// each interval's coarse step count.
struct Interval {
  double start, end;
  int coarseSteps;
  QeStep coarse, fine;
  bool monitored;
  double dividend;
};

struct Plan {
  ScheduleCase c;
  std::vector<Interval> intervals;
  double logLower, logUpper, discount, forwardMean;
  int fineSteps;
  bool jumps;
};

Plan planFor(const ScheduleCase& c, int coarseStepsPerYear) {
  const HestonSet& m = c.model;
  if (!(m.sigma > 0) || c.dates.empty() || std::fabs(c.dates.back() - m.maturity) > 1e-12) {
    throw std::runtime_error(c.id + ": needs sigma > 0 and the maturity as the last date");
  }
  if (c.jumps.intensity < 0 || c.jumps.vol < 0 || (c.continuous && c.product == ScheduleProduct::vanilla)) {
    throw std::runtime_error(c.id + ": needs jumps with intensity and vol >= 0, and a barrier when watched all the time");
  }
  Plan p;
  p.c = c;
  std::vector<double> times = c.dates;
  for (const CashDividend& d : c.dividends) {
    times.push_back(d.time);
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end(), [](double a, double b) { return std::fabs(a - b) < 1e-12; }),
              times.end());
  double start = 0;
  p.fineSteps = 0;
  for (double t : times) {
    Interval in{};
    in.start = start;
    in.end = t;
    in.coarseSteps = std::max(1, static_cast<int>(std::ceil((t - start) * coarseStepsPerYear - 1e-9)));
    const double dt = (t - start) / in.coarseSteps;
    in.coarse = qeStep(m, c.jumps, dt);
    in.fine = qeStep(m, c.jumps, dt / 2);
    in.monitored = c.product != ScheduleProduct::vanilla &&
                   std::any_of(c.dates.begin(), c.dates.end(), [t](double d) { return std::fabs(d - t) < 1e-12; });
    in.dividend = 0;
    for (const CashDividend& d : c.dividends) {
      if (std::fabs(d.time - t) < 1e-12) {
        in.dividend += d.amount;
      }
    }
    p.fineSteps += 2 * in.coarseSteps;
    p.intervals.push_back(in);
    start = t;
  }
  p.logLower = c.lower > 0 ? std::log(c.lower) : minusInfinity;
  p.logUpper = c.upper > 0 ? std::log(c.upper) : std::numeric_limits<double>::infinity();
  p.discount = std::exp(-m.rate * m.maturity);
  p.forwardMean = m.spot * std::exp(-m.dividend * m.maturity);
  p.jumps = c.jumps.intensity > 0;
  return p;
}

// A level's path: log-spot with and without the cash dividends, variance;
// alive: the chance of no knock so far (0 or 1 at dates, a product of the
// steps' survival chances all the time); paid: the discounted rebate per unit.
struct Level {
  double x, shadow, v, alive, paid;
};

inline void knock(Level& s, const Plan& p, double survive, double time) {
  if (survive < 1.0) {
    s.paid += s.alive * (1.0 - survive) * std::exp(-p.c.model.rate * time);
    s.alive *= survive;
  }
}

inline void settle(Level& s, const Plan& p, const Interval& in) {
  if (in.dividend > 0) {
    const double spot = std::exp(s.x) - in.dividend;
    s.x = spot > 0 ? std::log(spot) : minusInfinity;
  }
  if (in.monitored && s.alive > 0 && (s.x <= p.logLower || s.x >= p.logUpper)) {
    knock(s, p, 0.0, in.end);
  }
}

// Watched all the time: the chance that a diffusive move from `from` to `to`
// touches no barrier (Brownian bridge with its quadratic variation); with a
// quadratic variation of 0, whether `to` is beyond a barrier.
inline void bridge(Level& s, const Plan& p, double from, double to, double quadratic, double time) {
  if (s.alive <= 0) {
    return;
  }
  double survive = 1.0;
  if (to <= p.logLower || to >= p.logUpper) {
    survive = 0.0;
  } else if (quadratic > 0.0) {
    // Beyond an exponent of 40 the touch is below 4e-18: left out.
    if (p.logLower > minusInfinity) {
      const double e = 2.0 * (from - p.logLower) * (to - p.logLower);
      if (e < 40.0 * quadratic) {
        survive *= -std::expm1(-e / quadratic);
      }
    }
    if (p.logUpper < std::numeric_limits<double>::infinity()) {
      const double e = 2.0 * (p.logUpper - from) * (p.logUpper - to);
      if (e < 40.0 * quadratic) {
        survive *= -std::expm1(-e / quadratic);
      }
    }
  }
  knock(s, p, survive, time);
}

// A step's jumps: where in the step (a fraction of it) and their log-sum.
struct JumpAt {
  double fraction, size;
};

// The log-jumps of one fine step: the count by inversion of its Poisson law,
// their sum exactly normal given the count; timed (watched all the time), a
// uniform time in the step for them (two or more in one fine step, a chance of
// order dt^2 a step, are taken at one time).
inline JumpAt jumpSum(SplitMix& rng, const Jumps& j, const QeStep& s, bool timed) {
  const double u = rng.uniform();
  double term = s.noJump, cumulative = term;
  int n = 0;
  while (u > cumulative && n < 64) {
    ++n;
    term *= s.jumpCount / n;
    cumulative += term;
  }
  if (n == 0) {
    return {1.0, 0.0};
  }
  double z, unused;
  rng.normals(z, unused);
  const double fraction = timed ? rng.uniform() : 1.0;
  return {fraction, n * j.mean + std::sqrt(static_cast<double>(n)) * j.vol * z};
}

constexpr int nv = 6;  // per path: payoff, vanilla control, forward control; coarse then fine

void simulate(const Plan& p, std::uint64_t seed, std::array<double, nv>& out) {
  SplitMix rng{seed};
  const HestonSet& m = p.c.model;
  const double x0 = std::log(m.spot);
  const bool continuous = p.c.continuous;
  std::array<Level, 2> level{Level{x0, x0, m.v0, 1.0, 0.0}, Level{x0, x0, m.v0, 1.0, 0.0}};
  // One move of a level: the diffusive step, then the jumps (in time order). Watched all the time, the
  // diffusive path is sampled at each jump's time on its Brownian bridge (quadratic variation spread evenly,
  // (v + v') dt / 2 in all), each piece bridged and each landing checked.
  auto move = [&](Level& s, const QeStep& q, double zv, double zs, const JumpAt* jumps, int count, double time) {
    const double from = s.x, v = s.v;
    const double dx = advance(s.v, m, q, zv, zs);
    double total = 0;
    for (int i = 0; i < count; ++i) {
      total += jumps[i].size;
    }
    if (!continuous) {
      s.x += dx;
      s.shadow += dx;
      if (total != 0.0) {
        s.x += total;
        s.shadow += total;
      }
      return;
    }
    s.shadow += dx + total;
    const double to = from + dx, quadratic = 0.5 * (v + s.v) * q.dt;
    double at = from, done = 0, offset = 0;
    for (int i = 0; i < count; ++i) {
      if (jumps[i].size == 0.0) {
        continue;
      }
      const double f = jumps[i].fraction, left = 1.0 - done;
      double z, unused;
      rng.normals(z, unused);
      const double mid =
          at + (f - done) / left * (to - at) + std::sqrt(std::max(0.0, quadratic * (f - done) * (1.0 - f) / left)) * z;
      const double t = time - (1.0 - f) * q.dt;
      bridge(s, p, at + offset, mid + offset, quadratic * (f - done), t);
      offset += jumps[i].size;
      bridge(s, p, mid + offset, mid + offset, 0.0, t);
      at = mid;
      done = f;
    }
    bridge(s, p, at + offset, to + offset, quadratic * (1.0 - done), time);
    s.x = to + offset;
  };
  for (const Interval& in : p.intervals) {
    for (int j = 0; j < in.coarseSteps; ++j) {
      double zv1, zs1, zv2, zs2;
      rng.normals(zv1, zs1);
      rng.normals(zv2, zs2);
      std::array<JumpAt, 2> fineJumps{JumpAt{1.0, 0.0}, JumpAt{1.0, 0.0}};
      if (p.jumps) {
        fineJumps[0] = jumpSum(rng, p.c.jumps, in.fine, continuous);
        fineJumps[1] = jumpSum(rng, p.c.jumps, in.fine, continuous);
      }
      // the coarse step holds both fine steps' jumps, at the same times
      const std::array<JumpAt, 2> coarseJumps{JumpAt{0.5 * fineJumps[0].fraction, fineJumps[0].size},
                                              JumpAt{0.5 + 0.5 * fineJumps[1].fraction, fineJumps[1].size}};
      const int count = p.jumps ? 1 : 0;
      const double t0 = in.start + j * in.coarse.dt;
      move(level[1], in.fine, zv1, zs1, &fineJumps[0], count, t0 + in.fine.dt);
      move(level[1], in.fine, zv2, zs2, &fineJumps[1], count, t0 + in.coarse.dt);
      move(level[0], in.coarse, (zv1 + zv2) * 0.7071067811865476, (zs1 + zs2) * 0.7071067811865476,
           coarseJumps.data(), 2 * count, t0 + in.coarse.dt);
    }
    settle(level[0], p, in);
    settle(level[1], p, in);
  }
  const ScheduleCase& c = p.c;
  auto vanilla = [&](double x) {
    const double spot = std::exp(x);
    return c.isCall ? std::max(spot - c.strike, 0.0) : std::max(c.strike - spot, 0.0);
  };
  for (int l = 0; l < 2; ++l) {
    const Level& s = level[l];
    double y = 0;
    switch (c.product) {
      case ScheduleProduct::vanilla:
        y = p.discount * vanilla(s.x);
        break;
      case ScheduleProduct::knockOut:
        y = s.alive * p.discount * vanilla(s.x) + c.rebate * s.paid;
        break;
      case ScheduleProduct::noTouch:
        y = s.alive * p.discount;
        break;
      case ScheduleProduct::touch:
        y = (1.0 - s.alive) * p.discount;
        break;
    }
    out[3 * l] = y;
    out[3 * l + 1] = p.discount * vanilla(s.shadow) - c.controlVanilla;
    out[3 * l + 2] = p.discount * std::exp(s.shadow) - p.forwardMean;
  }
}

struct Moments {
  std::int64_t n = 0;
  std::array<long double, nv> sum{};
  std::array<long double, nv * nv> cross{};
  void add(const std::array<double, nv>& x) {
    ++n;
    for (int i = 0; i < nv; ++i) {
      sum[i] += x[i];
      for (int j = 0; j < nv; ++j) {
        cross[i * nv + j] += static_cast<long double>(x[i]) * x[j];
      }
    }
  }
  void merge(const Moments& o) {
    n += o.n;
    for (int i = 0; i < nv; ++i) {
      sum[i] += o.sum[i];
    }
    for (int i = 0; i < nv * nv; ++i) {
      cross[i] += o.cross[i];
    }
  }
  double mean(int i) const { return static_cast<double>(sum[i] / n); }
  double cov(int i, int j) const { return static_cast<double>(cross[i * nv + j] / n) - mean(i) * mean(j); }
};

// The weights on the six variables of a level's control-variate estimate.
std::array<double, nv> levelWeights(const Moments& t, int l, bool vanillaControl) {
  const int y = 3 * l, c1 = y + 1, c2 = y + 2;
  const double s11 = t.cov(c1, c1), s22 = t.cov(c2, c2), s12 = t.cov(c1, c2);
  const double det = s11 * s22 - s12 * s12;
  double b1 = 0, b2 = 0;
  if (!vanillaControl) {
    b2 = s22 > 0 ? t.cov(c2, y) / s22 : 0.0;
  } else if (det > 1e-12 * s11 * s22 && s11 > 0) {
    b1 = (s22 * t.cov(c1, y) - s12 * t.cov(c2, y)) / det;
    b2 = (s11 * t.cov(c2, y) - s12 * t.cov(c1, y)) / det;
  }
  std::array<double, nv> a{};
  a[y] = 1;
  a[c1] = -b1;
  a[c2] = -b2;
  return a;
}

struct Estimate {
  double value, se;
};

Estimate estimate(const Moments& t, const std::array<double, nv>& a) {
  double value = 0, variance = 0;
  for (int i = 0; i < nv; ++i) {
    value += a[i] * t.mean(i);
    for (int j = 0; j < nv; ++j) {
      variance += a[i] * a[j] * t.cov(i, j);
    }
  }
  return {value, std::sqrt(std::max(0.0, variance) / static_cast<double>(t.n))};
}

}  // namespace

ScheduleResult scheduleMonteCarlo(const ScheduleCase& c, int coarseStepsPerYear, double targetError,
                                  double budgetSeconds) {
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  const Plan p = planFor(c, coarseStepsPerYear);
  std::uint64_t seed = 0xcbf29ce484222325ULL;
  for (char ch : c.id) {
    seed = (seed ^ static_cast<unsigned char>(ch)) * 0x100000001b3ULL;
  }
  constexpr std::int64_t chunk = 8192;
  Moments total;
  std::int64_t done = 0, next = 16;
  while (next > 0) {
    forChunksOfPaths<std::array<double, nv>>(done, next, chunk, total, [&](std::uint64_t path, auto& out) {
      simulate(p, seed ^ (path * 0xd1b54a32d192ed03ULL), out);
    });
    done += next;
    const Estimate e = estimate(total, levelWeights(total, 1, c.vanillaControl));
    const double perChunk = elapsed() / static_cast<double>(done);
    const double wanted = static_cast<double>(done) * (e.se / targetError) * (e.se / targetError) * 1.05;
    const double affordable = (budgetSeconds - elapsed()) / perChunk;
    const double more = std::min(wanted - static_cast<double>(done), affordable);
    next = more < 1 ? 0 : static_cast<std::int64_t>(std::min(more, 4.0 * static_cast<double>(done)));
  }
  ScheduleResult r;
  const std::array<double, nv> fine = levelWeights(total, 1, c.vanillaControl),
                               coarse = levelWeights(total, 0, c.vanillaControl);
  const Estimate ef = estimate(total, fine), ec = estimate(total, coarse);
  std::array<double, nv> diff{};
  for (int i = 0; i < nv; ++i) {
    diff[i] = fine[i] - coarse[i];
  }
  const Estimate ed = estimate(total, diff);
  std::array<double, nv> bias{};
  bias[4] = 1;
  const Estimate eb = estimate(total, bias);
  r.value = ef.value;
  r.standardError = ef.se;
  r.coarse = ec.value;
  r.stepChange = ed.value;
  r.stepChangeSe = ed.se;
  r.vanillaBias = eb.value;
  r.vanillaBiasSe = eb.se;
  r.paths = total.n;
  r.fineSteps = p.fineSteps;
  r.seconds = elapsed();
  return r;
}

}  // namespace bench

#pragma once

#include "Calibration/CalibrationQuotes.h"
#include "Calibration/SliceQuadrature.h"

#include <Eigen/Core>

#include <map>
#include <tuple>
#include <vector>

namespace Tarvik {

// One quote's residual from its model price b at x = -|ln(F/K)|: the model's
// Black implied volatility less the market's, or, where b has no implied
// volatility (0 in double precision far in a wing), the price error over the
// market's vega (uninverted then true). vega is ∂b/∂σ at the vol the residual
// is taken at, so the Jacobian's row is b's gradient over it.
struct QuoteResidual {
  double residual = 0.0, vega = 0.0;
  bool uninverted = false;
};
QuoteResidual quoteResidual(double x, double sqrtT, double vol, double beta);

// The quotes grouped into slices of one maturity, rate and dividend (their
// strikes in the quotes' order), and the vol residuals from the slices' values.
// Slice is a SliceQuadrature<N> or one built on it.
template <class Slice, int N>
class SlicedSurface {
 public:
  SlicedSurface(double spot, const std::vector<MarketQuote>& quotes, double tolerance) {
    std::map<std::tuple<double, double, double>, std::size_t> sliceOf;
    std::vector<std::vector<double>> strikes;
    std::vector<std::tuple<double, double, double>> keys;
    for (const MarketQuote& q : quotes) {
      const auto key = std::make_tuple(q.maturity, q.rate, q.dividend);
      auto [it, added] = sliceOf.try_emplace(key, strikes.size());
      if (added) {
        strikes.emplace_back();
        keys.push_back(key);
      }
      const double x = std::log(spot / q.strike) + (q.rate - q.dividend) * q.maturity;
      places_.push_back({it->second, strikes[it->second].size(), q.vol, std::sqrt(q.maturity), x});
      strikes[it->second].push_back(q.strike);
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto [T, r, q] = keys[k];
      slices_.emplace_back(spot, T, r, q, strikes[k], tolerance);
    }
    values_.resize(slices_.size());
  }

  std::vector<Slice>& slices() { return slices_; }
  std::vector<SliceValueOf<N>>& values(std::size_t slice) { return values_[slice]; }

  // The residuals and the Jacobian's first count columns from the values the
  // slices were last evaluated to.
  bool residuals(int count, Eigen::VectorXd& residuals, Eigen::MatrixXd& jacobian) {
    const Eigen::Index m = static_cast<Eigen::Index>(places_.size());
    residuals.resize(m);
    jacobian.resize(m, count);
    uninverted_.clear();
    for (Eigen::Index i = 0; i < m; ++i) {
      const Place& p = places_[static_cast<std::size_t>(i)];
      const SliceValueOf<N>& v = values_[p.slice][p.index];
      const QuoteResidual r = quoteResidual(-std::fabs(p.x), p.sqrtT, p.vol, v.beta);
      if (r.uninverted) uninverted_.push_back(static_cast<std::size_t>(i));
      residuals[i] = r.residual;
      for (int k = 0; k < count; ++k) jacobian(i, k) = v.gradient[static_cast<std::size_t>(k)] / r.vega;
    }
    return residuals.allFinite() && jacobian.allFinite();
  }

  long long evaluations() const {
    long long n = 0;
    for (const Slice& s : slices_) n += s.evaluations();
    return n;
  }
  const std::vector<std::size_t>& uninverted() const { return uninverted_; }

 private:
  struct Place {
    std::size_t slice, index;
    double vol, sqrtT, x;
  };
  std::vector<Slice> slices_;
  std::vector<Place> places_;
  std::vector<std::vector<SliceValueOf<N>>> values_;
  std::vector<std::size_t> uninverted_;
};

}  // namespace Tarvik

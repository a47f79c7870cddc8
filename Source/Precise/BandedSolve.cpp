#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Precise/DirectSolve.h"
#include "VecMat/ErrorText.h"

namespace Tarvik {

namespace {

// LU with partial pivoting of a band matrix, kept as dense rows of the band:
// row r holds columns r - lower .. r + upper + lower (pivoting widens the upper
// band by `lower`).
class BandedSolve final : public DirectSolve {
 public:
  explicit BandedSolve(const CsrMatrix& matrix) : n(static_cast<std::size_t>(matrix.rows())) {
    for (Eigen::Index r = 0; r < matrix.outerSize(); ++r) {
      for (CsrMatrix::InnerIterator it(matrix, r); it; ++it) {
        const auto d = static_cast<std::ptrdiff_t>(it.col()) - static_cast<std::ptrdiff_t>(r);
        if (d < 0) {
          lower = std::max(lower, static_cast<std::size_t>(-d));
        } else {
          upper = std::max(upper, static_cast<std::size_t>(d));
        }
      }
    }
    width = 2 * lower + upper + 1;
    band.assign(n * width, 0.0);
    for (Eigen::Index r = 0; r < matrix.outerSize(); ++r) {
      for (CsrMatrix::InnerIterator it(matrix, r); it; ++it) {
        at(static_cast<std::size_t>(r), static_cast<std::size_t>(it.col())) = it.value();
      }
    }
    factorise();
  }

  void solve(const Eigen::VectorXd& rhs, Eigen::VectorXd& x) const override {
    x = rhs;
    for (std::size_t c = 0; c < n; ++c) {
      std::swap(x[static_cast<Eigen::Index>(c)], x[static_cast<Eigen::Index>(pivot[c])]);
      const double xc = x[static_cast<Eigen::Index>(c)];
      const std::size_t count = std::min(n - 1, c + lower) - c;
      const double* l = &multipliers[c * lower];
      double* below = x.data() + c + 1;
      for (std::size_t i = 0; i < count; ++i) {
        below[i] -= l[i] * xc;
      }
    }
    // Four partial sums: a single one is a chain of dependent additions that
    // the compiler may not reorder; the order is fixed, so the bits are too.
    for (std::size_t c = n; c-- > 0;) {
      const std::size_t count = std::min(n - 1, c + upper + lower) - c;
      const double* u = &band[c * width + lower + 1];
      const double* right = x.data() + c + 1;
      double s0 = 0.0;
      double s1 = 0.0;
      double s2 = 0.0;
      double s3 = 0.0;
      std::size_t i = 0;
      for (; i + 4 <= count; i += 4) {
        s0 += u[i] * right[i];
        s1 += u[i + 1] * right[i + 1];
        s2 += u[i + 2] * right[i + 2];
        s3 += u[i + 3] * right[i + 3];
      }
      for (; i < count; ++i) {
        s0 += u[i] * right[i];
      }
      x[static_cast<Eigen::Index>(c)] = (x[static_cast<Eigen::Index>(c)] - ((s0 + s1) + (s2 + s3))) / entry(c, c);
    }
  }

 private:
  double& at(std::size_t r, std::size_t c) { return band[r * width + (c + lower - r)]; }
  double entry(std::size_t r, std::size_t c) const { return band[r * width + (c + lower - r)]; }

  void factorise() {
    pivot.resize(n);
    multipliers.assign(n * lower, 0.0);
    for (std::size_t c = 0; c < n; ++c) {
      const std::size_t last = std::min(n - 1, c + lower);
      std::size_t p = c;
      for (std::size_t r = c + 1; r <= last; ++r) {
        if (std::fabs(entry(r, c)) > std::fabs(entry(p, c))) {
          p = r;
        }
      }
      pivot[c] = p;
      const std::size_t end = std::min(n - 1, c + upper + lower);
      if (p != c) {
        for (std::size_t k = c; k <= end; ++k) {
          std::swap(at(c, k), at(p, k));
        }
      }
      const double diagonal = entry(c, c);
      if (!(std::fabs(diagonal) > 0.0) || !std::isfinite(diagonal)) {
        raiseError("the pricing matrix is singular");
      }
      for (std::size_t r = c + 1; r <= last; ++r) {
        const double l = entry(r, c) / diagonal;
        multipliers[c * lower + (r - c - 1)] = l;
        if (l != 0.0) {
          for (std::size_t k = c + 1; k <= end; ++k) {
            at(r, k) -= l * entry(c, k);
          }
        }
      }
    }
  }

  std::size_t n;
  std::size_t lower = 0;
  std::size_t upper = 0;
  std::size_t width = 0;
  std::vector<double> band;
  // The multipliers of column c, rows c + 1 .. c + lower, side by side: the
  // forward substitution runs through them in order.
  std::vector<double> multipliers;
  std::vector<std::size_t> pivot;
};

}  // namespace

std::unique_ptr<DirectSolve> makeBandedSolve(const CsrMatrix& matrix) { return std::make_unique<BandedSolve>(matrix); }

}  // namespace Tarvik

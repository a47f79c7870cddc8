/*
 * Takes each Jacobian column in turn, subtracts its least-squares fit by the other columns, and
 * returns the remainder's root-mean-square size over the rows.
 */
#include "Calibration/FitDetermination.h"

#include <Eigen/QR>

#include <cmath>

namespace Tarvik {

std::vector<double> uncompensatedChanges(const Eigen::MatrixXd& jacobian) {
  const Eigen::Index m = jacobian.rows(), n = jacobian.cols();
  std::vector<double> out(static_cast<std::size_t>(n));
  for (Eigen::Index j = 0; j < n; ++j) {
    Eigen::VectorXd left = jacobian.col(j);
    // A single unknown has no others to offset it, so its whole column counts.
    if (n > 1) {
      Eigen::MatrixXd others(m, n - 1);
      for (Eigen::Index k = 0, c = 0; k < n; ++k) {
        if (k != j) others.col(c++) = jacobian.col(k);
      }
      left -= others * others.colPivHouseholderQr().solve(left);
    }
    out[static_cast<std::size_t>(j)] = left.norm() / std::sqrt(static_cast<double>(m));
  }
  return out;
}

}  // namespace Tarvik

#include "Precise/TimeMarch.h"

#include <memory>
#include <utility>
#include <vector>

#include "Precise/DirectSolve.h"
#include "VecMat/ErrorText.h"

namespace Tarvik {

namespace {

// Every stored entry of the rows of `nodes` becomes 0, the diagonal 1.
void makeIdentityRows(CsrMatrix& matrix, const std::vector<int>& nodes) {
  for (const int row : nodes) {
    for (CsrMatrix::InnerIterator it(matrix, row); it; ++it) {
      it.valueRef() = it.col() == row ? 1.0 : 0.0;
    }
  }
}

void imposeFixedValues(Eigen::VectorXd& rhs, const std::vector<int>& nodes, const std::vector<double>& values) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    rhs[nodes[i]] = values[i];
  }
}

// One solve of a march kept in `state`: its levels before go back one place.
void advance(const DirectSolve& solve, const Eigen::VectorXd& rhs, MarchResult& state) {
  state.twoStepsBefore = std::move(state.oneStepBefore);
  state.oneStepBefore = state.today;
  solve.solve(rhs, state.today);
}

void checkStop(const StopQuery& stopRequested) {
  if (stopRequested && stopRequested()) {
    raiseError("the pricing was interrupted");
  }
}

}  // namespace

MarchResult marchToToday(const SpatialSystem& system, const EdgeConditions& edges, Eigen::VectorXd terminal,
                         double maturity, std::int32_t steps, const SchemeOptions& options,
                         const StopQuery& stopRequested, EarlyExercise* exercise, CompanionMarch* companion) {
  const double dt = maturity / static_cast<double>(steps);
  const CsrMatrix massOverDt = system.mass / dt;
  CsrMatrix lhs = massOverDt + 0.5 * system.operatorA;
  const CsrMatrix rhsCrank = massOverDt - 0.5 * system.operatorA;
  makeIdentityRows(lhs, edges.fixedNodes());
  const std::unique_ptr<DirectSolve> solve = makeDirectSolve(lhs, options.solver, system.nv);

  std::vector<double> fixed;
  std::vector<double> companionFixed;
  std::vector<double> loadOld;
  std::vector<double> loadNew;
  MarchResult result;
  result.today = std::move(terminal);
  Eigen::VectorXd& u = result.today;
  Eigen::VectorXd rhs(u.size());
  const std::int32_t halfSteps = std::min(options.eulerHalfSteps, 2 * steps);
  double tau = 0.0;
  for (std::int32_t h = 0; h < halfSteps; ++h) {
    checkStop(stopRequested);
    const double tauNew = tau + 0.5 * dt;
    edges.loadTerms(tauNew, loadNew);
    edges.fixedValues(tauNew, fixed);
    if (companion != nullptr) {
      rhs.noalias() = massOverDt * companion->state.today;
      edges.addLoad(loadNew, 0.5, rhs);
      companion->edges->fixedValues(tauNew, companionFixed);
      imposeFixedValues(rhs, edges.fixedNodes(), companionFixed);
      advance(*solve, rhs, companion->state);
    }
    rhs.noalias() = massOverDt * u;
    edges.addLoad(loadNew, 0.5, rhs);
    if (exercise != nullptr) {
      exercise->addMultiplier(0.5, rhs);
    }
    imposeFixedValues(rhs, edges.fixedNodes(), fixed);
    advance(*solve, rhs, result);
    if (exercise != nullptr) {
      exercise->project(0.5 * dt, u);
    }
    tau = tauNew;
  }
  // An odd count of half steps leaves the march half a step off the grid.
  const std::int32_t done = halfSteps / 2;
  if (halfSteps % 2 != 0) {
    raiseError("the implicit-Euler start takes whole steps");
  }
  for (std::int32_t k = done; k < steps; ++k) {
    checkStop(stopRequested);
    const double tauOld = static_cast<double>(k) * dt;
    const double tauNew = static_cast<double>(k + 1) * dt;
    // The level tauOld is the last step's tauNew, except after the start.
    if (k == done) {
      edges.loadTerms(tauOld, loadOld);
    } else {
      std::swap(loadOld, loadNew);
    }
    edges.loadTerms(tauNew, loadNew);
    edges.fixedValues(tauNew, fixed);
    if (companion != nullptr) {
      rhs.noalias() = rhsCrank * companion->state.today;
      edges.addLoad(loadOld, 0.5, rhs);
      edges.addLoad(loadNew, 0.5, rhs);
      companion->edges->fixedValues(tauNew, companionFixed);
      imposeFixedValues(rhs, edges.fixedNodes(), companionFixed);
      advance(*solve, rhs, companion->state);
    }
    rhs.noalias() = rhsCrank * u;
    edges.addLoad(loadOld, 0.5, rhs);
    edges.addLoad(loadNew, 0.5, rhs);
    if (exercise != nullptr) {
      exercise->addMultiplier(1.0, rhs);
    }
    imposeFixedValues(rhs, edges.fixedNodes(), fixed);
    advance(*solve, rhs, result);
    if (exercise != nullptr) {
      exercise->project(dt, u);
    }
  }
  result.lastStep = dt;
  if (companion != nullptr) {
    companion->state.lastStep = dt;
  }
  return result;
}

}  // namespace Tarvik

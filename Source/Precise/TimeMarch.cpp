#include "Precise/TimeMarch.h"

#include <cmath>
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

// The step matrices of one stretch of rates and step length, factorised once.
struct StepOperator {
  std::size_t rates = 0;
  double dt = 0.0;
  double sigma = 0.0;
  CsrMatrix massOverDt;
  CsrMatrix rhsCrank;
  std::unique_ptr<DirectSolve> solve;
};

// The jumps' load at the level before, to predict the next level's.
struct JumpHistory {
  Eigen::VectorXd load;
  double tau = 0.0;
  bool valid = false;
};

// Factorisations kept at once: dates of many step lengths refactorise rather
// than hold a factorisation each.
constexpr std::size_t keptOperators = 4;

const StepOperator& operatorFor(std::vector<std::unique_ptr<StepOperator>>& cache, std::size_t rates,
                                const SystemFor& systemFor, double dt, const EdgeConditions& edges,
                                const SchemeOptions& options) {
  for (const auto& op : cache) {
    if (op->rates == rates && std::fabs(op->dt - dt) <= sameStepShare * dt) {
      return *op;
    }
  }
  // The stretches of one rates come together: another's operators go.
  std::erase_if(cache, [&](const auto& op) { return op->rates != rates; });
  if (cache.size() >= keptOperators) {
    cache.erase(cache.begin());
  }
  const SpatialSystem& system = systemFor(rates);
  auto op = std::make_unique<StepOperator>();
  op->rates = rates;
  op->sigma = system.sigma;
  op->dt = dt;
  op->massOverDt = system.mass / dt;
  CsrMatrix lhs = op->massOverDt + 0.5 * system.operatorA;
  op->rhsCrank = op->massOverDt - 0.5 * system.operatorA;
  makeIdentityRows(lhs, edges.fixedNodes());
  op->solve = makeDirectSolve(lhs, options.solver, system.nv);
  cache.push_back(std::move(op));
  return *cache.back();
}

}  // namespace

MarchResult marchToToday(const SystemFor& systemFor, const std::vector<MarchStretch>& stretches,
                         const EdgeConditions& edges, Eigen::VectorXd terminal, const SchemeOptions& options,
                         const StopQuery& stopRequested, EarlyExercise* exercise, CompanionMarch* companion,
                         const DateChange& atDate, const JumpIntegral* jumps) {
  if (options.eulerHalfSteps % 2 != 0) {
    raiseError("the implicit-Euler start takes whole steps");
  }
  std::vector<std::unique_ptr<StepOperator>> cache;
  std::vector<double> fixed;
  std::vector<double> companionFixed;
  std::vector<double> loadOld;
  std::vector<double> loadNew;
  MarchResult result;
  result.today = std::move(terminal);
  Eigen::VectorXd& u = result.today;
  Eigen::VectorXd rhs(u.size());
  Eigen::VectorXd jumpBase;
  Eigen::VectorXd trial;
  Eigen::VectorXd oldJump;
  Eigen::VectorXd predicted;
  JumpHistory history;
  JumpHistory companionHistory;
  double dt = 0.0;
  for (std::size_t s = 0; s < stretches.size(); ++s) {
    const MarchStretch& stretch = stretches[s];
    const std::int32_t steps = stretch.steps;
    dt = (stretch.tauEnd - stretch.tauStart) / static_cast<double>(steps);
    const StepOperator& op = operatorFor(cache, stretch.rates, systemFor, dt, edges, options);
    const std::int32_t halfSteps = stretch.restart ? std::min(options.eulerHalfSteps, 2 * steps) : 0;
    // One step to tauNew, the companion's first: rhs = apply·values plus half
    // of each load given (the implicit-Euler half step's matrix is half the
    // full step's, so its load and multiplier weigh half), then the solve;
    // with exercise, the multiplier as a load and the update after it. Jumps'
    // integral at the new level is taken from the last solve, a fixed number
    // of times from the old level's values: each pass gains a factor of about
    // λ·dt/2, and a fixed count keeps the scheme one map whose error the
    // ladder extrapolates (a tolerance would make it depend on the values).
    const auto step = [&](const CsrMatrix& apply, const std::vector<double>* older, double exerciseWeight,
                          double length, double tau, double tauNew) {
      const auto solveLevel = [&](MarchResult& state, JumpHistory& past, const std::vector<double>& fixedNow,
                                  EarlyExercise* ex) {
        rhs.noalias() = apply * state.today;
        if (older != nullptr) {
          edges.addLoad(*older, 0.5, rhs, op.sigma);
        }
        edges.addLoad(loadNew, 0.5, rhs, op.sigma);
        if (ex != nullptr) {
          ex->addMultiplier(exerciseWeight, rhs);
        }
        if (jumps == nullptr) {
          imposeFixedValues(rhs, edges.fixedNodes(), fixedNow);
          advance(*op.solve, rhs, state);
          return;
        }
        // Crank-Nicolson weighs the old level's integral half, implicit Euler
        // not at all; the first pass takes the new level's integral from the
        // last two levels' (Adams-Bashforth), or the old level's alone after a
        // date.
        jumps->setLoad(state.today, oldJump);
        jumpBase = rhs;
        if (older != nullptr) {
          jumpBase.noalias() += 0.5 * oldJump;
        }
        predicted = oldJump;
        if (past.valid) {
          predicted += ((tauNew - tau) / (tau - past.tau)) * (oldJump - past.load);
        }
        past.load = oldJump;
        past.tau = tau;
        past.valid = true;
        for (int pass = 0; pass < options.jumpPasses; ++pass) {
          rhs = jumpBase;
          if (pass == 0) {
            rhs.noalias() += 0.5 * predicted;
          } else {
            jumps->addLoad(trial, 0.5, rhs);
          }
          imposeFixedValues(rhs, edges.fixedNodes(), fixedNow);
          if (pass + 1 == options.jumpPasses) {
            advance(*op.solve, rhs, state);
          } else {
            op.solve->solve(rhs, trial);
            if (ex != nullptr) {
              ex->preview(length, trial);
            }
          }
        }
      };
      edges.fixedValues(tauNew, fixed);
      if (companion != nullptr) {
        companion->edges->fixedValues(tauNew, companionFixed);
        solveLevel(companion->state, companionHistory, companionFixed, nullptr);
      }
      solveLevel(result, history, fixed, exercise);
      if (exercise != nullptr) {
        exercise->project(length, u);
      }
    };
    double tau = stretch.tauStart;
    for (std::int32_t h = 0; h < halfSteps; ++h) {
      checkStop(stopRequested);
      const double tauNew = tau + 0.5 * dt;
      edges.loadTerms(tauNew, loadNew);
      step(op.massOverDt, nullptr, 0.5, 0.5 * dt, tau, tauNew);
      tau = tauNew;
    }
    const std::int32_t done = halfSteps / 2;
    for (std::int32_t k = done; k < steps; ++k) {
      checkStop(stopRequested);
      const double tauOld = stretch.tauStart + static_cast<double>(k) * dt;
      const double tauNew = k + 1 == steps ? stretch.tauEnd : stretch.tauStart + static_cast<double>(k + 1) * dt;
      // The level tauOld is the last step's tauNew, except after a start.
      if (k == done) {
        edges.loadTerms(tauOld, loadOld);
      } else {
        std::swap(loadOld, loadNew);
      }
      edges.loadTerms(tauNew, loadNew);
      step(op.rhsCrank, &loadOld, 1.0, dt, tauOld, tauNew);
    }
    // A date moves the values: the integrals before it predict nothing after.
    history.valid = false;
    companionHistory.valid = false;
    if (s + 1 < stretches.size() && atDate) {
      atDate(stretch, u, false);
      if (companion != nullptr) {
        atDate(stretch, companion->state.today, true);
      }
    }
  }
  result.lastStep = dt;
  if (companion != nullptr) {
    companion->state.lastStep = dt;
  }
  return result;
}

}  // namespace Tarvik

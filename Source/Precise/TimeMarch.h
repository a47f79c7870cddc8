#pragma once

#include <Eigen/Core>
#include <cstdint>

#include "Precise/EarlyExercise.h"
#include "Precise/EdgeConditions.h"
#include "Precise/PriceAndGreeks.h"
#include "Precise/SchemeOptions.h"
#include "Precise/SystemAssembly.h"

namespace Tarvik {

// The values today and on the two time levels before, for the time derivative.
struct MarchResult {
  Eigen::VectorXd today;
  Eigen::VectorXd oneStepBefore;
  Eigen::VectorXd twoStepsBefore;
  double lastStep = 0.0;
};

// Marches u from maturity back to today in `steps` equal steps of T/steps: the
// first options.eulerHalfSteps / 2 steps as implicit-Euler half steps, which
// damp the payoff's kink and the barriers' jump, the rest Crank-Nicolson. An
// implicit-Euler half step has twice the Crank-Nicolson matrix, so one
// factorisation serves every step. stopRequested is asked before each step.
// With exercise, each step is the early-exercise splitting's (EarlyExercise.h).
// A companion is marched beside it without exercise on the same
// factorisation, with its own fixed edge values (the European of an American,
// whose error is known).
struct CompanionMarch {
  const EdgeConditions* edges = nullptr;
  MarchResult state;  // its `today` holds the terminal values on entry
};

MarchResult marchToToday(const SpatialSystem& system, const EdgeConditions& edges, Eigen::VectorXd terminal,
                         double maturity, std::int32_t steps, const SchemeOptions& options,
                         const StopQuery& stopRequested, EarlyExercise* exercise = nullptr,
                         CompanionMarch* companion = nullptr);

}  // namespace Tarvik

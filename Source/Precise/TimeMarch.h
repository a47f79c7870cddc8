#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <functional>
#include <vector>

#include "Precise/EarlyExercise.h"
#include "Precise/EdgeConditions.h"
#include "Precise/JumpIntegral.h"
#include "Precise/MarchDates.h"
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

// A companion is marched beside the main values without exercise on the same
// factorisations, with its own fixed edge values (the European of an
// American, whose error is known).
struct CompanionMarch {
  const EdgeConditions* edges = nullptr;
  MarchResult state;  // its `today` holds the terminal values on entry
};

// What happens at the end of a stretch (a date): the values just before the
// date from those just after; `companion` says which march's values they are.
using DateChange = std::function<void(const MarchStretch& ended, Eigen::VectorXd& values, bool companion)>;

// Marches u from maturity back to today over the stretches, each in its equal
// steps with the system of its rates (systemFor(stretch.rates), asked again
// only where the rates change, so that the caller holds one or two): a stretch that
// restarts takes its first options.eulerHalfSteps / 2 steps as implicit-Euler
// half steps, which damp a payoff's kink and a barrier's jump, the rest
// Crank-Nicolson. An implicit-Euler half step has twice the Crank-Nicolson
// matrix, so one factorisation serves every step of one length and rates.
// stopRequested is asked before each step. With exercise, each step is the
// early-exercise splitting's (EarlyExercise.h). atDate is called at the end
// of every stretch but the last. With jumps, each step takes their integral
// (JumpIntegral.h) in options.jumpPasses solves.
using SystemFor = std::function<const SpatialSystem&(std::size_t rates)>;

MarchResult marchToToday(const SystemFor& systemFor, const std::vector<MarchStretch>& stretches,
                         const EdgeConditions& edges, Eigen::VectorXd terminal, const SchemeOptions& options,
                         const StopQuery& stopRequested, EarlyExercise* exercise = nullptr,
                         CompanionMarch* companion = nullptr, const DateChange& atDate = {},
                         const JumpIntegral* jumps = nullptr);

}  // namespace Tarvik

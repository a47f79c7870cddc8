#pragma once

#include <cstdint>

#include "FEM/Mesh.h"
#include "FEM/ReferenceMatrices.h"
#include "VecMat/Vector.h"

namespace Tarvik {

class Product;
struct HestonParams;

// Which step back from maturity a step is (1 the first), of how many.
struct StepNumber {
  std::int32_t step;
  std::int32_t steps;
};

// The own GMRES returns its last iterate when it reaches its cycle limit. The
// error such a step leaves is about its relative residual, and the errors add
// up over the march: once their sum passes maxResidualSum the pricing fails
// with a text naming the step. Measured: fine knock-out grids stop short on
// most steps with residuals of 1e-8 to 5e-5 (sums up to 9e-5 at 160 x 480 x
// 400), while the stiff cases that gave wrong prices start at 1e-2.
struct StalledSteps {
  static constexpr double maxResidualSum = 1e-3;
  double residualSum = 0.0;

  void charge(const GmresReport& report, StepNumber number);
};

// One implicit-Euler step of the reference scheme back to calendar time t:
// boundary load, Dirichlet values, and the own GMRES, charged to stalls.
VectorPtr eulerStep(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                    const Mesh& mesh, const VectorPtr& U, double t, StepNumber number, StalledSteps& stalls);

// One Crank-Nicolson step back from tOld to t, solved with the chosen solver
// (0 own GMRES, charged to stalls; 1 the library's GMRES; anything else CGS).
VectorPtr crankNicolsonStep(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                            const Mesh& mesh, const VectorPtr& U, double t, double tOld, std::int32_t solver,
                            StepNumber number, StalledSteps& stalls);

// Steps the payoff U back from maturity over the timeSteps steps of timeGrid: the first three steps
// implicit Euler, to damp the payoff's kink, Crank-Nicolson after them.
VectorPtr stepBackToToday(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                          const Mesh& mesh, VectorPtr U, const Vector& timeGrid, std::int32_t timeSteps,
                          std::int32_t solver);

}  // namespace Tarvik

#pragma once

#include <cstdint>

#include "FEM/Mesh.h"
#include "FEM/ReferenceMatrices.h"
#include "VecMat/Vector.h"

namespace Tarvik {

class Product;
struct HestonParams;

// One implicit-Euler step of the reference scheme back to calendar time t:
// boundary load, Dirichlet values, and the own GMRES.
VectorPtr eulerStep(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                    const Mesh& mesh, const VectorPtr& U, double t);

// One Crank-Nicolson step back from tOld to t, solved with the chosen solver
// (0 own GMRES, 1 the library's GMRES, anything else CGS).
VectorPtr crankNicolsonStep(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                            const Mesh& mesh, const VectorPtr& U, double t, double tOld, std::int32_t solver);

// Steps the payoff U back from maturity over the timeSteps steps of timeGrid: the first three steps
// implicit Euler, to damp the payoff's kink, Crank-Nicolson after them.
VectorPtr stepBackToToday(const ReferenceMatrices& global, const Product& product, const HestonParams& params,
                          const Mesh& mesh, VectorPtr U, const Vector& timeGrid, std::int32_t timeSteps,
                          std::int32_t solver);

}  // namespace Tarvik

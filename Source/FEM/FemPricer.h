#pragma once

#include <cstdint>

#include "FEM/Mesh.h"
#include "FEM/PricingDomain.h"
#include "VecMat/Matrix.h"

namespace Tarvik {

class Product;
struct HestonParams;

// Prices one request: sizes the domain from the model and the product, builds
// the grids and the mesh, and steps the payoff back from maturity to today.
class FemPricer {
 public:
  // Product and parameters are not owned and must outlive the pricer.
  FemPricer(const Product& product, const HestonParams& params, std::int32_t varianceIntervals,
            std::int32_t logSpotIntervals, std::int32_t timeSteps);
  // The same on a domain already computed (and checked) for this product and model.
  FemPricer(const Product& product, const HestonParams& params, const PricingDomain& domain,
            std::int32_t varianceIntervals, std::int32_t logSpotIntervals, std::int32_t timeSteps);
  FemPricer(const Product&&, const HestonParams&, const PricingDomain&, std::int32_t, std::int32_t,
            std::int32_t) = delete;
  FemPricer(const Product&, const HestonParams&&, const PricingDomain&, std::int32_t, std::int32_t,
            std::int32_t) = delete;
  // The pricer keeps pointers to both, so temporaries are refused.
  FemPricer(const Product&&, const HestonParams&, std::int32_t, std::int32_t, std::int32_t) = delete;
  FemPricer(const Product&, const HestonParams&&, std::int32_t, std::int32_t, std::int32_t) = delete;
  FemPricer(const Product&&, const HestonParams&&, std::int32_t, std::int32_t, std::int32_t) = delete;
  FemPricer(const FemPricer&) = delete;
  FemPricer& operator=(const FemPricer&) = delete;

  // solver: 0 own GMRES, 1 the library's GMRES, anything else CGS (Crank-Nicolson steps only).
  // The result table has the price at (0, 0), the variance grid down column 0,
  // the spot grid along row 0 and the nodal values in the body.
  MatrixPtr price(std::int32_t solver) const;

  const Mesh& getMesh() const { return mesh; }
  std::int32_t getTimeSteps() const { return timeSteps; }

 private:
  const Product* product;
  const HestonParams* params;
  Mesh mesh;
  std::int32_t timeSteps;
};

}  // namespace Tarvik

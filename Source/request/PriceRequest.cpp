#include "request/PriceRequest.h"

#include <cstring>
#include <string>
#include <variant>

#include "FEM/FemPricer.h"
#include "VecMat/ErrorText.h"
#include "products/DoubleNoTouch.h"
#include "products/HestonParams.h"
#include "request/PriceBounds.h"
#include "request/RequestValidation.h"

namespace Tarvik {

namespace {

using AnyProduct = std::variant<EuropeanVanilla, DoubleBarrier, DoubleNoTouch>;

// Row 3, the maturity, belongs to the product.
HestonParams readModel(const Matrix& model) {
  return makeHestonParams(model(0, 0), model(1, 0), model(2, 0), model(4, 0), model(5, 0), model(6, 0), model(7, 0),
                          model(8, 0));
}

enum class ProductName { vanilla, barrier, noTouch };

// The whole name, case-sensitively.
ProductName productNamed(const char* name) {
  if (name != nullptr) {
    if (std::strcmp(name, "Vanilla") == 0) {
      return ProductName::vanilla;
    }
    if (std::strcmp(name, "Barrier") == 0) {
      return ProductName::barrier;
    }
    if (std::strcmp(name, "DNT") == 0) {
      return ProductName::noTouch;
    }
  }
  raiseError("unknown product \"" + std::string(name != nullptr ? name : "") +
             "\": use \"Vanilla\", \"Barrier\" or \"DNT\"");
}

// Checks what the chosen product reads and builds it.
AnyProduct makeProduct(ProductName name, double maturity, double strike, std::int32_t isPut, double lowerBarrier,
                       double upperBarrier, double rebate) {
  switch (name) {
    case ProductName::vanilla:
      return EuropeanVanilla(maturity, strike, isPut);
    case ProductName::barrier:
      requireBarriers(lowerBarrier, upperBarrier);
      requireRebate(rebate);
      return DoubleBarrier(maturity, strike, isPut, lowerBarrier, upperBarrier, rebate);
    case ProductName::noTouch:
      break;
  }
  requireBarriers(lowerBarrier, upperBarrier);
  return DoubleNoTouch(maturity, strike, isPut, lowerBarrier, upperBarrier);
}

}  // namespace

MatrixPtr priceRequest(const char* productName, const MatrixPtr& model, const MatrixPtr& settings,
                       std::int32_t callPut, double strike, double lowerBarrier, double upperBarrier, double rebate) {
  const ProductName name = productNamed(productName);
  requireModel(model);
  const PricingSettings s = readSettings(settings);
  requireStrike(strike);

  const HestonParams params = readModel(*model);
  const std::int32_t isPut = callPut < 1 ? 1 : 0;
  const AnyProduct product =
      makeProduct(name, (*model)(3, 0), strike, isPut, lowerBarrier, upperBarrier, rebate);
  const Product& chosen = std::visit([](const auto& p) -> const Product& { return p; }, product);
  requireDomain(chosen, params);

  // The pricer goes before the product and the parameters it points to.
  const FemPricer pricer(chosen, params, s.varianceIntervals, s.logSpotIntervals, s.timeSteps);
  MatrixPtr table = pricer.price(s.solver);
  requireFiniteTable(*table);
  requirePlausiblePrice(chosen, params, s.timeSteps, *table);
  return table;
}

}  // namespace Tarvik

#include "request/PriceRequest.h"

#include "FEM/FemPricer.h"
#include "request/PriceBounds.h"
#include "request/ProductChoice.h"
#include "request/RequestValidation.h"

namespace Tarvik {

MatrixPtr priceRequest(const char* productName, const MatrixPtr& model, const MatrixPtr& settings,
                       std::int32_t callPut, double strike, double lowerBarrier, double upperBarrier, double rebate) {
  // Read and check everything before anything is built.
  const ProductKind kind = readProductName(productName);
  const ModelInput input = readModel(model);
  const SchemeSettings s = readSchemeSettings(settings);
  const ProductTerms terms = readProductTerms(kind, callPut, strike, lowerBarrier, upperBarrier, rebate);

  const AnyProduct product = makeProduct(terms, input.maturity);
  const Product& chosen = productOf(product);
  const PricingDomain domain = checkedDomain(chosen, input.params);

  // The pricer goes before the product and the parameters it points to.
  const FemPricer pricer(chosen, input.params, domain, s.varianceIntervals, s.logSpotIntervals, s.timeSteps);
  MatrixPtr table = pricer.price(static_cast<std::int32_t>(s.solver));
  requireFiniteTable(*table);
  requirePlausiblePrice(chosen, input.params, s.timeSteps, *table);
  return table;
}

}  // namespace Tarvik

#pragma once

#include <cstdint>

#include "FEM/PricingDomain.h"
#include "VecMat/Matrix.h"
#include "request/PriceArguments.h"
#include "request/RequestLimits.h"
#include "request/RequestRecords.h"

namespace Tarvik {

class Product;

// Each reads one group of a worksheet call's arguments in one pass, checks it
// and returns it typed; on a failure it raises the numerical core's error with
// a text that names the argument. A request calls them in this order, so the
// first failing argument is the one reported.

// The whole name, case-sensitively: "Vanilla", "Barrier" or "DNT".
ProductKind readProductName(const char* name);
// What every refusal of a product name ends with.
inline constexpr const char* productNameChoices = "use \"Vanilla\", \"Barrier\" or \"DNT\"";
void requireRange(const MatrixPtr& range, std::size_t rows, const char* what);
ModelInput readModel(const MatrixPtr& model);
SchemeSettings readSchemeSettings(const MatrixPtr& settings);
// What the product reads of the contract arguments, in argument order: callPut
// and the strike, the barriers (not for "Vanilla"), the rebate ("Barrier"
// only); each is checked as it is read.
ProductTerms readProductTerms(ProductKind kind, const TermArguments& arguments);
ProductTerms readProductTerms(ProductKind kind, std::int32_t callPut, double strike, double lowerBarrier,
                              double upperBarrier, double rebate);
// The domain the pricer will build on; it must be a proper rectangle.
PricingDomain checkedDomain(const Product& product, const HestonParams& params);
// Extreme parameters can overflow the scheme; such a table is refused, not returned.
void requireFiniteTable(const Matrix& table);

// The node cap and the work cap for a grid of these counts, named after the
// argument that gave it ("settings", "accuracy").
void requireGridNodes(const char* argument, std::int64_t varianceIntervals, std::int64_t logSpotIntervals);
void requireGridWork(const char* argument, std::int64_t varianceIntervals, std::int64_t logSpotIntervals,
                     std::int64_t timeSteps);

// Work of one pricing on a grid: nodes × time steps (the payoff alone counts one step).
std::int64_t nodeSteps(std::int64_t varianceIntervals, std::int64_t logSpotIntervals, std::int64_t timeSteps);

}  // namespace Tarvik

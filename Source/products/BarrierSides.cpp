#include "products/BarrierSides.h"

#include <cmath>

namespace Tarvik {

bool hasVanillaEdges(const Product& product) {
  const ProductKind kind = kindOf(product);
  return kind == ProductKind::vanilla || kind == ProductKind::american;
}

bool barrierTouched(const Product& product, double spot) {
  return !hasVanillaEdges(product) && !(spot > product.lowerBarrier && spot < product.upperBarrier);
}

BarrierSides barrierSides(const Product& product) {
  if (hasVanillaEdges(product)) {
    return {};
  }
  return {product.lowerBarrier > 0.0, std::isfinite(product.upperBarrier)};
}

}  // namespace Tarvik

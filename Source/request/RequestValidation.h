#pragma once

#include <cstdint>

#include "VecMat/Matrix.h"

namespace Tarvik {

class Product;
struct HestonParams;

// The settings range, each cell truncated toward zero.
struct PricingSettings {
  std::int32_t varianceIntervals = 0;
  std::int32_t logSpotIntervals = 0;
  std::int32_t timeSteps = 0;
  std::int32_t solver = 0;
};

// Largest grids we price: the library's sparse matrices index with 32-bit
// integers and end the process when an allocation fails, so sizes stay well
// inside both limits.
inline constexpr std::int64_t maxGridNodes = 1'000'000;
inline constexpr std::int32_t maxTimeSteps = 1'000'000;

// Each raises the numerical core's error with a text that names the argument.
void requireRange(const MatrixPtr& range, std::size_t rows, const char* what);
void requireModel(const MatrixPtr& model);
PricingSettings readSettings(const MatrixPtr& settings);
void requireStrike(double strike);
void requireBarriers(double lowerBarrier, double upperBarrier);
void requireRebate(double rebate);
// The domain the pricer would build must be a proper rectangle.
void requireDomain(const Product& product, const HestonParams& params);

}  // namespace Tarvik

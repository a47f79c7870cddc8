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
// inside both limits. 250000 nodes take about 500 MB (the four coordinate-form
// matrices about 49 bytes an entry, ten entries a row reserved); a million
// took 1.9 GB and close to a minute before the first time step.
inline constexpr std::int64_t maxGridNodes = 250'000;
inline constexpr std::int32_t maxTimeSteps = 1'000'000;
// Intervals + 2 rows or columns of the result table in a 16-bit worksheet array.
inline constexpr std::int32_t maxSideIntervals = 65533;

// Each raises the numerical core's error with a text that names the argument.
void requireRange(const MatrixPtr& range, std::size_t rows, const char* what);
void requireModel(const MatrixPtr& model);
PricingSettings readSettings(const MatrixPtr& settings);
void requireStrike(double strike);
void requireBarriers(double lowerBarrier, double upperBarrier);
void requireRebate(double rebate);
// The domain the pricer would build must be a proper rectangle.
void requireDomain(const Product& product, const HestonParams& params);
// Extreme parameters can overflow the scheme; such a table is refused, not returned.
void requireFiniteTable(const Matrix& table);

}  // namespace Tarvik

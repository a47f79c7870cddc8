#pragma once

#include <string>
#include <vector>

#include "GoldenCases.h"

// The outcome of one pricing: the result table, or the text of the error it raised.
struct GoldenOutcome {
  std::string error;  // empty when the pricing returned a table
  std::size_t rows = 0, columns = 0;
  std::vector<double> cells;  // row-major
};

GoldenOutcome runGoldenCase(const GoldenCase& c);

// Text form: hexadecimal floating point (%a), so every bit survives the round trip.
std::string formatOutcome(const GoldenCase& c, const GoldenOutcome& outcome);
// Raises std::runtime_error on a malformed text.
GoldenOutcome parseOutcome(const std::string& text);

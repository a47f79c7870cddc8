#pragma once
// The DAX surface of 5 July 2002 (data/dax-2002/, from QuantLib's test suite).

#include <vector>

#include "Calibration/CalibrationQuotes.h"

namespace Tarvik {

inline constexpr double daxSpot = 4468.17;

// The 104 quotes of data/dax-2002/quotes.csv, rows numbered from 2 (the header is row 1).
std::vector<MarketQuote> daxQuotes();

}  // namespace Tarvik

#pragma once

#include <cstddef>
#include <vector>

namespace Tarvik {

// One market quote: the Black implied volatility of a European option, with
// the continuously compounded zero rate and the dividend yield to its maturity.
// row is where the quote stands in the user's table (from 1), for the texts.
struct MarketQuote {
  double maturity = 0.0;
  double strike = 0.0;
  double vol = 0.0;
  double rate = 0.0;
  double dividend = 0.0;
  std::size_t row = 0;
};

// A vol above this (500 %) is taken for a percentage typed as a number (25 for 0.25).
inline constexpr double maxQuoteVol = 5.0;
// A quote must have a price that tells its vol to this: where a relative
// change of quotePriceTolerance in the out-of-the-money price (the fit's own
// quadrature tolerance, CalibrationSettings), or sliceAbsoluteTolerance of
// √(FK), moves the vol by more, no price the model gives can match it.
inline constexpr double quoteVolResolution = 1e-6;
inline constexpr double quotePriceTolerance = 1e-12;

// Throws std::runtime_error, naming the argument "quotes" and the row, for a
// maturity, strike or vol that is not a positive finite number, a vol above
// maxQuoteVol (said to read as a percentage), a rate or dividend that is not
// finite, a quote whose out-of-the-money Black price does not tell its vol to
// quoteVolResolution (0 or its bound in double precision, or so near either
// that no price the model gives can match it), and for fewer quotes than the
// model's five numbers. The spot must be a positive number.
void checkQuotes(double spot, const std::vector<MarketQuote>& quotes);

}  // namespace Tarvik

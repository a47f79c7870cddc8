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

// Throws std::runtime_error, naming the argument "quotes" and the row, for a
// maturity, strike or vol that is not a positive finite number, a rate or
// dividend that is not finite, a quote whose out-of-the-money Black price is 0
// or its bound in double precision (nothing to fit), and for fewer quotes than
// the model's five numbers. The spot must be a positive number.
void checkQuotes(double spot, const std::vector<MarketQuote>& quotes);

}  // namespace Tarvik

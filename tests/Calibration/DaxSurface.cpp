#include "DaxSurface.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Tarvik {

std::vector<MarketQuote> daxQuotes() {
  std::ifstream in(DAX_QUOTES);
  if (!in) throw std::runtime_error("cannot read " DAX_QUOTES);
  std::vector<MarketQuote> quotes;
  std::string line;
  std::getline(in, line);  // the header
  std::size_t row = 1;
  while (std::getline(in, line)) {
    ++row;
    if (line.empty()) continue;
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    MarketQuote q;
    fields >> q.maturity >> q.strike >> q.vol >> q.rate >> q.dividend;
    q.row = row;
    quotes.push_back(q);
  }
  return quotes;
}

}  // namespace Tarvik

#include "Calibration/CalibrationQuotes.h"

#include "Analytic/NormalisedBlack.h"
#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"

#include <cmath>
#include <string>

namespace Tarvik {

namespace {

std::string rowText(const MarketQuote& q) { return "quotes: row " + std::to_string(q.row); }

void checkPositive(double value, const MarketQuote& q, const char* name) {
  if (!(value > 0.0) || !std::isfinite(value)) {
    raiseError(rowText(q) + ": the " + name + " must be a positive number, got " + numberText(value));
  }
}

}  // namespace

void checkQuotes(double spot, const std::vector<MarketQuote>& quotes) {
  if (!(spot > 0.0) || !std::isfinite(spot)) raiseError("spot must be a positive number, got " + numberText(spot));
  for (const MarketQuote& q : quotes) {
    checkPositive(q.maturity, q, "maturity");
    checkPositive(q.strike, q, "strike");
    checkPositive(q.vol, q, "vol");
    if (!std::isfinite(q.rate)) raiseError(rowText(q) + ": the rate must be a finite number, got " + numberText(q.rate));
    if (!std::isfinite(q.dividend)) {
      raiseError(rowText(q) + ": the dividend yield must be a finite number, got " + numberText(q.dividend));
    }
    // A vol whose price is 0 or the bound in double precision says nothing a
    // model can match: no implied volatility comes back from it.
    const double x = -std::fabs(std::log(spot / q.strike) + (q.rate - q.dividend) * q.maturity);
    const double s = q.vol * std::sqrt(q.maturity);
    const double beta = normalisedBlack(x, s).value;
    if (!(beta > 0.0) || !(normalisedBlackComplement(x, s) > 0.0) || !std::isfinite(s)) {
      raiseError(rowText(q) + ": the vol " + numberText(q.vol) + " at strike " + numberText(q.strike) +
                 " and maturity " + numberText(q.maturity) +
                 " has no Black price to fit (the out-of-the-money price is " + (beta > 0.0 ? "at its bound" : "0") +
                 " in double precision)");
    }
  }
  if (quotes.size() < 5) {
    raiseError("quotes: " + std::to_string(quotes.size()) + " quote" + (quotes.size() == 1 ? "" : "s") +
               ", at least 5 needed to fit the model's five numbers");
  }
}

}  // namespace Tarvik

#include "Calibration/CalibrationQuotes.h"

#include "Analytic/NormalisedBlack.h"
#include "Calibration/SurfaceSlice.h"
#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Tarvik {

namespace {

std::string rowText(const MarketQuote& q) { return "quotes: row " + std::to_string(q.row); }

// Three digits: enough for how near a bound or how small a price is.
std::string roughText(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

void checkPositive(double value, const MarketQuote& q, const char* name) {
  if (!(value > 0.0) || !std::isfinite(value)) {
    raiseError(rowText(q) + ": the " + name + " must be a positive number, got " + numberText(value));
  }
}

// A quote is fittable where the model's price, computed to a relative
// quotePriceTolerance and at least sliceAbsoluteTolerance of √(FK)
// (SurfaceSlice.h), tells its vol to quoteVolResolution. High in the upper wing the price sits at its bound and
// the vega vanishes; far in the lower wing the price is below what the
// quadrature resolves. Neither has a vol a fit could match: counted as a
// residual, such a quote reads as fitted whatever the model.
void checkFittable(double spot, const MarketQuote& q) {
  const double x = -std::fabs(std::log(spot / q.strike) + (q.rate - q.dividend) * q.maturity);
  const double sqrtT = std::sqrt(q.maturity);
  const double s = q.vol * sqrtT;
  const std::string quote = rowText(q) + ": the vol " + numberText(q.vol) + " at strike " + numberText(q.strike) +
                            " and maturity " + numberText(q.maturity);
  const NormalisedBlack b = normalisedBlack(x, s);
  const double toBound = normalisedBlackComplement(x, s);
  if (!(b.value > 0.0) || !std::isfinite(s)) {
    raiseError(quote + " has no Black price to fit (the out-of-the-money price is 0 in double precision)");
  }
  if (!(toBound > 0.0) || !(b.value < std::exp(0.5 * x))) {
    raiseError(quote + " is no Black vol of a price: its out-of-the-money price is at its bound in double precision");
  }
  // ln of the vol change that the price's precision allows.
  const double logPrecision = std::max(std::log(quotePriceTolerance) + b.logValue, std::log(sliceAbsoluteTolerance));
  const double logVolChange = logPrecision - logNormalisedVega(x, s) - std::log(sqrtT);
  if (logVolChange <= std::log(quoteVolResolution)) return;
  if (s * s > 2.0 * std::fabs(x)) {
    raiseError(quote + " is no Black vol of a price: its out-of-the-money price is within " +
               roughText(toBound / std::exp(0.5 * x)) + " of its bound, where a price tells the vol only to " +
               roughText(std::exp(logVolChange)));
  }
  raiseError(quote + " has no Black price to fit (the out-of-the-money price is " + roughText(b.value) +
             " of sqrt(F*K): prices known to " + roughText(sliceAbsoluteTolerance) + " tell its vol only to " +
             roughText(std::exp(logVolChange)) + ")");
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
    if (q.vol > maxQuoteVol) {
      raiseError(rowText(q) + ": the vol " + numberText(q.vol) + " is above " + numberText(maxQuoteVol) + " (" +
                 numberText(100.0 * maxQuoteVol) + " %) and reads as a percentage: give vols as fractions, " +
                 numberText(q.vol / 100.0) + " for " + numberText(q.vol) + " %");
    }
    checkFittable(spot, q);
  }
  if (quotes.size() < 5) {
    raiseError("quotes: " + std::to_string(quotes.size()) + " quote" + (quotes.size() == 1 ? "" : "s") +
               ", at least 5 needed to fit the model's five numbers");
  }
}

}  // namespace Tarvik

#include "request/ImpliedVolRequest.h"

#include <charconv>
#include <cmath>
#include <string>

#include "Analytic/ImpliedVolatility.h"
#include "VecMat/ErrorText.h"
#include "VecMat/NumberText.h"

namespace Tarvik {

namespace {

double finite(double x, const char* name) {
  // Not reachable from a cell, whose numbers are finite; from Python it is.
  if (!std::isfinite(x)) {
    raiseError(std::string(name) + " must be a finite number, got " + numberText(x));
  }
  return x;
}

double positive(double x, const char* name, const char* unit) {
  if (!(finite(x, name) > 0.0)) {
    raiseError(std::string(name) + " must be a positive number" + unit + ", got " + numberText(x));
  }
  return x;
}

class ImpliedVolValues final : public ImpliedVolArguments {
 public:
  ImpliedVolValues(double price, double spot, double rate, double dividend, double maturity, std::int32_t callPut,
                   double strike)
      : price_(price),
        spot_(spot),
        rate_(rate),
        dividend_(dividend),
        maturity_(maturity),
        callPut_(callPut),
        strike_(strike) {}

  double price() const override { return price_; }
  double spot() const override { return spot_; }
  double rate() const override { return rate_; }
  double dividend() const override { return dividend_; }
  double maturity() const override { return maturity_; }
  std::int32_t callPut() const override { return callPut_; }
  double strike() const override { return strike_; }

 private:
  double price_, spot_, rate_, dividend_, maturity_;
  std::int32_t callPut_;
  double strike_;
};

// The shortest digits that read back as x: a price and a bound that differ
// in their last bits show different digits.
std::string exactText(double x) {
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, x);
  return std::string(text, written.ptr);
}

}  // namespace

double impliedVolRequest(const ImpliedVolArguments& arguments) {
  const double price = finite(arguments.price(), "price");
  const double spot = positive(arguments.spot(), "spot", "");
  const double rate = finite(arguments.rate(), "rate");
  const double dividend = finite(arguments.dividend(), "dividend");
  const double maturity = positive(arguments.maturity(), "maturity", " of years");
  const bool call = arguments.callPut() >= 1;
  const double strike = positive(arguments.strike(), "strike", "");

  const BlackPriceBounds bounds = blackPriceBounds(spot, rate, dividend, maturity, call, strike);
  if (!(std::isfinite(bounds.forward) && bounds.forward > 0.0 && std::isfinite(bounds.discount) &&
        bounds.discount > 0.0 && std::isfinite(bounds.upper) && bounds.upper > 0.0)) {
    raiseError("rate, dividend and maturity give a forward " + numberText(bounds.forward) + " or a discount factor " +
               numberText(bounds.discount) + " beyond double precision: check them");
  }
  const std::string option = call ? "call" : "put";
  // A price below the bound by no more than the bound's rounding is the
  // bound: impliedVolatility gives it volatility 0.
  if (price < bounds.lower - bounds.lowerRounding) {
    const bool intrinsic = bounds.lower > 0.0;
    raiseError("price " + exactText(price) + " is below the " + option + "'s lower bound " +
               exactText(bounds.lower) +
               (intrinsic ? (call ? " (S e^(-qT) - K e^(-rT))" : " (K e^(-rT) - S e^(-qT))") : "") +
               ": no volatility gives it");
  }
  if (price >= bounds.upper) {
    raiseError("price " + exactText(price) + " is at or above the " + option + "'s upper bound " +
               exactText(bounds.upper) + (call ? " (S e^(-qT))" : " (K e^(-rT))") + ": no volatility gives it");
  }
  return impliedVolatility(price, spot, rate, dividend, maturity, call, strike);
}

double impliedVolRequest(double price, double spot, double rate, double dividend, double maturity,
                         std::int32_t callPut, double strike) {
  return impliedVolRequest(ImpliedVolValues(price, spot, rate, dividend, maturity, callPut, strike));
}

}  // namespace Tarvik

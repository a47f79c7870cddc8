#pragma once

#include <cstdint>

namespace Tarvik {

// The arguments of X_BrantelImpliedVol as the request reads them: one at a
// time, in argument order, each checked as it is read, so that the first
// failing argument is the one reported.
class ImpliedVolArguments {
 public:
  virtual double price() const = 0;
  virtual double spot() const = 0;
  virtual double rate() const = 0;
  virtual double dividend() const = 0;
  virtual double maturity() const = 0;
  virtual std::int32_t callPut() const = 0;
  virtual double strike() const = 0;

 protected:
  ImpliedVolArguments() = default;
  ImpliedVolArguments(const ImpliedVolArguments&) = default;
  ImpliedVolArguments& operator=(const ImpliedVolArguments&) = default;
  ~ImpliedVolArguments() = default;
};

// The Black-Scholes volatility that gives this price of a European call
// (callPut 1 or more) or put, to full double precision. Raises with a text for
// the cell that names the argument: a spot, maturity or strike that is not
// positive, rates that give no finite forward, and a price outside the
// no-arbitrage bounds (below the discounted intrinsic value of the forward, or
// at or above S·e^(-qT) for a call, K·e^(-rT) for a put), with the bound. A
// price exactly at the lower bound has no time value: volatility 0.
double impliedVolRequest(const ImpliedVolArguments& arguments);
// The same with arguments that are numbers already.
double impliedVolRequest(double price, double spot, double rate, double dividend, double maturity,
                         std::int32_t callPut, double strike);

}  // namespace Tarvik

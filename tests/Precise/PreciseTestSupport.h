/*
 * Turns one row of test data into what the pricer takes: paramsOf passes the model numbers to
 * makeHestonParams, and productOf builds the concrete product. A test must keep the OwnedProduct
 * alive while the pricer runs, because get() hands out a reference into it.
 */
#pragma once

#include <memory>
#include <string>

#include "QuantLibReference.h"
#include "products/DoubleBarrier.h"
#include "products/DoubleNoTouch.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"

namespace Tarvik {

enum class Contract { call, put, knockOutCall, knockOutPut, noTouch };

// One priced case: model, contract and where the true price comes from.
struct PricingCase {
  std::string name;
  ModelCase model;
  Contract contract;
  double strike = 100.0;
  double lower = 0.0;
  double upper = 0.0;
  double rebate = 0.0;
};

// The maturity is left out here; it reaches the pricer through the product that productOf builds.
inline HestonParams paramsOf(const ModelCase& m) {
  return makeHestonParams(m.spot, m.rate, m.dividend, m.kappa, m.theta, m.sigma, m.rho, m.v0);
}

// The product of a case; owned as its concrete type, returned through the base.
struct OwnedProduct {
  std::unique_ptr<EuropeanVanilla> vanilla;
  std::unique_ptr<DoubleBarrier> barrier;
  std::unique_ptr<DoubleNoTouch> noTouch;
  // Relies on productOf having filled one of the pointers: the last line dereferences noTouch
  // without a test, so a default-constructed OwnedProduct must not be asked.
  const Product& get() const {
    if (vanilla) return *vanilla;
    if (barrier) return *barrier;
    return *noTouch;
  }
};

inline OwnedProduct productOf(const PricingCase& c) {
  OwnedProduct p;
  const double T = c.model.maturity;
  switch (c.contract) {
    case Contract::call:
    case Contract::put:
      p.vanilla = std::make_unique<EuropeanVanilla>(T, c.strike, c.contract == Contract::put ? 1 : 0);
      break;
    case Contract::knockOutCall:
    case Contract::knockOutPut:
      p.barrier = std::make_unique<DoubleBarrier>(T, c.strike, c.contract == Contract::knockOutPut ? 1 : 0, c.lower,
                                                  c.upper, c.rebate);
      break;
    case Contract::noTouch:
      // The case's rebate is not passed on for this contract.
      p.noTouch = std::make_unique<DoubleNoTouch>(T, c.strike, 0, c.lower, c.upper);
      break;
  }
  return p;
}

inline bool isPut(const PricingCase& c) { return c.contract == Contract::put || c.contract == Contract::knockOutPut; }

}  // namespace Tarvik

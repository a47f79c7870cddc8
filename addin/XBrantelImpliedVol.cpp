// X_BrantelImpliedVol: the Black-Scholes volatility that gives a European
// option's price, to full double precision. Registered for any thread: it
// keeps nothing but the call's own numbers. Every argument is a value record,
// read with the texts of CellReading.h.
#include <cstdint>
#include <exception>

#include "CellReading.h"
#include "pontix/pontix.h"
#include "request/ImpliedVolRequest.h"

using pontix::v0_1_0::xlOper4;
using pontix::v0_1_0::xlOperand;

namespace {

class CellArguments final : public Tarvik::ImpliedVolArguments {
 public:
  CellArguments(const xlOperand* price, const xlOperand* spot, const xlOperand* rate, const xlOperand* dividend,
                const xlOperand* maturity, const xlOperand* callPut, const xlOperand* strike)
      : price_(price),
        spot_(spot),
        rate_(rate),
        dividend_(dividend),
        maturity_(maturity),
        callPut_(callPut),
        strike_(strike) {}

  double price() const override { return brantel::readNumber(price_, "price"); }
  double spot() const override { return brantel::readNumber(spot_, "spot"); }
  double rate() const override { return brantel::readNumber(rate_, "rate"); }
  double dividend() const override { return brantel::readNumber(dividend_, "dividend"); }
  double maturity() const override { return brantel::readNumber(maturity_, "maturity"); }
  std::int32_t callPut() const override {
    return brantel::readWholeNumber(callPut_, "callPut", "1 for a call or 0 for a put");
  }
  double strike() const override { return brantel::readNumber(strike_, "strike"); }

 private:
  const xlOperand* price_;
  const xlOperand* spot_;
  const xlOperand* rate_;
  const xlOperand* dividend_;
  const xlOperand* maturity_;
  const xlOperand* callPut_;
  const xlOperand* strike_;
};

}  // namespace

PONTIX_EXPORT xlOper4* PONTIX_CALLBACK X_BrantelImpliedVol(const xlOperand* price, const xlOperand* spot,
                                                           const xlOperand* rate, const xlOperand* dividend,
                                                           const xlOperand* maturity, const xlOperand* callPut,
                                                           const xlOperand* strike) {
  return pontix::v0_1_0::guardWorksheetFunction([&]() -> xlOper4* {
    try {
      const CellArguments arguments(price, spot, rate, dividend, maturity, callPut, strike);
      return pontix::v0_1_0::returnValue(xlOper4(Tarvik::impliedVolRequest(arguments)));
    } catch (const std::exception& failure) {
      return pontix::v0_1_0::returnText(failure.what());
    } catch (...) {
      return pontix::v0_1_0::returnText("unknown error ...");
    }
  });
}

namespace {
using pontix::v0_1_0::Threading;

const pontix::v0_1_0::FunctionRegistrar registrar(
    "X_BrantelImpliedVol", &X_BrantelImpliedVol,
    "Black-Scholes implied volatility of a European option's price",
    {{"price", "The option's price, within its no-arbitrage bounds"},
     {"spot", "Spot"},
     {"rate", "Interest rate, continuously compounded, per year"},
     {"dividend", "Dividend yield, continuous, per year"},
     {"maturity", "Maturity in years"},
     {"callPut", "1 for a call, 0 for a put"},
     {"strike", "Strike"}},
    Threading::anyThread);
}  // namespace

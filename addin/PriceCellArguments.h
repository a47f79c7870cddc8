#pragma once
// The cells of X_BrantelPrice's arguments as the request's argument source,
// shared by the functions that take the same arguments (X_BrantelRisk).
#include <cstdint>
#include <string>

#include "CellReading.h"
#include "pontix/pontix.h"
#include "request/PriceArguments.h"
#include "request/PricedProducts.h"
#include "request/PricingMethod.h"
#include "request/RequestLayout.h"

namespace brantel {

// The request reads each argument when it needs it; a cell that holds no
// value of the kind wanted raises the text that names it.
class CellArguments final : public Tarvik::PriceArguments {
  using DataRange = pontix::v0_1_0::DataRange;
  using xlOperand = pontix::v0_1_0::xlOperand;

 public:
  CellArguments(const xlOperand* product, const xlOperand* model, const xlOperand* accuracy, const xlOperand* callPut,
                const xlOperand* strike, const xlOperand* lowerBarrier, const xlOperand* upperBarrier,
                const xlOperand* rebate, const xlOperand* method, const xlOperand* curves,
                const xlOperand* dividends, const xlOperand* dates, const xlOperand* pieces)
      : product_(product),
        model_(model),
        accuracy_(accuracy),
        callPut_(callPut),
        strike_(strike),
        lower_(lowerBarrier),
        upper_(upperBarrier),
        rebate_(rebate),
        method_(method),
        curves_(curves),
        dividends_(dividends),
        dates_(dates),
        pieces_(pieces) {}

  std::string productName() const override {
    return readName(product_, "product", Tarvik::pricedProductNameChoices);
  }
  Tarvik::MatrixPtr model() const override {
    return readLeadingColumn(DataRange{model_}, "model", Tarvik::modelRowNames);
  }
  Tarvik::MatrixPtr accuracy() const override { return readAccuracy(accuracy_); }
  std::int32_t callPut() const override {
    return readWholeNumber(callPut_, "callPut", "1 for a call or 0 for a put");
  }
  double strike() const override { return readNumber(strike_, "strike"); }
  // No barrier on a side is 0: an omitted or blank barrier is none.
  double lowerBarrier() const override { return readOptionalNumber(lower_, "lower barrier", 0.0); }
  double upperBarrier() const override { return readOptionalNumber(upper_, "upper barrier", 0.0); }
  // A knock-out without a rebate is the usual contract: an omitted or blank
  // rebate is none, as it was when the argument was typed as a number.
  double rebate() const override { return readOptionalNumber(rebate_, "rebate", 0.0); }
  std::string method() const override { return readOptionalName(method_, "method", Tarvik::methodChoices); }
  Tarvik::MatrixPtr curves() const override { return readOptionalTable(curves_, "curves"); }
  Tarvik::MatrixPtr cashDividends() const override { return readOptionalTable(dividends_, "dividends"); }
  Tarvik::MatrixPtr dates() const override { return readOptionalTable(dates_, "dates"); }
  Tarvik::MatrixPtr jumps() const override {
    static constexpr const char* jumpRows[] = {"jump intensity", "jump mean", "jump volatility"};
    return readOptionalRows(DataRange{model_}, "model", Tarvik::modelRowNames.size(), jumpRows);
  }
  Tarvik::MatrixPtr pieces() const override { return readOptionalTable(pieces_, "pieces"); }

 private:
  const xlOperand* product_;
  const xlOperand* model_;
  const xlOperand* accuracy_;
  const xlOperand* callPut_;
  const xlOperand* strike_;
  const xlOperand* lower_;
  const xlOperand* upper_;
  const xlOperand* rebate_;
  const xlOperand* method_;
  const xlOperand* curves_;
  const xlOperand* dividends_;
  const xlOperand* dates_;
  const xlOperand* pieces_;
};

}  // namespace brantel

#pragma once

#include <cstdint>
#include <string>

#include "Precise/PriceAndGreeks.h"
#include "VecMat/Matrix.h"
#include "request/PriceArguments.h"

namespace Tarvik {

// One evaluation of X_BrantelPrice, its arguments read in order as it needs
// them. The model is checked as for X_Brantel, the product and contract arguments
// so too with more products (PricedProducts.h). accuracy is null when the argument was
// omitted or blank (a target of 1e-5 × spot); a single number is the absolute
// error asked for; a vertical range of three whole numbers is a fixed grid
// {variance intervals; log-spot intervals; time steps}. The method, read last,
// chooses the formula or the scheme (request/PricingMethod.h). stopRequested
// is asked between the scheme's time steps. Raises on any failure, with a
// text for the cell.
PriceAndGreeks priceWithGreeksRequest(const PriceArguments& arguments, const StopQuery& stopRequested);
// The market's curves, cash dividends and the contract's dates as tables
// (ScheduleReading.h): null when not given, NaN for a blank cell.
struct ScheduleTables {
  MatrixPtr curves;
  MatrixPtr dividends;
  MatrixPtr dates;
};

// What the model adds to its nine rows (ModelExtensions.h): the jumps (rows
// 10 to 12) and the piecewise κ, θ, σ, ρ; null when not given.
struct ModelTables {
  MatrixPtr jumps;
  MatrixPtr pieces;
};

// Every argument as a number or table already.
class PriceValues final : public PriceArguments {
 public:
  PriceValues(const char* productName, const MatrixPtr& model, const MatrixPtr& accuracy, const TermValues& terms,
              const std::string& method, const ScheduleTables& schedule, const ModelTables& modelTables)
      : name_(productName),
        model_(model),
        accuracy_(accuracy),
        terms_(terms),
        method_(method),
        schedule_(schedule),
        modelTables_(modelTables) {}

  std::string productName() const override { return name_ != nullptr ? name_ : ""; }
  MatrixPtr model() const override { return model_; }
  MatrixPtr accuracy() const override { return accuracy_; }
  std::int32_t callPut() const override { return terms_.callPut(); }
  double strike() const override { return terms_.strike(); }
  double lowerBarrier() const override { return terms_.lowerBarrier(); }
  double upperBarrier() const override { return terms_.upperBarrier(); }
  double rebate() const override { return terms_.rebate(); }
  std::string method() const override { return method_; }
  MatrixPtr curves() const override { return schedule_.curves; }
  MatrixPtr cashDividends() const override { return schedule_.dividends; }
  MatrixPtr dates() const override { return schedule_.dates; }
  MatrixPtr jumps() const override { return modelTables_.jumps; }
  MatrixPtr pieces() const override { return modelTables_.pieces; }

 private:
  const char* name_;
  MatrixPtr model_;
  MatrixPtr accuracy_;
  TermValues terms_;
  std::string method_;
  ScheduleTables schedule_;
  ModelTables modelTables_;
};

// The same with arguments that are numbers already; an empty method is "auto".
PriceAndGreeks priceWithGreeksRequest(const char* productName, const MatrixPtr& model, const MatrixPtr& accuracy,
                                      std::int32_t callPut, double strike, double lowerBarrier,
                                      double upperBarrier, double rebate, const StopQuery& stopRequested,
                                      const std::string& method = {}, const ScheduleTables& schedule = {},
                                      const ModelTables& modelTables = {});

// The failure for an accuracy argument of the wrong kind; what names it ("a text").
[[noreturn]] void refuseAccuracy(const char* what);

}  // namespace Tarvik

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Analytic/HestonSlice.h"
#include "Precise/PriceAndGreeks.h"
#include "VecMat/Matrix.h"
#include "products/HestonParams.h"
#include "request/PriceWithGreeksRequest.h"

namespace Tarvik {

// X_BrantelPrice's formula for many strikes of one "Vanilla" under one model,
// maturity and accuracy, sharing the characteristic function's evaluations:
// each strike is priced as a slice of its own would price it, bit for bit,
// but every panel is made once for all (HestonSlice::priceAsNew). One object
// a thread; its copies share the panels made so far and to come.
class FormulaStrikes {
 public:
  // The request's reading of the arguments the strikes share; nullopt where
  // the request would not price them plainly by the formula (another
  // product, "pde", a fixed grid, curves, cash dividends, dates) or would
  // refuse them: the request then answers each strike itself.
  static std::optional<FormulaStrikes> forRequest(const std::string& productName, const MatrixPtr& model,
                                                  const MatrixPtr& accuracy, const std::string& method,
                                                  const ScheduleTables& schedule, const ModelTables& modelTables);

  // The request's figures for one strike (the formula, the finiteness check,
  // the value range); nullopt where the request would refuse the strike or
  // the figures, so that its own text says why.
  std::optional<PriceAndGreeks> price(std::int32_t callPut, double strike, double lowerBarrier, double upperBarrier,
                                      double rebate);

 private:
  FormulaStrikes(const HestonParams& params, double maturity, double tolerance);

  HestonParams params_;
  double maturity_;
  double tolerance_;
  HestonSlice slice_;
};

}  // namespace Tarvik

#include "request/RiskRequest.h"

#include <cmath>

#include "VecMat/ErrorText.h"
#include "products/BarrierSides.h"
#include "products/EuropeanVanilla.h"
#include "products/HestonParams.h"
#include "request/FrozenGridBumps.h"
#include "request/HestonModelGreeks.h"
#include "request/ModelExtensions.h"
#include "request/PricedProducts.h"
#include "request/ProductChoice.h"
#include "request/RequestValidation.h"
#include "request/ScheduleReading.h"

namespace Tarvik {

const std::array<const char*, riskRows> riskRowNames = {
    "price", "delta", "gamma", "vega", "theta", "rho", "phi", "vanna",
    "volga", "d_kappa", "d_theta", "d_sigma", "d_rho", "d_v0", "error"};

std::array<double, riskRows> riskValues(const RiskResult& r) {
  return {r.price, r.delta, r.gamma, r.vega, r.theta, r.rho, r.phi, r.vanna,
          r.volga, r.byKappa, r.byTheta, r.bySigma, r.byRho, r.byV0, r.error};
}

namespace {

RiskResult withPriceGreeks(const PriceAndGreeks& p) {
  RiskResult r;
  r.price = p.price;
  r.delta = p.delta;
  r.gamma = p.gamma;
  r.vega = p.vega;
  r.theta = p.theta;
  r.error = p.error;
  r.formula = p.formula;
  return r;
}

void requireFinite(const RiskResult& r) {
  const std::array<double, riskRows> values = riskValues(r);
  for (std::size_t i = 0; i < riskRows; ++i) {
    if (!std::isfinite(values[i])) {
      raiseError(std::string("the sensitivity ") + riskRowNames[i] + " (row " + std::to_string(i + 1) +
                 ") is not a finite number: the model and contract lie beyond double precision; bring spot, strike and "
                 "barriers closer in size");
    }
  }
}

// The European by the formula: the model's numbers from the characteristic
// function, the market's by the identities of a payoff in S and K alone.
void formulaSensitivities(RiskResult& r, const HestonParams& params, double maturity, double strike) {
  const HestonModelGreeks g = hestonModelGreeks(params, maturity, strike);
  const double y = std::sqrt(params.v0);
  r.rho = maturity * (params.spot * r.delta - r.price);
  r.phi = -maturity * params.spot * r.delta;
  r.byKappa = g.byModel[0];
  r.byTheta = g.byModel[1];
  r.bySigma = g.byModel[2];
  r.byRho = g.byModel[3];
  r.byV0 = g.byModel[4];
  r.vanna = 2.0 * y * g.spotByV0;
  r.volga = 2.0 * g.byModel[4] + 4.0 * params.v0 * g.v0ByV0;
}

// An American call on a stock that pays nothing is its European (PrecisePricer.h).
bool americanCallIsEuropean(const Product& product, const HestonParams& params) {
  return kindOf(product) == ProductKind::american && product.isPut == 0 && !params.market &&
         params.dividend <= 0.0 && params.rate >= 0.0;
}

// The same cells as another product of the parity, with its own rebate.
class LegArguments final : public PriceArguments {
 public:
  LegArguments(const PriceArguments& cells, const char* name, double rebate)
      : cells_(cells), name_(name), rebate_(rebate) {}

  std::string productName() const override { return name_; }
  MatrixPtr model() const override { return cells_.model(); }
  MatrixPtr accuracy() const override { return cells_.accuracy(); }
  std::int32_t callPut() const override { return cells_.callPut(); }
  double strike() const override { return cells_.strike(); }
  double lowerBarrier() const override { return cells_.lowerBarrier(); }
  double upperBarrier() const override { return cells_.upperBarrier(); }
  double rebate() const override { return rebate_; }
  std::string method() const override { return cells_.method(); }
  MatrixPtr curves() const override { return cells_.curves(); }
  MatrixPtr cashDividends() const override { return cells_.cashDividends(); }
  MatrixPtr dates() const override { return cells_.dates(); }
  MatrixPtr jumps() const override { return cells_.jumps(); }
  MatrixPtr pieces() const override { return cells_.pieces(); }

 private:
  const PriceArguments& cells_;
  const char* name_;
  double rebate_;
};

// total += weight × the leg's sensitivities beyond the price's read-off greeks.
void addLeg(RiskResult& total, double weight, const RiskResult& leg) {
  total.rho += weight * leg.rho;
  total.phi += weight * leg.phi;
  total.vanna += weight * leg.vanna;
  total.volga += weight * leg.volga;
  total.byKappa += weight * leg.byKappa;
  total.byTheta += weight * leg.byTheta;
  total.bySigma += weight * leg.bySigma;
  total.byRho += weight * leg.byRho;
  total.byV0 += weight * leg.byV0;
}

}  // namespace

RiskResult riskRequest(const PriceArguments& arguments, const StopQuery& stopRequested, FrozenGridPrices* alsoPriced);

namespace {

// A knock-in is the vanilla less the knock-out without rebate plus the rebate
// times the no-touch; a touch is e^(-rT) less the no-touch (Precise/Parities.h):
// the price and its read-off greeks are the product's own pricing, the rest
// the legs' sums, each leg priced to the cell's accuracy or on its grid.
RiskResult riskOfLegs(const PriceArguments& arguments, ProductKind kind, const StopQuery& stopRequested) {
  const PriceAndGreeks base = priceWithGreeksRequest(arguments, stopRequested);
  const ModelInput input = readModel(arguments.model());
  const ProductTerms terms = readPricedTerms(kind, arguments);
  const ScheduleInput schedule = readSchedule(arguments.curves(), arguments.cashDividends(), arguments.dates(), kind,
                                              input.params, input.maturity);
  AnyProduct any = makeProduct(terms, input.maturity);
  productOf(any).dates = schedule.dates;
  const bool touched = barrierTouched(productOf(any), schedule.params.spot);
  RiskResult r = withPriceGreeks(base);
  if (kind == ProductKind::knockIn) {
    if (touched) {
      // Knocked in: the vanilla, as the pricing took it.
      return riskRequest(LegArguments(arguments, "Vanilla", 0.0), stopRequested, nullptr);
    }
    addLeg(r, 1.0, riskRequest(LegArguments(arguments, "Vanilla", 0.0), stopRequested, nullptr));
    addLeg(r, -1.0, riskRequest(LegArguments(arguments, "Barrier", 0.0), stopRequested, nullptr));
    if (terms.rebate != 0.0) {
      addLeg(r, terms.rebate, riskRequest(LegArguments(arguments, "DNT", 0.0), stopRequested, nullptr));
    }
  } else {
    // e^(-rT) at the flat rate of maturity moves with the rate alone.
    const double T = input.maturity;
    r.rho = -T * std::exp(-schedule.params.rate * T);
    if (!touched) {
      addLeg(r, -1.0, riskRequest(LegArguments(arguments, "DNT", 0.0), stopRequested, nullptr));
    }
  }
  requireFinite(r);
  return r;
}

}  // namespace

RiskResult riskRequest(const PriceArguments& arguments, const StopQuery& stopRequested, FrozenGridPrices* alsoPriced) {
  const ProductKind kind = readPricedProductName(arguments.productName().c_str());
  if (kind == ProductKind::knockIn || kind == ProductKind::touch) {
    return riskOfLegs(arguments, kind, stopRequested);
  }
  const PriceAndGreeks base = priceWithGreeksRequest(arguments, stopRequested);
  // Read again, as the pricing did (its checks have passed).
  const ModelInput input = readModel(arguments.model());
  const ProductTerms terms = readPricedTerms(kind, arguments);
  const ScheduleInput schedule = readSchedule(arguments.curves(), arguments.cashDividends(), arguments.dates(), kind,
                                              input.params, input.maturity);
  const HestonParams params = withModelExtensions(schedule.params, arguments.jumps(), arguments.pieces());
  AnyProduct any = makeProduct(terms, input.maturity);
  productOf(any).dates = schedule.dates;
  const Product& product = productOf(any);

  RiskResult r = withPriceGreeks(base);
  if (barrierTouched(product, params.spot)) {
    return r;
  }
  if (base.formula) {
    formulaSensitivities(r, params, input.maturity, terms.strike);
  } else {
    const MatrixPtr accuracy = arguments.accuracy();
    const bool fixedGrid = accuracy && accuracy->size1 == 3 && accuracy->size2 == 1;
    GridSize asked;
    if (fixedGrid) {
      asked = GridSize{static_cast<std::int32_t>((*accuracy)(0, 0)), static_cast<std::int32_t>((*accuracy)(1, 0)),
                       static_cast<std::int32_t>((*accuracy)(2, 0))};
    }
    const EuropeanVanilla european(input.maturity, terms.strike, product.isPut);
    const Product& marched = americanCallIsEuropean(product, params) ? static_cast<const Product&>(european) : product;
    const SchemeBumps b = frozenGridBumps(marched, params, base, fixedGrid, asked, stopRequested, alsoPriced);
    r.rho = b.rho;
    r.phi = b.phi;
    r.vanna = b.vanna;
    r.volga = b.volga;
    r.byKappa = b.byKappa;
    r.byTheta = b.byTheta;
    r.bySigma = b.bySigma;
    r.byRho = b.byRho;
    r.byV0 = params.v0 > 0.0 ? base.vega / (2.0 * std::sqrt(params.v0)) : 0.0;
  }
  requireFinite(r);
  return r;
}

RiskResult riskRequest(const char* productName, const MatrixPtr& model, const MatrixPtr& accuracy,
                       std::int32_t callPut, double strike, double lowerBarrier, double upperBarrier, double rebate,
                       const StopQuery& stopRequested, const std::string& method, const ScheduleTables& schedule,
                       const ModelTables& modelTables, FrozenGridPrices* alsoPriced) {
  return riskRequest(PriceValues(productName, model, accuracy,
                                 TermValues(callPut, strike, lowerBarrier, upperBarrier, rebate), method, schedule,
                                 modelTables),
                     stopRequested, alsoPriced);
}

}  // namespace Tarvik

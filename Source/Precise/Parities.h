#pragma once

#include <cstdint>

#include "Precise/PriceAndGreeks.h"

namespace Tarvik {

class KnockIn;
class Product;
class Touch;
struct HestonAnalyticPrice;
struct HestonParams;

// Where parity is exact the scheme prices the other side of it:
//   knock-in = vanilla - knock-out (no rebate) + rebate × no-touch,
// the rebate paid at maturity when no barrier was touched, and
//   touch = e^(-rT) - no-touch.
// Greeks follow by the same sums, error estimates add up; a tolerance is shared
// among the pricings, weighted so that each adds as much to the sum's estimate,
// a fixed grid is used for each. With vanillaLegByFormula (and no fixed grid)
// the vanilla is the semi-analytic formula's, and the scheme's legs share the
// rest. A spot beyond a barrier
// needs no case of its own: the knock-out and no-touch are then 0, exactly.
// A leg that cannot reach its share of the accuracy or work raises the
// knock-in's text: the accuracy and work limit given here, and the leg's part
// of the knock-in's estimate.
// The formula's price, greeks and quadrature error as a pricing's figures
// (formula left false: the caller says when they stand).
PriceAndGreeks formulaFigures(const HestonAnalyticPrice& p);

// A European vanilla's price and greeks by the semi-analytic formula, its
// error the quadrature's estimate.
PriceAndGreeks vanillaByFormula(const Product& vanilla, const HestonParams& params);

PriceAndGreeks priceKnockIn(const KnockIn& product, const HestonParams& params, const AccuracyGoal& goal,
                            const StopQuery& stopRequested, std::int64_t maxNodeSteps, bool vanillaLegByFormula);
PriceAndGreeks priceTouch(const Touch& product, const HestonParams& params, const AccuracyGoal& goal,
                          const StopQuery& stopRequested, std::int64_t maxNodeSteps);

}  // namespace Tarvik

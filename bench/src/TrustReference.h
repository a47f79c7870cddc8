#pragma once

#include <string>
#include <vector>

#include "TrustCases.h"

namespace bench {

// An independent price of one row with its uncertainty (a bound on its error,
// not a standard error) and how it was found.
struct TrustReference {
  std::string id;
  double value = 0;
  double uncertainty = 0;
  std::string method;
  double seconds = 0;  // wall time to compute it
};

// QuantLib's Heston formula (Gauss-Lobatto, Gatheral's form), cross-checked
// against ours at 1e-13; the uncertainty is their difference or our quadrature's
// estimate, the larger.
TrustReference formulaReference(const TrustCase& c);

// Black-Scholes-limit American: Leisen-Reimer trees of 20,001 and 40,001 steps,
// extrapolated at first order, the correction as the uncertainty; QuantLib's
// Black-Scholes FD as a cross-check.
TrustReference treeReference(const TrustCase& c);

// Black-Scholes-limit barrier products from closed forms.
TrustReference blackScholesBarrierReference(const TrustCase& c);

// Heston American: QuantLib's FD American less its European on the same grid
// (the early-exercise premium, whose grid bias largely cancels) plus the
// formula's European, extrapolated over a grid ladder.
TrustReference fdAmericanReference(const TrustCase& c, bool quick);

// QuantLib's FD barrier engines on a grid ladder extrapolated in powers of h
// (Heston knock-outs, no-touches; touches and knock-ins through their parities).
TrustReference fdBarrierReference(const TrustCase& c, bool quick);

// The references file: one row per case id.
std::vector<TrustReference> readReferences(const std::string& path);
void writeReferences(const std::string& path, const std::vector<TrustReference>& rows);

}  // namespace bench

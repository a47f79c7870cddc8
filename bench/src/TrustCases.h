#pragma once

#include <string>
#include <vector>

#include "BenchCases.h"

namespace bench {

// Where a row's reference comes from; never our own scheme.
enum class TrustSource {
  formula,      // the Heston formula (QuantLib's, checked against ours)
  tree,         // Leisen-Reimer binomial trees, Black-Scholes limit
  fdAmerican,   // QuantLib's FD American: its premium over its own European, plus the formula's European
  monteCarlo,   // our own Monte Carlo, cross-checked by QuantLib's FD where Feller holds
  bsBarrier,    // closed forms of the Black-Scholes limit
};

// One row of the trust table: an X_BrantelPrice call through the scheme.
struct TrustCase {
  std::string id;      // stable key of the reference file
  std::string regime;  // the summary's group
  std::string product; // X_BrantelPrice's name: Vanilla, American, Barrier, DNT, KnockIn, Touch
  HestonSet model;
  int callPut;  // 1 call, 0 put
  double strike, lower, upper, rebate;  // a barrier of 0 is none
  double accuracy;                      // 0: the argument left out (1e-5 x spot)
  TrustSource source;
};

std::vector<TrustCase> trustCases();

// The accuracy the call asks for: its argument, or the default 1e-5 x spot.
double askedAccuracy(const TrustCase& c);

const char* sourceName(TrustSource s);

// The contract in a few words, e.g. "American put K 90, T 5".
std::string contractText(const TrustCase& c);

}  // namespace bench

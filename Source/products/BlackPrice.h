#pragma once

namespace Tarvik {

// Undiscounted Black-Scholes price of a forward F with strike K, volatility s and
// time tau; h is +1.0 for a call, -1.0 for a put:
//   h·(F·N(h·d1) - K·N(h·(d1 - s·√tau))),  d1 = (ln(F/K) + s²·tau/2) / (s·√tau).
// With no time value left (s·√tau not positive) it is the intrinsic value
// max(h·(F - K), 0), the limit of the formula, instead of a 0/0.
double blackPrice(double F, double K, double s, double tau, double h);

}  // namespace Tarvik

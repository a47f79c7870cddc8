#pragma once
// Independent reference prices for the accuracy tests: the semi-analytic Heston
// price from the characteristic function, and Black-Scholes double-barrier values
// from the eigenfunction series of the absorbed log-spot.

struct HestonModel {
  double spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0;
};

double hestonCall(const HestonModel& m, double strike);
double hestonPut(const HestonModel& m, double strike);

// Constant volatility s; barriers L < S < U monitored continuously; paid at maturity.
double blackScholesDoubleNoTouch(double spot, double rate, double dividend, double s, double maturity, double lower,
                                 double upper);
double blackScholesDoubleKnockOutCall(double spot, double strike, double rate, double dividend, double s,
                                      double maturity, double lower, double upper);

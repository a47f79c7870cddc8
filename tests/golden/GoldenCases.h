#pragma once

#include <string>
#include <vector>

// The pricings whose full result tables are recorded bit for bit: every product,
// every solver choice and two grid sizes.
struct GoldenCase {
  std::string name;  // also the data file's name, without extension
  const char* product;
  double model[9];  // spot, rate, dividend, maturity, kappa, theta, sigma, rho, v0
  double settings[4];  // variance intervals, log-spot intervals, time steps, solver
  int callPut;
  double strike, lowerBarrier, upperBarrier, rebate;
};

std::vector<GoldenCase> goldenCases();

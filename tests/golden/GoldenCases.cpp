/*
 * Crosses four contracts with two grids and three solver choices into 24 pricings, the solver
 * varying fastest. Each name is built from the labels and finds the recorded file, so changing a
 * label cuts a case off from its data.
 */
#include "GoldenCases.h"

namespace {

struct Contract {
  const char* label;
  const char* product;
  int callPut;
  double strike, lowerBarrier, upperBarrier, rebate;
  double model[9];
};

// An at-the-money call, a put with a dividend on a skewed model, a knock-out call
// with a rebate and a no-touch.
const Contract contracts[] = {
    {"VanillaCall", "Vanilla", 1, 100, 0, 0, 0, {100, 0.05, 0.0, 1.0, 2.0, 0.04, 0.3, -0.7, 0.04}},
    {"VanillaPut", "Vanilla", 0, 95, 0, 0, 0, {100, 0.03, 0.02, 0.5, 1.5, 0.06, 0.6, -0.9, 0.05}},
    {"Barrier", "Barrier", 1, 100, 80, 125, 0.5, {100, 0.03, 0.0, 0.5, 2.0, 0.04, 0.3, -0.5, 0.04}},
    {"DNT", "DNT", 1, 100, 80, 125, 0, {100, 0.03, 0.0, 0.5, 2.0, 0.04, 0.3, -0.5, 0.04}},
};

struct Grid {
  const char* label;
  double variance, logSpot, time;
};

const Grid grids[] = {{"10x30x20", 10, 30, 20}, {"20x60x40", 20, 60, 40}};

}  // namespace

std::vector<GoldenCase> goldenCases() {
  std::vector<GoldenCase> cases;
  for (const Contract& c : contracts) {
    for (const Grid& g : grids) {
      for (int solver = 0; solver <= 2; ++solver) {
        // The first case is named VanillaCall_10x30x20_solver0. The names also become test names,
        // which may hold only letters, digits and underscores.
        GoldenCase k{std::string(c.label) + "_" + g.label + "_solver" + std::to_string(solver),
                     c.product,
                     {},
                     {g.variance, g.logSpot, g.time, static_cast<double>(solver)},
                     c.callPut,
                     c.strike,
                     c.lowerBarrier,
                     c.upperBarrier,
                     c.rebate};
        // A built-in array cannot initialise another, so the model starts as zeros and is filled
        // here.
        for (int i = 0; i < 9; ++i) {
          k.model[i] = c.model[i];
        }
        cases.push_back(k);
      }
    }
  }
  return cases;
}

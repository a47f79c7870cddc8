#pragma once

#include <Eigen/Core>

#include "Precise/SchemeOptions.h"
#include "Precise/SystemAssembly.h"

namespace Tarvik {

class Product;

// The payoff at the nodes. A strike on a node puts the kink where the linear
// elements can hold it. A strike inside a cell would make the error depend on
// where in the cell it falls; the node whose cell (from the midpoint below to
// the midpoint above) holds it then takes, on top of its payoff, the cell's
// average of the payoff's departure from the branch through the node, which
// smooths the kink. Everywhere else the payoff is sampled: averaging a curved
// payoff over every cell would cost an error of its own. Barrier-edge nodes
// start with the payoff's limit from inside the corridor, not the rebate: the
// first step's mass product then integrates the payoff right up to the barrier
// (with the rebate there it would miss a sliver of half a cell times the jump).
Eigen::VectorXd terminalValues(const Product& product, const SpatialSystem& system, const SchemeOptions& options);

}  // namespace Tarvik

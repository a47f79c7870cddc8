/*
 * Supplies the payoff and boundary data of a vanilla option on a mesh in log-spot and variance.
 * One log-spot edge gets identity rows and fixed values; the opposite edge and the
 * highest-variance edge contribute fluxes to the load. The put flag swaps the two log-spot edges.
 * Rows and values choose their edge through the same helper, so they address the same nodes.
 */
#include "products/EuropeanVanilla.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_randist.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "FEM/Mesh.h"
#include "products/BlackPrice.h"
#include "products/DirichletRows.h"
#include "products/HestonParams.h"

namespace Tarvik {

namespace {

// Keeps the divisor in √(τ/v*) above zero: a node at variance 0 is valued as if at 1e-5, a
// volatility of about 0.32%.
constexpr double varianceFloor = 1e-5;

double flooredVariance(const MeshNode& node) { return std::max(node.variance, varianceFloor); }

// τ = T - t; a time past maturity counts as maturity.
double timeToMaturity(double maturity, double t) { return std::max(maturity - t, 0.0); }

// d1 of the Black-Scholes value at log-spot x with variance vStar. At τ = 0 it is
// the limit of the formula (±∞ off the strike, 0 on it) rather than a 0/0.
double d1At(double x, double logStrike, double drift, double vStar, double tau) {
  const double moneyness = x - logStrike;
  const double spread = std::sqrt(vStar * tau);
  if (!(spread > 0.0)) {
    if (moneyness == 0.0) {
      return 0.0;
    }
    // The cumulative normal maps these to 1 or 0 and the density maps both to 0, so the flux
    // formulas stay finite at maturity.
    return moneyness > 0.0 ? std::numeric_limits<double>::infinity()
                           : -std::numeric_limits<double>::infinity();
  }
  // For moneyness 0.1, drift 0.02, variance 0.04 and τ = 1 this is (0.1 + 0.04) / 0.2 = 0.7.
  return (moneyness + (drift + 0.5 * vStar) * tau) / spread;
}

const NodeSet& dirichletEdge(const Mesh& mesh, bool put) { return put ? mesh.maxLogSpotEdge : mesh.minLogSpotEdge; }
const NodeSet& fluxEdge(const Mesh& mesh, bool put) { return put ? mesh.minLogSpotEdge : mesh.maxLogSpotEdge; }

}  // namespace

std::int32_t EuropeanVanilla::kind() const { return 0; }

double EuropeanVanilla::payoff(double spot) const {
  if (isPut != 0) {
    return strike > spot ? strike - spot : 0.0;
  }
  return spot > strike ? spot - strike : 0.0;
}

VectorPtr EuropeanVanilla::boundaryLoad(const Mesh& mesh, const HestonParams& params, double t) const {
  VectorPtr load = makeVector(mesh.nodes.size());
  load->fill(0.0);
  const double tau = timeToMaturity(maturity, t);
  const double h = sign();
  const double logStrike = std::log(strike);
  const double drift = params.rate - params.dividend;
  const double q = params.dividend;

  // Normal flux 0.5·v·∂V/∂x times the boundary length the node stands for.
  for (const MeshNode* node : fluxEdge(mesh, isPut != 0)) {
    // Both neighbours must be set. Half the distance between them is the node's share of the edge:
    // variances 0.1 and 0.3 give 0.1.
    const MeshNode& a = *node->edgeNeighbourA;
    const MeshNode& b = *node->edgeNeighbourB;
    const double x = node->logSpot;
    // A put's delta is negative, but its flux edge is the low one, where the outward normal points
    // towards smaller x. The two signs cancel, so one positive formula serves both types and only
    // h differs.
    const double d1 = d1At(x, logStrike, drift, flooredVariance(*node), tau);
    (*load)[static_cast<std::size_t>(node->index)] = 0.5 * std::fabs(a.variance - b.variance) * 0.5 *
                                                     node->variance * std::exp(x - q * tau) *
                                                     gsl_cdf_ugaussian_P(h * d1);
  }
  // Flux 0.5·σ²·v·∂V/∂v, with ∂V/∂v = 0.5·exp(x - qτ)·n(d1)·√(τ/v*).
  const double sigma2 = params.sigma * params.sigma;
  // This loop assigns rather than adds, so for a node on both edges its value replaces the one
  // from the loop above.
  for (const MeshNode* node : mesh.maxVarianceEdge) {
    const MeshNode& a = *node->edgeNeighbourA;
    const MeshNode& b = *node->edgeNeighbourB;
    const double x = node->logSpot;
    // The floor enters only d1 and the square root; the flux itself is scaled by the node's own
    // variance. At τ = 0 the square root makes this edge's load zero.
    const double vStar = flooredVariance(*node);
    const double d1 = d1At(x, logStrike, drift, vStar, tau);
    (*load)[static_cast<std::size_t>(node->index)] =
        0.5 * std::fabs(a.logSpot - b.logSpot) * 0.5 * sigma2 * node->variance * 0.5 *
        gsl_ran_ugaussian_pdf(d1) * std::exp(x - q * tau) * std::sqrt(tau / vStar);
  }
  return load;
}

void EuropeanVanilla::setDirichletRows(SparseMatrix& A, const Mesh& mesh) const {
  setIdentityRows(A, dirichletEdge(mesh, isPut != 0));
}

void EuropeanVanilla::setDirichletValues(VectorPtr& rhs, const Mesh& mesh, const HestonParams& params,
                                         double t) const {
  const double tau = timeToMaturity(maturity, t);
  const double h = sign();
  const double r = params.rate;
  const double q = params.dividend;
  const double discount = std::exp(-r * tau);
  for (const MeshNode* node : dirichletEdge(mesh, isPut != 0)) {
    // Spot grown at r - q: spot 100, r = 0.05, q = 0.02 and τ = 1 give about 103.05.
    const double forward = std::exp((r - q) * tau + node->logSpot);
    (*rhs)[static_cast<std::size_t>(node->index)] =
        discount * blackPrice(forward, strike, std::sqrt(flooredVariance(*node)), tau, h);
  }
}

}  // namespace Tarvik

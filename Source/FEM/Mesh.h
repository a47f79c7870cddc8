#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "VecMat/Matrix.h"
#include "VecMat/Vector.h"

namespace Tarvik {

// Node (j, k) of the (variance, log-spot) grid, numbered j·V + k.
struct MeshNode {
  std::int32_t index = 0;
  double variance = 0.0;
  double logSpot = 0.0;
  // Neighbours along the node's side; null for interior nodes.
  const MeshNode* edgeNeighbourA = nullptr;
  const MeshNode* edgeNeighbourB = nullptr;
};

// A linear triangle with its precomputed shape-function gradients.
struct MeshElement {
  std::array<const MeshNode*, 3> nodes{nullptr, nullptr, nullptr};
  // Entry (r, i): derivative of node i's shape function by variance (r = 0) or log-spot (r = 1).
  MatrixPtr gradient = std::make_shared<Matrix>();
  double absDetJ = 0.0;
};

using NodeSet = std::set<const MeshNode*>;

// The triangulated rectangle. Elements and side sets point into `nodes`, so a
// mesh is moved (the node array moves with it), never copied.
struct Mesh {
  Mesh();
  Mesh(Mesh&&) noexcept = default;
  Mesh& operator=(Mesh&&) noexcept = default;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::vector<MeshNode> nodes;
  std::vector<MeshElement> elements;
  NodeSet minVarianceEdge;
  NodeSet maxVarianceEdge;
  NodeSet minLogSpotEdge;
  NodeSet maxLogSpotEdge;
  VectorPtr varianceGrid;
  VectorPtr logSpotGrid;
  MatrixPtr refGradient;
  MatrixPtr refMass;
  MatrixPtr refLoad;
};

// Triangulates varianceGrid × logSpotGrid (each strictly increasing, at least two points).
Mesh buildMesh(const VectorPtr& varianceGrid, const VectorPtr& logSpotGrid);

}  // namespace Tarvik

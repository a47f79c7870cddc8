/*
 * Builds a triangle mesh from two grids by placing a node at each grid crossing and cutting each
 * cell into two triangles. Boundary nodes are sorted into side sets and linked to their neighbours
 * while the nodes are filled in; each triangle then gets its absDetJ and shape gradients.
 * Elements, side sets and neighbour links hold raw pointers into the node array, so that array
 * gets its full size first and must not be resized afterwards.
 */
#include "FEM/Mesh.h"

#include <cmath>
#include <cstddef>

namespace Tarvik {

namespace {

// Columns are the gradients of 1 - x - y, x and y, so each row sums to zero and a constant has no
// gradient.
MatrixPtr makeRefGradient() {
  MatrixPtr g = makeMatrix(2, 3);
  g->fill(0.0);
  (*g)(0, 0) = -1.0;
  (*g)(1, 0) = -1.0;
  (*g)(0, 1) = 1.0;
  (*g)(1, 2) = 1.0;
  return g;
}

// Off the diagonal 1/24, on it 2/24: the integrals of products of two linear shape functions over
// the unit triangle. Each row sums to 4/24 = 1/6, the entry of refLoad.
MatrixPtr makeRefMass() {
  MatrixPtr m = makeMatrix(3, 3);
  m->fill(1.0);
  for (std::size_t i = 0; i < 3; ++i) {
    (*m)(i, i) = 2.0;
  }
  return (1.0 / 24.0) * m;
}

MatrixPtr makeRefLoad() {
  MatrixPtr l = makeMatrix(3, 1);
  l->fill(1.0 / 6.0);
  return l;
}

// Side set and edge neighbours of node (j, k); the first matching case wins, so
// the corners go to the log-spot sides.
void classifyBoundaryNode(Mesh& mesh, std::int32_t j, std::int32_t k, std::int32_t U, std::int32_t V) {
  auto at = [&mesh, V](std::int32_t jj, std::int32_t kk) -> const MeshNode* {
    return &mesh.nodes[static_cast<std::size_t>(jj * V + kk)];
  };
  MeshNode& node = mesh.nodes[static_cast<std::size_t>(j * V + k)];
  auto assign = [&node](NodeSet& side, const MeshNode* a, const MeshNode* b) {
    side.insert(&node);
    node.edgeNeighbourA = a;
    node.edgeNeighbourB = b;
  };
  if (j == 0 && k == 0) {
    assign(mesh.minLogSpotEdge, at(1, 0), at(0, 1));
  } else if (j == 0 && k == V - 1) {
    assign(mesh.maxLogSpotEdge, at(1, V - 1), at(0, V - 2));
  } else if (j == U - 1 && k == 0) {
    assign(mesh.minLogSpotEdge, at(U - 2, 0), at(U - 1, 1));
  } else if (j == U - 1 && k == V - 1) {
    assign(mesh.maxLogSpotEdge, at(U - 2, V - 1), at(U - 1, V - 2));
  } else if (j == 0) {
    assign(mesh.minVarianceEdge, at(0, k - 1), at(0, k + 1));
  } else if (j == U - 1) {
    assign(mesh.maxVarianceEdge, at(U - 1, k - 1), at(U - 1, k + 1));
  } else if (k == 0) {
    assign(mesh.minLogSpotEdge, at(j - 1, 0), at(j + 1, 0));
  } else if (k == V - 1) {
    assign(mesh.maxLogSpotEdge, at(j - 1, V - 1), at(j + 1, V - 1));
  }
}

void computeGeometry(MeshElement& element, const MatrixPtr& refGradient) {
  const MeshNode& p0 = *element.nodes[0];
  const MeshNode& p1 = *element.nodes[1];
  const MeshNode& p2 = *element.nodes[2];
  MatrixPtr jacobian = makeMatrix(2, 2);
  (*jacobian)(0, 0) = p1.variance - p0.variance;
  (*jacobian)(0, 1) = p2.variance - p0.variance;
  (*jacobian)(1, 0) = p1.logSpot - p0.logSpot;
  (*jacobian)(1, 1) = p2.logSpot - p0.logSpot;
  // The columns are the edges leaving node 0, so the determinant is twice the signed area: a cell
  // of 0.1 by 0.2 gives 0.02 for either of its triangles.
  const double det = determinant(jacobian);
  element.absDetJ = std::fabs(det);
  if (!(element.absDetJ > 0.0)) {
    // A grid with a repeated value gives a flat element; inverting its map would
    // make the numerical library abort, and its factorisation may yield NaN. It has
    // no area, so it gets none and contributes nothing.
    element.absDetJ = 0.0;
    element.gradient = makeMatrix(2, 3);
    element.gradient->fill(0.0);
    return;
  }
  // Chain rule: reference gradients map through the inverse transpose of the Jacobian.
  element.gradient = transpose(inverse(jacobian)) * refGradient;
}

}  // namespace

Mesh::Mesh()
    : varianceGrid(makeVector(0)),
      logSpotGrid(makeVector(0)),
      refGradient(makeMatrix(0, 0)),
      refMass(makeMatrix(0, 0)),
      refLoad(makeMatrix(0, 0)) {}

Mesh buildMesh(const VectorPtr& varianceGrid, const VectorPtr& logSpotGrid) {
  const auto U = static_cast<std::int32_t>(varianceGrid->size);
  const auto V = static_cast<std::int32_t>(logSpotGrid->size);

  Mesh mesh;
  mesh.nodes.resize(static_cast<std::size_t>(U) * static_cast<std::size_t>(V));
  mesh.elements.resize(2 * static_cast<std::size_t>(U - 1) * static_cast<std::size_t>(V - 1));
  mesh.varianceGrid = varianceGrid;
  mesh.logSpotGrid = logSpotGrid;
  mesh.refGradient = makeRefGradient();
  mesh.refMass = makeRefMass();
  mesh.refLoad = makeRefLoad();

  for (std::int32_t j = 0; j < U; ++j) {
    for (std::int32_t k = 0; k < V; ++k) {
      const std::int32_t n = j * V + k;
      MeshNode& node = mesh.nodes[static_cast<std::size_t>(n)];
      node.index = n;
      node.variance = (*varianceGrid)[static_cast<std::size_t>(j)];
      node.logSpot = (*logSpotGrid)[static_cast<std::size_t>(k)];
      // Neighbours later in the array still have default coordinates here; classification takes
      // just their addresses.
      classifyBoundaryNode(mesh, j, k, U, V);
    }
  }

  auto at = [&mesh, V](std::int32_t j, std::int32_t k) -> const MeshNode* {
    return &mesh.nodes[static_cast<std::size_t>(j * V + k)];
  };
  for (std::int32_t j = 0; j + 1 < U; ++j) {
    for (std::int32_t k = 0; k + 1 < V; ++k) {
      const auto c = static_cast<std::size_t>(j * (V - 1) + k);
      // With V = 4, cell (1, 2) has c = 5 and fills elements 10 and 11 with nodes 6, 10, 7 and 10,
      // 11, 7; both share the diagonal from 10 to 7.
      mesh.elements[2 * c].nodes = {at(j, k), at(j + 1, k), at(j, k + 1)};
      mesh.elements[2 * c + 1].nodes = {at(j + 1, k), at(j + 1, k + 1), at(j, k + 1)};
    }
  }

  for (MeshElement& element : mesh.elements) {
    computeGeometry(element, mesh.refGradient);
  }
  return mesh;
}

}  // namespace Tarvik

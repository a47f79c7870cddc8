#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FEM/ElementMatrices.h"
#include "FEM/Mesh.h"
#include "FemTestSupport.h"

using namespace Tarvik;
using fem_test::hestonParams;
using fem_test::unevenLogSpotGrid;
using fem_test::unevenVarianceGrid;
using fem_test::vectorOf;

namespace {

struct ModelCase {
  double rate, dividend, kappa, theta, sigma, rho;
};

const std::vector<ModelCase>& modelCases() {
  static const std::vector<ModelCase> cases = {
      {0.03, 0.01, 1.5, 0.04, 0.3, -0.7},
      {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
      {-0.01, 0.05, 4.0, 0.09, 1.2, 0.9},
      {0.1, 0.0, 0.5, 0.2, 0.6, 1.0},
      {0.02, 0.02, 2.0, 0.01, 0.8, -1.0},
  };
  return cases;
}

HestonParams paramsOf(const ModelCase& m) {
  return hestonParams(m.rate, m.dividend, m.kappa, m.theta, m.sigma, m.rho);
}

double meanVariance(const MeshElement& e) {
  return (e.nodes[0]->variance + e.nodes[1]->variance + e.nodes[2]->variance) / 3.0;
}

double maxAbs(const Matrix& m) {
  double result = 0.0;
  for (std::size_t i = 0; i < m.size1; ++i) {
    for (std::size_t j = 0; j < m.size2; ++j) {
      result = std::fmax(result, std::fabs(m(i, j)));
    }
  }
  return result;
}

// The weak form entry by entry: |J|·(½·v̄·∇φ_iᵀ·D·∇φ_j + (1/6)·b·∇φ_j).
double weakFormEntry(const HestonParams& p, const MeshElement& e, std::size_t i, std::size_t j) {
  const Matrix& g = *e.gradient;
  const Matrix& d = *p.diffusion;
  const double vbar = meanVariance(e);
  double diffusion = 0.0;
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t s = 0; s < 2; ++s) {
      diffusion += g(r, i) * d(r, s) * g(s, j);
    }
  }
  const double b0 = 0.5 * p.sigma * p.sigma - p.kappa * (p.theta - vbar);
  const double b1 = 0.5 * (p.rho * p.sigma + vbar) - (p.rate - p.dividend);
  const double convection = b0 * g(0, j) + b1 * g(1, j);
  return e.absDetJ * (0.5 * vbar * diffusion + convection / 6.0);
}

class ElementMatricesTest : public ::testing::Test {
 protected:
  ElementMatricesTest() : mesh(buildMesh(unevenVarianceGrid(), unevenLogSpotGrid())) {}
  std::int32_t elementCount() const { return static_cast<std::int32_t>(mesh.elements.size()); }
  const MeshElement& element(std::int32_t e) const { return mesh.elements[static_cast<std::size_t>(e)]; }
  Mesh mesh;
};

}  // namespace

TEST_F(ElementMatricesTest, StiffnessIsTheWeakFormWithFrozenVariance) {
  for (const ModelCase& m : modelCases()) {
    const HestonParams p = paramsOf(m);
    for (std::int32_t e = 0; e < elementCount(); ++e) {
      MatrixPtr k = elementStiffness(p, mesh, e);
      ASSERT_EQ(k->size1, 3u);
      ASSERT_EQ(k->size2, 3u);
      const double scale = maxAbs(*k) + 1e-300;
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
          EXPECT_NEAR((*k)(i, j), weakFormEntry(p, element(e), i, j), 1e-13 * scale)
              << "element " << e << " entry " << i << "," << j << " sigma " << m.sigma;
        }
      }
    }
  }
}

TEST_F(ElementMatricesTest, StiffnessRowsSumToZero) {
  for (const ModelCase& m : modelCases()) {
    const HestonParams p = paramsOf(m);
    for (std::int32_t e = 0; e < elementCount(); ++e) {
      MatrixPtr k = elementStiffness(p, mesh, e);
      const double scale = maxAbs(*k);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR((*k)(i, 0) + (*k)(i, 1) + (*k)(i, 2), 0.0, 1e-13 * scale) << "element " << e << " row " << i;
      }
    }
  }
}

// Choosing θ and r per element so that the convection b vanishes at v̄ leaves the
// diffusion part alone, which must be symmetric and positive semi-definite.
TEST_F(ElementMatricesTest, DiffusionPartIsSymmetricPositiveSemiDefinite) {
  for (double rho : {-1.0, -0.7, 0.0, 0.4, 1.0}) {
    for (std::int32_t e = 0; e < elementCount(); ++e) {
      const double sigma = 0.5;
      const double kappa = 2.0;
      const double vbar = meanVariance(element(e));
      const HestonParams p =
          hestonParams(0.5 * (rho * sigma + vbar), 0.0, kappa, vbar + 0.5 * sigma * sigma / kappa, sigma, rho);
      MatrixPtr k = elementStiffness(p, mesh, e);
      const Matrix& km = *k;
      const double tol = 1e-12 * maxAbs(km);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(km(i, i), -tol);
        for (std::size_t j = 0; j < 3; ++j) {
          EXPECT_NEAR(km(i, j), km(j, i), tol) << "element " << e << " rho " << rho;
        }
      }
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
          EXPECT_GE(km(i, i) * km(j, j) - km(i, j) * km(j, i), -tol * maxAbs(km)) << "element " << e;
        }
      }
      // Guards against a vacuous pass: a zero matrix is symmetric too.
      EXPECT_GT(maxAbs(km), 0.0);
    }
  }
}

TEST_F(ElementMatricesTest, ConvectionMakesStiffnessUnsymmetric) {
  const HestonParams p = paramsOf(modelCases()[0]);
  MatrixPtr k = elementStiffness(p, mesh, 3);
  EXPECT_GT(std::fabs((*k)(0, 1) - (*k)(1, 0)), 1e-6 * maxAbs(*k));
}

TEST_F(ElementMatricesTest, WithoutVolOfVarianceDiffusionActsInLogSpotOnly) {
  // σ = ρ = 0 gives D = diag(0, ½); κ = 0 and r − q = v̄/2 remove the convection.
  const std::size_t V = mesh.logSpotGrid->size;
  for (std::int32_t e = 0; e < elementCount(); ++e) {
    const MeshElement& el = element(e);
    const double vbar = meanVariance(el);
    const HestonParams p = hestonParams(0.5 * vbar, 0.0, 0.0, 0.3, 0.0, 0.0);
    MatrixPtr k = elementStiffness(p, mesh, e);
    const std::size_t cell = static_cast<std::size_t>(e) / 2;
    const std::size_t kk = cell % (V - 1);
    const double dx = (*mesh.logSpotGrid)[kk + 1] - (*mesh.logSpotGrid)[kk];
    // Log-spot derivatives of the shape functions.
    const double gx[2][3] = {{-1.0 / dx, 0.0, 1.0 / dx}, {-1.0 / dx, 1.0 / dx, 0.0}};
    const double* g = gx[e % 2];
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        const double expected = el.absDetJ * 0.25 * vbar * g[i] * g[j];
        EXPECT_NEAR((*k)(i, j), expected, 1e-13 * std::fabs(el.absDetJ * vbar / (dx * dx)) + 1e-300)
            << "element " << e << " entry " << i << "," << j;
      }
    }
  }
}

TEST(ElementStiffness, FirstRowMeanVariancesFromZeroVariance) {
  // With σ = ρ = κ = r = q = 0: K(i,j) = |J|·v̄·∂xφ_j·(∂xφ_i/4 + 1/12), linear in v̄.
  const double v1 = 0.25;
  const Mesh mesh = buildMesh(vectorOf({0.0, v1, 0.75}), vectorOf({-1.0, -0.5, 1.0}));
  const HestonParams p = hestonParams(0.0, 0.0, 0.0, 0.3, 0.0, 0.0);
  for (std::int32_t k = 0; k < 2; ++k) {
    const double dx = (*mesh.logSpotGrid)[static_cast<std::size_t>(k + 1)] - (*mesh.logSpotGrid)[static_cast<std::size_t>(k)];
    const double gx[2][3] = {{-1.0 / dx, 0.0, 1.0 / dx}, {-1.0 / dx, 1.0 / dx, 0.0}};
    const double vbar[2] = {v1 / 3.0, 2.0 * v1 / 3.0};
    for (std::int32_t odd = 0; odd < 2; ++odd) {
      const std::int32_t e = 2 * k + odd;
      MatrixPtr stiffness = elementStiffness(p, mesh, e);
      const double absDetJ = v1 * dx;
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
          const double expected = absDetJ * vbar[odd] * gx[odd][j] * (gx[odd][i] / 4.0 + 1.0 / 12.0);
          EXPECT_NEAR((*stiffness)(i, j), expected, 1e-14) << "element " << e << " entry " << i << "," << j;
        }
      }
    }
  }
}

TEST_F(ElementMatricesTest, MassMatrixOfEachCell) {
  const std::size_t V = mesh.logSpotGrid->size;
  for (std::int32_t e = 0; e < elementCount(); ++e) {
    const std::size_t cell = static_cast<std::size_t>(e) / 2;
    const std::size_t j = cell / (V - 1);
    const std::size_t kk = cell % (V - 1);
    const double dv = (*mesh.varianceGrid)[j + 1] - (*mesh.varianceGrid)[j];
    const double dx = (*mesh.logSpotGrid)[kk + 1] - (*mesh.logSpotGrid)[kk];
    MatrixPtr m = elementMass(mesh, e);
    ASSERT_NE(m, mesh.refMass);
    ASSERT_EQ(m->size1, 3u);
    ASSERT_EQ(m->size2, 3u);
    double total = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      const double rowSum = (*m)(i, 0) + (*m)(i, 1) + (*m)(i, 2);
      EXPECT_NEAR(rowSum, dv * dx / 6.0, 1e-15) << "element " << e << " row " << i;
      total += rowSum;
      for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR((*m)(i, c), (dv * dx / 2.0) * (i == c ? 2.0 : 1.0) / 12.0, 1e-15);
      }
    }
    EXPECT_NEAR(total, dv * dx / 2.0, 1e-15) << "element " << e;
  }
  // The reference matrix itself is left as it was.
  EXPECT_EQ((*mesh.refMass)(0, 0), 2.0 / 24.0);
}

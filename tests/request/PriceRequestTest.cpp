#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RequestFixture.h"

using namespace Tarvik;

namespace {

MatrixPtr smallSettings() { return columnOf({10, 30, 10, 0}); }

MatrixPtr price(const char* name, int callPut, double strike = 100, double lower = 80, double upper = 120,
                double rebate = 0, const MatrixPtr& settings = smallSettings()) {
  return priceRequest(name, standardModel(), settings, callPut, strike, lower, upper, rebate);
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

TEST(PriceRequest, ProductNamesMatchExactly) {
  for (const char* name : {"vanilla", "VANILLA", "Vanilla ", "VanillaX", "Barrier2", "dnt", "DNT ", ""}) {
    const std::string text = requestError(name, standardModel(), smallSettings());
    EXPECT_TRUE(startsWith(text, "Err: unknown product \"" + std::string(name) + "\"")) << text;
    EXPECT_EQ(text.back(), '\n');
  }
  EXPECT_NE(requestError(nullptr, standardModel(), smallSettings()).find("unknown product"), std::string::npos);
  for (const char* name : {"Vanilla", "Barrier", "DNT"}) {
    EXPECT_EQ(requestError(name, standardModel(), smallSettings()), "") << name;
  }
}

TEST(PriceRequest, TableShapeAndBorders) {
  const MatrixPtr table = price("Vanilla", 1, 100, 0, 0, 0, columnOf({20, 60, 10, 0}));
  ASSERT_EQ(table->size1, 22u);
  ASSERT_EQ(table->size2, 62u);
  EXPECT_EQ((*table)(1, 0), 0.0);
  for (std::size_t i = 2; i < 22; ++i) {
    EXPECT_GT((*table)(i, 0), (*table)(i - 1, 0));
  }
  for (std::size_t j = 2; j < 62; ++j) {
    EXPECT_GT((*table)(0, j), (*table)(0, j - 1));
  }
  // Spot 100 lies inside the spot grid and the price is a sensible call value.
  EXPECT_LT((*table)(0, 1), 100.0);
  EXPECT_GT((*table)(0, 61), 100.0);
  EXPECT_GT((*table)(0, 0), 5.0);
  EXPECT_LT((*table)(0, 0), 15.0);
}

TEST(PriceRequest, SettingsAreTruncatedAndOnlyTheFirstColumnCounts) {
  const MatrixPtr reference = price("Vanilla", 1, 100, 0, 0, 0, columnOf({10, 30, 10, 0}));
  for (double intervals : {10.9, 10.2, 10.0}) {
    expectSameTable(*price("Vanilla", 1, 100, 0, 0, 0, columnOf({intervals, 30.7, 10.5, 0.9})), *reference);
  }
  MatrixPtr wide = makeMatrix(6, 3);
  wide->fill(-7.0);
  (*wide)(0, 0) = 10;
  (*wide)(1, 0) = 30;
  (*wide)(2, 0) = 10;
  (*wide)(3, 0) = 0;
  expectSameTable(*price("Vanilla", 1, 100, 0, 0, 0, wide), *reference);
}

TEST(PriceRequest, CallPutFlag) {
  const MatrixPtr call = price("Vanilla", 1);
  const MatrixPtr put = price("Vanilla", 0);
  expectSameTable(*price("Vanilla", 2), *call);
  expectSameTable(*price("Vanilla", -1), *put);
  // A put is worth most at the lowest spot, a call at the highest.
  const std::size_t last = call->size2 - 1;
  EXPECT_GT((*call)(5, last), (*call)(5, 1));
  EXPECT_GT((*put)(5, 1), (*put)(5, last));
}

TEST(PriceRequest, ArgumentsAProductDoesNotRead) {
  expectSameTable(*price("Vanilla", 1, 100, 50, 150, 3), *price("Vanilla", 1, 100, 0, 0, 0));
  // Barriers that would be invalid for a barrier product do not matter to a vanilla.
  expectSameTable(*price("Vanilla", 1, 100, -1, NAN, NAN), *price("Vanilla", 1));
  const MatrixPtr dnt = price("DNT", 1, 100, 80, 120, 0);
  expectSameTable(*price("DNT", 0, 100, 80, 120, 5), *dnt);
  expectSameTable(*price("DNT", 1, 100, 80, 120, NAN), *dnt);
}

TEST(PriceRequest, BarrierWithoutRebateAndNoTouchShareTheDomain) {
  const MatrixPtr barrier = price("Barrier", 1, 100, 80, 120, 0);
  const MatrixPtr dnt = price("DNT", 1, 100, 80, 120);
  ASSERT_EQ(barrier->size1, dnt->size1);
  ASSERT_EQ(barrier->size2, dnt->size2);
  for (std::size_t i = 1; i < barrier->size1; ++i) {
    EXPECT_EQ((*barrier)(i, 0), (*dnt)(i, 0));
  }
  for (std::size_t j = 1; j < barrier->size2; ++j) {
    EXPECT_EQ((*barrier)(0, j), (*dnt)(0, j));
  }
  EXPECT_NE((*barrier)(0, 0), (*dnt)(0, 0));
}

TEST(PriceRequest, PointsOutsideTheMeshFailInterpolation) {
  const std::string prefix = "Err: interpolation failed @ Interpolation.cpp : Line ";
  // Spot outside the corridor.
  EXPECT_TRUE(startsWith(requestError("Barrier", standardModel(), smallSettings(), 1, 100, 110, 130), prefix));
  EXPECT_TRUE(startsWith(requestError("DNT", standardModel(), smallSettings(), 1, 100, 60, 90), prefix));
  // Today's variance above the variance domain, which ends near 0.11.
  const MatrixPtr highVariance = columnOf({100, 0.05, 0, 1, 5, 0.02, 0.2, -0.5, 0.5});
  EXPECT_TRUE(startsWith(requestError("Vanilla", highVariance, smallSettings()), prefix));
  // With no variance of variance the domain ends at the mean, below v0 > theta.
  const MatrixPtr frozen = columnOf({100, 0.05, 0, 1, 2, 0.04, 0.0, 0.0, 0.06});
  EXPECT_TRUE(startsWith(requestError("Vanilla", frozen, smallSettings()), prefix));
  // Spot outside a vanilla's range: a large rate against a tiny variance.
  const MatrixPtr drift = columnOf({100, 0.5, 0, 1, 2, 0.0004, 0.01, 0.0, 0.0004});
  EXPECT_TRUE(startsWith(requestError("Vanilla", drift, smallSettings()), prefix));
}

TEST(PriceRequest, DegenerateCasesThatStillPrice) {
  // No variance of variance with v0 = theta, and a zero time-step count.
  const MatrixPtr frozen = columnOf({100, 0.05, 0, 1, 2, 0.04, 0.0, 0.0, 0.04});
  EXPECT_EQ(requestError("Vanilla", frozen, smallSettings()), "");
  EXPECT_EQ(requestError("Vanilla", standardModel(), columnOf({10, 30, 0, 0})), "");
  EXPECT_EQ(requestError("Barrier", standardModel(), columnOf({10, 30, 0, 0}), 0, 100, 80, 120, 2.5), "");
}

TEST(PriceRequest, SolverChoices) {
  const MatrixPtr gmres = price("Vanilla", 1, 100, 0, 0, 0, columnOf({10, 30, 10, 0}));
  for (double solver : {1.0, 2.0, 7.0, -1.0}) {
    const MatrixPtr other = price("Vanilla", 1, 100, 0, 0, 0, columnOf({10, 30, 10, solver}));
    // Each solver stops at its own residual test, so they agree to well below the discretisation error.
    EXPECT_NEAR((*other)(0, 0), (*gmres)(0, 0), 1e-4) << "solver " << solver;
  }
}

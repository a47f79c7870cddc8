#pragma once

#include <cstdint>

#include "Precise/KeyedGrid.h"

namespace Tarvik {

class Product;
struct HestonParams;

// The rectangle of one pricing and the grid families on it: variance from 0 to
// well above every variance the model is likely to reach (and above v0 for any
// input), log-spot around the forward for a vanilla and between the barriers
// for a barrier product. Today's variance and log-spot are nodes of every grid;
// so is the strike where it is not too near another key point.
struct PreciseDomain {
  KeyedGridMap variance;
  KeyedGridMap logSpot;
  double v0 = 0.0;
  double logSpot0 = 0.0;
  double logStrike = 0.0;
  bool strikeOnNode = false;
};

// Intervals of the coarsest grid unit; pricings use whole multiples of it.
struct GridUnit {
  std::int32_t varianceIntervals = 4;
  std::int32_t logSpotIntervals = 12;
  std::int32_t timeSteps = 6;
};

// How the grids are placed; the tests vary it to show what each part is for.
struct DomainShape {
  // Width of the variance grid's peaks at 0 and v0, as a share of the
  // variances the model lives at (at most the range): 5·max(v0, θ) at v0, and
  // at 0 five times the geometric mean of max(v0, θ) and the variance's mean
  // over the option's life, times (2κθ/σ²)^(0.3·(1 - exp(-κT))) where
  // 2κθ/σ² is below 1.
  double variancePeakShare = 0.1;
  // Width of the log-spot grid's peaks, as a share of the spot's standard
  // deviation at maturity.
  double logSpotPeakShare = 0.5;
  // Weight of the uniform part of the grid density; without peaks the grids
  // are uniform.
  double background = 1.0;
  bool peaks = true;
  // Multiplies the highest variance (the tests lower it to bring the edge near v0).
  double topScale = 1.0;
  // Half-width of a vanilla's log-spot range in standard deviations.
  double logSpotHalfWidth = 5.0;
};

PreciseDomain preciseDomain(const Product& product, const HestonParams& params, const GridUnit& unit,
                            const DomainShape& shape = DomainShape{});

// The highest variance of the domain.
double varianceTop(const HestonParams& params, double maturity);

}  // namespace Tarvik

#pragma once

#include <cstdint>
#include <vector>

namespace Tarvik {

// A point the grid is dense around: its position and the width of the peak.
struct GridPeak {
  double position = 0.0;
  double width = 1.0;
};

// The fixed map from [0, 1] to [lower, upper] of a grid family: its density is
// background/(upper - lower) plus one bump 1/sqrt(width² + d²) per peak, and
// every key point (the ends included) ends a segment. Each segment gets a whole
// number of intervals per unit of refinement, so that the grids of one family at
// multiples of that unit are refinements of the same map, with every key point
// on a node.
class KeyedGridMap {
 public:
  // Keys outside [lower, upper] are dropped; keys nearer to each other than
  // 1e-9 of the range count once. unitIntervals is shared among the segments in
  // proportion to their share of the density, each getting at least one.
  KeyedGridMap(double lower, double upper, std::vector<GridPeak> peaks, double background,
               const std::vector<double>& keys, std::int32_t unitIntervals);

  // The grid at `multiple` units: multiple × unitIntervals intervals.
  std::vector<double> grid(std::int32_t multiple) const;
  // The grid with exactly `intervals` intervals, shared as for the unit; the
  // segment counts need not be proportional to the unit's.
  std::vector<double> gridWithIntervals(std::int32_t intervals) const;

  std::int32_t unitIntervals() const { return unit; }
  std::int32_t segmentCount() const { return static_cast<std::int32_t>(keys.size()) - 1; }
  // The sorted key points, the ends included.
  const std::vector<double>& keyPoints() const { return keys; }
  // The smallest share of the unit's intervals that any segment would get
  // without the floor of one interval.
  double smallestUnitShare() const;

 private:
  double cumulative(double x) const;
  double density(double x) const;
  double inverse(double target, double a, double b) const;
  std::vector<std::int32_t> shares(std::int32_t intervals) const;
  std::vector<double> gridOf(const std::vector<std::int32_t>& counts) const;

  double lower;
  double upper;
  std::vector<GridPeak> peaks;
  double background;
  std::vector<double> keys;
  std::vector<double> keyLevels;
  std::vector<std::int32_t> unitCounts;
  std::int32_t unit;
};

// Index of the node equal to x in an increasing grid (x must be a node).
std::size_t nodeIndexOf(const std::vector<double>& grid, double x);

}  // namespace Tarvik

#pragma once

#include <cstdint>
#include <optional>

#include "Precise/KeyedGrid.h"

namespace Tarvik {

struct HestonParams;

// Where the variance has no diffusion worth the name (varianceWithoutDiffusion)
// it follows its mean path from v0 towards θ, and a grid from 0 to far above
// both wastes nearly all its variance nodes. This is the grid family on the
// path's span, θ included, widened on each side by half the lower of v0 and θ
// (and by six standard deviations of the variance where those are wider):
// uniform, v0 a node. Along both edges the mean path points inwards, so the
// transport needs no edge values there. None where the lower edge would reach
// down to a tenth of that lower variance: the ordinary grid from 0 is kept.
std::optional<KeyedGridMap> narrowVarianceMap(const HestonParams& params, double maturity,
                                              std::int32_t unitIntervals);

}  // namespace Tarvik

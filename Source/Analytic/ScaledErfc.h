#pragma once

namespace Tarvik {

// exp(z²)·erfc(z) for z ≥ 0 to a few units in the last place, without the
// underflow of erfc or the overflow of exp(z²).
double scaledErfc(double z);

}  // namespace Tarvik

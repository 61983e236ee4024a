/*
 * Rounds doubles to 32-bit integers and spreads a value at random around itself; both results pass
 * through clampint32, because casting an out-of-range double or NaN is undefined.
 */
#include "battle/chance.h"

#include <cmath>
#include <limits>

#include "platform/platform.h"

namespace {

int32_t clampint32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (x <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

}  // namespace

// std::nearbyint rounds in the default mode, to nearest with ties to even.
int32_t roundint(double x) { return clampint32(std::nearbyint(x)); }

// For v 50 and p 20, c is 10; a draw of 0.25 gives r = 5 and the result 45.
int32_t varyvalue(int32_t v, int32_t p) {
  double c = std::nearbyint(static_cast<double>(v) / 100.0 * static_cast<double>(p));
  double r = std::floor(plat::randomreal() * 2.0 * c);
  return clampint32(r + static_cast<double>(v) - c);
}

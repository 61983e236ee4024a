#include "game/chance.h"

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

namespace {

// round(n / 100), halves to even, in whole numbers: v / 100 x p taken in
// floating point puts 14 / 100 x 75 a hair above 10.5.
int64_t roundhundredths(int64_t n) {
  int64_t q = n / 100, r = n % 100;
  if (r < 0) {
    r += 100;
    q--;
  }
  if (r > 50 || (r == 50 && (q & 1))) q++;
  return q;
}

}  // namespace

int32_t varyvalue(int32_t v, int32_t p) {
  double c = static_cast<double>(roundhundredths(int64_t(v) * p));
  double r = std::floor(plat::randomreal() * 2.0 * c);
  return clampint32(r + static_cast<double>(v) - c);
}

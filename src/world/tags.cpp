#include "world/tags.h"

#include "engine/records.h"
#include "world/world.h"

int istag(int n) {
  if (n < 0 || n >= TAGWORDS * 16) return 0;
  return testbit(world.tags, 0, n);
}

void settag(int n, int on) {
  if (n == 0 || n == 1) return;
  setbit(world.tags, 0, n, on);
}

bool tagcondition(int cond, bool deflt) {
  if (cond == 0) return deflt;
  if (cond == 1) return false;
  if (cond == -1) return true;
  if (cond > 1) return istag(cond) != 0;
  return istag(-cond) == 0;
}

// Battles are not built yet: no battle is fought, and the result is 0 (not
// won), so no rewards are given. The request is logged so that a game author
// sees it.
#include "battle/battleloop.h"

#include <string>

#include "engine/debuglog.h"

int runbattle(int formation) {
  logdebug("battle with formation " + std::to_string(formation) + " skipped: battles are not available yet");
  return 0;
}

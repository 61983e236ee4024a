// Play time and the script timers.
#include "world/timers.h"

#include <algorithm>
#include <cmath>

#include "engine/records.h"
#include "game/game.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/triggers.h"
#include "world/world.h"

namespace {

// A string number out of range counts as empty, and setscriptstring then ignores it.
bool scriptstringempty(int k) { return k < 0 || k >= SCRIPTSTRINGCOUNT || scripts.strings[k].text.empty(); }
void setscriptstring(int k, const std::string& text) {
  if (k >= 0 && k < SCRIPTSTRINGCOUNT) scripts.strings[k].text = text;
}

}  // namespace

std::string timertext(int count) { return formatduration(std::max(count, 0), "%m:%S"); }

void updateplaytime() {
  double now = plat::clockseconds();
  LoopState& l = world.loop;
  // The second test catches a clock that has gone back by over an hour, which would otherwise stop
  // the count until it caught up.
  if (now - l.lastplaytick >= 1.0 || l.lastplaytick - now > 3600) {
    // Dropping the fraction keeps ticks on whole seconds: a tick at 12.7 stores 12, so the next is
    // due at 13. A longer gap still adds a single second.
    l.lastplaytick = std::floor(now);
    game.gen[GEN_PLAYSECONDS]++;
    if (game.gen[GEN_PLAYSECONDS] >= 60) {
      game.gen[GEN_PLAYSECONDS] = 0;
      game.gen[GEN_PLAYMINUTES]++;
    }
    if (game.gen[GEN_PLAYMINUTES] >= 60) {
      game.gen[GEN_PLAYMINUTES] = 0;
      game.gen[GEN_PLAYHOURS]++;
    }
    if (game.gen[GEN_PLAYHOURS] >= 24) {
      game.gen[GEN_PLAYHOURS] = 0;
      if (game.gen[GEN_PLAYDAYS] < 32767) game.gen[GEN_PLAYDAYS]++;
    }
  }
}

void updatetimers(int context) {
  for (int i = 0; i < TIMERCOUNT; i++) {
    Timer& t = world.loop.timers[i];
    if (t.speed <= 0) continue;
    if (t.string > 0 && scriptstringempty(t.string - 1)) setscriptstring(t.string - 1, timertext(t.count));
    t.ticks++;
    if (t.ticks >= t.speed) {
      t.count--;
      t.ticks = 0;
      if (t.string > 0 && t.count >= 0) setscriptstring(t.string - 1, timertext(t.count));
    }
    if (t.count < 0) {
      // The negative speed marks an expired timer and preserves the old value: 5 becomes -6, and
      // rearmtimers turns -6 back into 5. Such a timer is skipped above until then.
      t.speed = -t.speed - 1;
      if (context == 0) {
        // Trigger -2 ends the game, and the timers after this one are not updated.
        if (t.trigger == -2) {
          world.session.gameover = 1;
          world.session.quitstate = 1;
          return;
        }
        if (t.trigger >= 0) triggerscript(t.trigger, "timer", {i}, 0);
      }
    }
  }
}

bool timersinterrupt(int context) {
  updatetimers(context);
  for (const Timer& t : world.loop.timers)
    if (t.speed < 0 && (t.flags & 1)) return true;
  return false;
}

void rearmtimers() {
  for (Timer& t : world.loop.timers) {
    if (t.speed >= 0) continue;
    t.speed = -t.speed - 1;
    t.count = 0;
    // With count 0 and ticks full, the next update takes the count to -1, so the timer expires
    // again at once.
    t.ticks = t.speed;
  }
}

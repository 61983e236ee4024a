// The keyboard sampler, key snapshots and the frame timer.
#include "engine/input.h"

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/inputthread.h"
#include "platform/platform.h"

namespace {

// One sample of the keyboard and mouse buttons (runs every 25 ms).
void samplekeys() {
  InputState& in = eng.input;
  std::lock_guard<std::mutex> lock(in.inputmutex);
  for (int k = 0; k < 128; k++)
    if (plat::keydown(k)) in.rawkeys[k] |= 4;
  for (int k = 0; k < 128; k++) {
    if (in.rawkeys[k] & 4) {
      if (in.repeatcount[k] > 0) {
        in.rawkeys[k] &= 3;
      } else {
        in.repeatcount[k] = in.repeatcount[k] == -1 ? 7 : 1;
        in.rawkeys[k] = 3;
      }
    } else {
      in.rawkeys[k] &= 2;  // a tap not yet seen stays visible
      in.repeatcount[k] = -1;
    }
  }
  int x, y, wheel, buttons;
  if (plat::getmouse(x, y, wheel, buttons)) {
    in.mouseclicks |= buttons & ~in.mouseprevbuttons;
    in.mouseprevbuttons = buttons;
  }
}

}  // namespace

void resetkeys() {
  InputState& in = eng.input;
  std::lock_guard<std::mutex> lock(in.inputmutex);
  for (int k = 0; k < 128; k++) {
    in.rawkeys[k] = 0;
    in.repeatcount[k] = -1;
    in.snapshot[k] = 0;
  }
  in.closerequest = 0;
  in.mouseclicks = 0;
  in.mouseprevbuttons = 0;
}

void startinputthread() {
  stopinputthread();
  resetkeys();
  eng.input.samplertask = plat::starttask("keyboard", 25, samplekeys);
}

void stopinputthread() {
  if (eng.input.samplertask) plat::stoptask(eng.input.samplertask);
  eng.input.samplertask = 0;
}

void pollkeys() {
  InputState& in = eng.input;
  {
    std::lock_guard<std::mutex> lock(in.inputmutex);
    for (int k = 0; k < 128; k++) {
      in.snapshot[k] = in.rawkeys[k];
      if (in.repeatcount[k] > 0) in.repeatcount[k]--;
      in.rawkeys[k] &= ~2;
    }
  }
  in.closerequest = plat::pollkeycode() == plat::KEYCODE_CLOSE ? 1 : 0;
}

int keystate(int code) {
  if (code == -1) return eng.input.closerequest;
  if (code < 0 || code > 127) return 0;
  return eng.input.snapshot[code];
}

void clearkeystate(int code) {
  if (code >= 0 && code < 128) eng.input.snapshot[code] = 0;
}

void setwait(int ms) {
  InputState& in = eng.input;
  in.waitdeadline = plat::ticksms() + (ms / 55) * 55;
  in.waitarmed = true;
}

void dowait() {
  InputState& in = eng.input;
  while (plat::ticksms() < in.waitdeadline) plat::sleepms(5);
  if (in.waitarmed)
    in.waitarmed = false;
  else
    logdebug("dowait called without setwait");
}

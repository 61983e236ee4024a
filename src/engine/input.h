// Keyboard thread, key snapshots with repeat, mouse, joystick, controls and
// the frame timer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct InputState {
  // Guards the raw key states, repeat counters, the mouse click accumulator
  // and every call into the display facility (present, palette).
  std::mutex inputmutex;
  // Written by the sampler under the mutex: bit 0 held, bit 1 a press or
  // repeat since the last snapshot, bit 2 seen down in this sample.
  int rawkeys[128] = {};
  int repeatcount[128] = {};  // -1 while up
  int mouseclicks = 0;        // buttons gone down since the last read
  int mouseprevbuttons = 0;
  // Main thread only.
  int snapshot[128] = {};
  int closerequest = 0;
  int samplertask = 0;  // platform task id of the sampler, 0 when stopped
  // Frame timer.
  int64_t waitdeadline = 0;
  bool waitarmed = false;
};

void pollkeys();
int keystate(int code);
void clearkeystate(int code);
// Starts the frame timer: the deadline is now + (ms div 55) * 55 ms.
void setwait(int ms);
// Waits in 5 ms steps until the deadline.
void dowait();
// Puts the key tables back to their start values (all up).
void resetkeys();

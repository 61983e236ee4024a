// "joyset.ini" reader: any text must leave a joystick record with the use and
// menu fields on one of the two buttons.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/joystick.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::copy(std::begin(DEFAULTJOYSTICK), std::end(DEFAULTJOYSTICK), eng.input.joystick);
  readjoysettings(std::string(reinterpret_cast<const char*>(data), size));
  const int* j = eng.input.joystick;
  if (j[JOY_USEFIELD] < JOY_BUTTON1 || j[JOY_USEFIELD] > JOY_BUTTON2) std::abort();
  if (j[JOY_MENUFIELD] < JOY_BUTTON1 || j[JOY_MENUFIELD] > JOY_BUTTON2) std::abort();
  // What was read writes back and reads again to the same record.
  std::string text = joysettingstext();
  int before[JOYFIELDS];
  std::copy(j, j + JOYFIELDS, before);
  readjoysettings(text);
  for (int i = 0; i < JOYFIELDS; i++)
    if (j[i] != before[i]) std::abort();
  return 0;
}

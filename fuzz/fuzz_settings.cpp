// The settings file's reader: any text is read or refused with a message;
// what it reads writes back and reads again to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Settings s;
  std::string error;
  if (!parsesettings(std::string(reinterpret_cast<const char*>(data), size), s, error)) {
    if (error.empty() || !(s == Settings{})) std::abort();  // refused: a reason, and the defaults
    return 0;
  }
  for (int i = 0; i < ASSIGNABLE; i++) {
    if (s.keys[i].size() > static_cast<size_t>(MAXCONTROLKEYS) || s.pad[i].size() > static_cast<size_t>(MAXCONTROLKEYS))
      std::abort();
    for (int k : s.keys[i])
      if (!iskeyassignable(k)) std::abort();
  }
  if (s.fastforwardspeed < 2 || s.fastforwardspeed > FASTFORWARD) std::abort();
  Settings again;
  if (!parsesettings(settingstext(s), again, error)) std::abort();
  // Values of the file's text form only: a name with a line end in it
  // cannot be written, and is never read.
  if (!(again == s)) std::abort();
  return 0;
}

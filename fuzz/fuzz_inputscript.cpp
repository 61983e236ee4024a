// The --input file's reader: any text gives events in range or a message
// naming the line; the events of keys write out and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<plat::InputEvent> events;
  std::string error;
  if (!plat::parseinputscript(std::string(reinterpret_cast<const char*>(data), size), events, error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  std::vector<plat::InputEvent> keys;
  for (const plat::InputEvent& e : events) {
    if (e.ms < 0 || e.ms > plat::MAXINPUTMS + 60) std::abort();
    bool key = e.scancode >= 0 && e.scancode < 128;
    bool pad = e.scancode >= plat::SCRIPTPAD && e.scancode < plat::SCRIPTPAD + plat::PADKEYS;
    if (!key && !pad && e.scancode != plat::SCRIPTCLOSE && e.scancode != plat::SCRIPTFOCUS) std::abort();
    if (key && e.ms <= plat::MAXINPUTMS) keys.push_back(e);  // a tap's release may lie past it
  }
  std::vector<plat::InputEvent> again;
  if (!plat::parseinputscript(plat::inputscripttext(keys), again, error) || again.size() != keys.size()) std::abort();
  for (size_t i = 0; i < keys.size(); i++)
    if (again[i].ms != keys[i].ms || again[i].scancode != keys[i].scancode || again[i].down != keys[i].down)
      std::abort();
  return 0;
}

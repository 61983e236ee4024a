// Fuzzes the textbox record decoder and the text-code expansion: the first
// 400 bytes (zero-padded) are decoded as one ".say" record and every line
// expanded; the whole input is also expanded as one text, cut to a length
// taken from its first byte. Party names and script strings are filled so
// that the codes have something to expand to.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "battle/battle.h"
#include "game/game.h"
#include "script/script.h"
#include "world/textbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int s = 0; s < PARTYSLOTS; s++) {
    game.party.hero[s] = s % 3 ? s + 1 : 0;
    game.party.names[s] = "${V" + std::to_string(s) + "}";
  }
  for (int i = 0; i < SCRIPTSTRINGCOUNT; i++) scripts.strings[i].text = "${S" + std::to_string(i) + "}";
  scripts.globals[GLOBALCOUNT - 1] = -2147483647 - 1;

  uint8_t record[TEXTBOXBYTES] = {};
  std::memcpy(record, data, size < sizeof record ? size : sizeof record);
  TextboxRecord box;
  decodetextbox(record, box);
  for (const std::string& line : box.lines) {
    std::string out = substitutecodes(line, TEXTBOXLINELEN);
    if (out.size() > TEXTBOXLINELEN) std::abort();
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  int maxlen = size > 0 ? static_cast<int>(data[0]) - 128 : 0;
  std::string out = substitutecodes(text, maxlen);
  if (maxlen > 0 && static_cast<int>(out.size()) > maxlen) std::abort();
  return 0;
}

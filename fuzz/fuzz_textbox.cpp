// Fuzzes the textbox record decoder and the text-code expansion: the input
// is decoded as one ".say" record (its first 400 bytes; a shorter input
// reads as zeros after its end) and every line expanded; written as the
// ".say" lump, the lump reader must give the same first two records. The
// whole input is also expanded as one text, cut to a length taken from its
// first byte. Party names and script strings are filled so that the codes
// have something to expand to.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "engine/archive.h"
#include "game/game.h"
#include "game/genwords.h"
#include "scratch.h"
#include "script/script.h"
#include "world/textbox.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int s = 0; s < PARTYSLOTS; s++) {
    game.party.hero[s] = s % 3 ? s + 1 : 0;
    game.party.names[s] = "${V" + std::to_string(s) + "}";
  }
  for (int i = 0; i < SCRIPTSTRINGCOUNT; i++) scripts.strings[i].text = "${S" + std::to_string(i) + "}";
  scripts.globals[GLOBALCOUNT - 1] = -2147483647 - 1;

  const std::span<const uint8_t> input(data, size);
  TextboxRecord box;
  decodetextbox(input, box);
  // The lump reader around the decoder reads the same records.
  const std::string& folder = scratchfolder();
  world.session.gamebase = folder + "game";
  game.gen[GEN_MAXTEXTBOX] = 1;
  writewholefile(folder + "game.say", std::vector<uint8_t>(data, data + size));
  auto same = [](const auto& a, const auto& b) { return std::equal(std::begin(a), std::end(a), std::begin(b)); };
  for (size_t n : {0, 1}) {
    TextboxRecord decoded, loaded;
    decodetextbox(input.subspan(std::min(size, n * TEXTBOXBYTES)), decoded);
    loadtextbox(int(n), loaded);
    if (!same(decoded.lines, loaded.lines) || !same(decoded.words, loaded.words) ||
        decoded.boxbits != loaded.boxbits || !same(decoded.choicetext, loaded.choicetext) ||
        !same(decoded.choicetag, loaded.choicetag) || !same(decoded.appearance, loaded.appearance))
      std::abort();
  }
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

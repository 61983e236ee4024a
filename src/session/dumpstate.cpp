/*
 * Gathers the state of the subsystems into one JSON object, and repairs its texts so that it can
 * be written out. dumpstate hands the same object to each dump routine in turn, so every routine
 * adds to what the earlier ones left. makeutf8 then walks the finished tree and passes its strings
 * and keys through utf8text, which finds valid sequences with utf8sequence. The repair has to come
 * before serialising, since the JSON library throws on invalid UTF-8.
 */
#include "session/dumpstate.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "audio/audio.h"
#include "battle/battle.h"
#include "engine/engine.h"
#include "game/game.h"
#include "screens/items.h"
#include "screens/screens.h"
#include "script/script.h"
#include "world/world.h"

nlohmann::json dumpstate() {
  nlohmann::json j;
  dumpenginestate(j);
  dumpaudiostate(j);
  dumpworldstate(j);
  dumpgamedata(j);
  dumpbattlestate(j);
  dumpitemsscreen(j);
  dumpscreensstate(j);
  dumpscriptstate(j);
  return j;
}

namespace {

// The length of the valid UTF-8 sequence at text[i], 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF or a sequence cut short).
size_t utf8sequence(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  // 0xC0 and 0xC1 could only begin overlong forms, so the range starts at 0xC2 and the last check
  // needs no case for two bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; k++) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string utf8text(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t n = utf8sequence(text, i);
    if (n == 0) break;
    i += n;
  }
  if (i == text.size()) return text;
  std::string out(text, 0, i);
  while (i < text.size()) {
    size_t n = utf8sequence(text, i);
    if (n > 0) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i++]);
    // ASCII bytes never get here, so two bytes are enough: 0xE9 becomes 0xC3 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

void makeutf8(nlohmann::json& j) {
  if (j.is_string()) {
    std::string& s = j.get_ref<std::string&>();
    s = utf8text(s);
  } else if (j.is_array()) {
    for (nlohmann::json& e : j) makeutf8(e);
  } else if (j.is_object()) {
    bool keysok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      keysok = keysok && utf8text(it.key()) == it.key();
      makeutf8(it.value());
    }
    // Keys cannot be changed in place, so the object is rebuilt from the values already repaired.
    // If two keys become equal, the later one replaces the earlier.
    if (!keysok) {
      nlohmann::json fixed = nlohmann::json::object();
      for (auto it = j.begin(); it != j.end(); ++it) fixed[utf8text(it.key())] = std::move(it.value());
      j = std::move(fixed);
    }
  }
}

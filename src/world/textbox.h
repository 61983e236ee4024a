// Textboxes: the ".say" records, the text codes, showing a box with its
// instead chain and tag words, the advance with its conditional actions, the
// box's drawing with one more line a frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "game/tags.h"

constexpr int TEXTBOXBYTES = 400;
constexpr int TEXTBOXLINELEN = 38;
constexpr int TEXTBOXCHOICELEN = 15;

// Box bits (record byte 348).
constexpr int BOXBIT_CHOICE = 1;
constexpr int BOXBIT_NOBOX = 2;
constexpr int BOXBIT_SOLID = 4;
constexpr int BOXBIT_RESTOREMUSIC = 8;

// The conditional words of a box.
enum TextboxWord {
  TB_INSTEADIF = 0, TB_INSTEAD = 1, TB_SETTAGSIF = 2, TB_SETTAG1 = 3, TB_SETTAG2 = 4, TB_BATTLEIF = 5,
  TB_BATTLE = 6, TB_SHOPIF = 7, TB_SHOP = 8, TB_PARTYIF = 9, TB_HERO = 10, TB_NEXTIF = 11, TB_NEXT = 12,
  TB_MONEYIF = 13, TB_MONEY = 14, TB_DOORIF = 15, TB_DOOR = 16, TB_ITEMIF = 17, TB_ITEM = 18,
  TB_SWAPHERO = 19, TB_LOCKHERO = 20,
};
// The appearance words.
enum TextboxLook {
  LOOK_Y = 0, LOOK_SHRINK = 1, LOOK_TEXTCOLOUR = 2, LOOK_BOXSTYLE = 3, LOOK_BACKDROP = 4, LOOK_MUSIC = 5,
};

// One record of the ".say" lump as read (lines before the text codes).
struct TextboxRecord {
  std::string lines[8];  // 38 characters each, zero bytes kept
  int words[21] = {};
  int boxbits = 0;
  std::string choicetext[2];  // trailing zero bytes removed
  int choicetag[2] = {};
  int appearance[7] = {};
};

// Decodes the 400 bytes of one record; bytes the span lacks read as 0, and
// bytes past the record are not looked at.
void decodetextbox(std::span<const uint8_t> bytes, TextboxRecord& box);
// Reads record n of the ".say" lump; a box above gen(39) reads as the text
// "Invalid textbox" with every word 0. A missing or short lump gives zero
// bytes and a line in the debug log.
void loadtextbox(int n, TextboxRecord& box);

// Expands the "${" codes H, P, C, V and S; cuts the result to maxlen
// characters when maxlen > 0.
std::string substitutecodes(const std::string& line, int maxlen);

void showtextbox(int n);
void advancetextbox();
void drawtextbox(int page);
// Page 3 gets the backdrop that a textbox or a script shows, else the map's
// tileset.
void backdroprefresh();

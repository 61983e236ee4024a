// The script strings: texts built by commands from literals, numbers,
// characters, names and textbox lines, with the text codes expanded; their
// position, colours and style bits; and their drawing on the map.
#include "commands/stringcommands.h"

#include <algorithm>
#include <cstdint>

#include "audio/music.h"
#include "battle/battle.h"
#include "commands/commandkit.h"
#include "engine/engine.h"
#include "engine/records.h"
#include "engine/text.h"
#include "game/game.h"
#include "game/records.h"
#include "script/commandids.h"
#include "script/script.h"
#include "world/maps.h"
#include "world/textbox.h"
#include "world/world.h"

namespace {

// Keeps the script strings in scripts.strings, edits them on command and draws the visible ones.
// Most handlers look a string up with stringat and do nothing when it gives nullptr; those that
// can lengthen a text by joining or expanding pass it through fit. Character positions are 1-based
// for scripts and become 0-based at the std::string calls. Literals take another path:
// scriptliteral unpacks them from the running script's code. drawscriptstrings reads the position,
// colours and style bits that the commands have set.
int32_t lengthof(const std::string& s) { return static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX)); }
// Texts are held to SCRIPTSTRINGMAX characters, so that a script that keeps
// joining a string to itself cannot use up the memory.
void fit(ScriptString& s) {
  if (s.text.size() > SCRIPTSTRINGMAX) s.text.resize(SCRIPTSTRINGMAX);
}

// The string named by a (0..31), nullptr for any other number.
ScriptString* stringat(int32_t a) {
  return a >= 0 && a < SCRIPTSTRINGCOUNT ? &scripts.strings[a] : nullptr;
}
// A position 1..length inside the string's text.
bool validposition(const ScriptString& s, int32_t pos) { return pos >= 1 && pos <= lengthof(s.text); }

bool isblank(char c) { return c == ' '; }
std::string trimblanks(const std::string& t, bool nulstoo = false) {
  auto blank = [nulstoo](char c) { return isblank(c) || (nulstoo && c == '\0'); };
  // The range b..e shrinks from both ends: two blanks, "ab" and one blank give b = 2 and e = 4. In
  // an all-blank text b meets e, so the result is empty.
  size_t b = 0, e = t.size();
  while (b < e && blank(t[b])) b++;
  while (e > b && blank(t[e - 1])) e--;
  return t.substr(b, e - b);
}

void cmdstringclear(int) {
  // Only the text goes; position, colours and style bits stay for the next text.
  if (ScriptString* s = stringat(arg(0))) s->text.clear();
}

void cmdstringcopy(int) {
  ScriptString* d = stringat(arg(0));
  ScriptString* s = stringat(arg(1));
  if (d && s) d->text = s->text;
}

void cmdstringjoin(int) {
  ScriptString* d = stringat(arg(0));
  ScriptString* s = stringat(arg(1));
  if (!d || !s) return;
  d->text += std::string(s->text);  // a copy first: dest and src may be one string
  fit(*d);
  // The length is taken after the cut, so it tells the script what was really kept.
  result(lengthof(d->text));
}

void cmdstringaddchar(int) {
  ScriptString* s = stringat(arg(0));
  if (!s || arg(1) < 0 || arg(1) > 255) return;
  s->text += static_cast<char>(arg(1));
  fit(*s);
  result(lengthof(s->text));
}

void cmdstringaddnumber(int) {
  ScriptString* s = stringat(arg(0));
  if (!s) return;
  s->text += std::to_string(arg(1));
  fit(*s);
  result(lengthof(s->text));
}

void cmdstringlen(int) {
  if (ScriptString* s = stringat(arg(0))) result(lengthof(s->text));
}

void cmdstringcut(int) {
  ScriptString* s = stringat(arg(0));
  if (s && validposition(*s, arg(1))) s->text.erase(static_cast<size_t>(arg(1) - 1), 1);
}

void cmdstringpoke(int) {
  ScriptString* s = stringat(arg(0));
  if (s && validposition(*s, arg(1)) && arg(2) >= 0 && arg(2) <= 255)
    s->text[static_cast<size_t>(arg(1) - 1)] = static_cast<char>(arg(2));
}

void cmdstringpeek(int) {
  ScriptString* s = stringat(arg(0));
  // Going through unsigned char keeps the answer in 0..255; where char is signed, code 200 would
  // otherwise come out as -56.
  if (s && validposition(*s, arg(1))) result(static_cast<unsigned char>(s->text[static_cast<size_t>(arg(1) - 1)]));
}

void cmdstringsame(int) {
  ScriptString* a = stringat(arg(0));
  ScriptString* b = stringat(arg(1));
  // Equal texts give -1, not 1; cmdmoneyspend uses the same value for success.
  if (a && b) result(a->text == b->text ? -1 : 0);
}

void cmdstringfind(int) {
  ScriptString* a = stringat(arg(0));
  ScriptString* b = stringat(arg(1));
  // An empty text is turned away first because the clamp below would otherwise get the range 1..0.
  if (!a || !b || a->text.empty()) return;
  int32_t start = clampint(arg(2), 1, lengthof(a->text));
  size_t at = a->text.find(b->text, static_cast<size_t>(start - 1));
  // Back to a 1-based position: "lo" in "hello" is found at index 3 and reported as 4. When
  // nothing is found, no result is set.
  if (at != std::string::npos) result(static_cast<int32_t>(at + 1));
}

void cmdstringtrim(int) {
  ScriptString* s = stringat(arg(0));
  if (!s) return;
  int32_t start = arg(1), count = arg(2);
  // A start of -1 is a mode, not a position: blanks are trimmed from both ends and the count is
  // ignored.
  if (start == -1) {
    s->text = trimblanks(s->text);
  } else if (start <= lengthof(s->text) && count >= 1) {
    // Other starts below 1 count as 1, and substr stops at the end of the text when the count is
    // too long. From "abcdef", start 3 and count 2 leave "cd".
    s->text = s->text.substr(static_cast<size_t>(std::max(start, 1) - 1), static_cast<size_t>(count));
  } else {
    // A start past the end or a count below 1 leaves an empty text, and substr is never given a
    // start beyond the text, which would throw.
    s->text.clear();
  }
}

void cmdstringplace(int) {
  if (ScriptString* s = stringat(arg(0))) {
    s->x = arg(1);
    s->y = arg(2);
  }
}

void cmdstringposx(int) {
  if (ScriptString* s = stringat(arg(0))) result(s->x);
}
void cmdstringposy(int) {
  if (ScriptString* s = stringat(arg(0))) result(s->y);
}

void cmdstringcolors(int) {
  if (ScriptString* s = stringat(arg(0))) {
    s->color = clampint(arg(1), 0, 255);
    s->bgcolor = clampint(arg(2), 0, 255);
  }
}

void cmdstringstyleset(int) {
  ScriptString* s = stringat(arg(0));
  // Of these 16 bits the drawing below reads bit 0, which shows the string, and bit 1, which picks
  // the flat style.
  if (!s || arg(1) < 0 || arg(1) > 15) return;
  if (arg(2) != 0)
    s->style |= 1 << arg(1);
  else
    s->style &= ~(1 << arg(1));
}

void cmdstringstyleget(int) {
  ScriptString* s = stringat(arg(0));
  if (s && arg(1) >= 0 && arg(1) <= 15) result((s->style >> arg(1)) & 1);
}

// ---- Names and texts from the game ----

bool heroslot(int32_t a) { return a >= 0 && a < PARTYSLOTS - 1; }

void cmdstringfromhero(int) {
  ScriptString* s = stringat(arg(0));
  if (!s || !heroslot(arg(1))) return;
  s->text = game.party.names[arg(1)];
  result(1);
}

void cmdstringtohero(int) {
  ScriptString* s = stringat(arg(0));
  if (!s || !heroslot(arg(1))) return;
  // The whole text stays the name in play; a save keeps its first 17
  // characters, as it does of every name.
  game.party.names[arg(1)] = s->text;
  result(1);
}

void cmdstringfromitem(int) {
  ScriptString* s = stringat(arg(0));
  if (!s || arg(1) < 0 || arg(1) > 255) return;
  IntArray rec(ItemRecord::WORDS, 0);
  loaditem(rec, arg(1));
  s->text = itemname(rec);
  result(1);
}

void cmdstringfrommap(int) {
  ScriptString* s = stringat(arg(0));
  if (!s || arg(1) < 0 || arg(1) > genword(0)) return;
  s->text = mapnametext(arg(1));
  result(1);
}

void cmdstringfromattack(int) {
  ScriptString* s = stringat(arg(0));
  if (!s || arg(1) < 0 || arg(1) > genword(34)) return;
  // The attack buffer's size is asked for at run time, unlike the item record's fixed WORDS.
  IntArray rec(static_cast<size_t>(attackbuffersize()), 0);
  loadattack(rec, arg(1));
  s->text = attackname(rec);
  result(1);
}

void cmdstringfromglobaltext(int) {
  ScriptString* s = stringat(arg(0));
  if (!s || arg(1) < 0 || arg(1) > 159) return;
  s->text = globaltext(arg(1), "", 255);
  result(1);
}

void cmdstringfromsong(int) {
  ScriptString* s = stringat(arg(0));
  if (s && arg(1) >= 0) s->text = songname(arg(1));
}

void cmdstringfromtextbox(int) {
  ScriptString* s = stringat(arg(0));
  if (!s) return;
  TextboxRecord box;
  loadtextbox(clampint(arg(1), 0, std::max(genword(39), 0)), box);
  std::string line = box.lines[clampint(arg(2), 0, TEXTBOXLINES - 1)];
  // Codes are expanded unless the fourth argument is -1. This comes before the trim, so blanks
  // that an expansion leaves at either end are removed too.
  if (arg(3) != -1) line = substitutecodes(line, 0);
  // The record pads its lines with blanks or zero bytes.
  s->text = trimblanks(line, true);
  fit(*s);
}

void cmdstringexpand(int) {
  // Unlike the other commands this one clamps the string number, so 40 expands string 31 instead
  // of doing nothing.
  ScriptString& s = scripts.strings[clampint(arg(0), 0, SCRIPTSTRINGCOUNT - 1)];
  s.text = substitutecodes(s.text, 0);
  fit(s);
}

void cmdstringliteral(int id) {
  ScriptString* s = stringat(arg(0));
  std::string text;
  // The literal is read into a local text first; if that fails, the target string keeps what it
  // had.
  if (!s || !scriptliteral(arg(1), text)) return;
  if (id == CMD_STRINGLITERAL)
    s->text = text;
  else
    s->text += text;
  fit(*s);
}

}  // namespace

bool scriptliteral(int offset, std::string& text) {
  // A literal belongs to the code of the running script, so it can be read only while a script
  // runs, its code is in a cache slot and that code has a string table.
  if (scripts.currentscript < 0) return false;
  const ScriptSlot& slot = scripts.slots[scripts.currentscript];
  if (slot.codeslot < 0 || slot.codeslot >= SCRIPTCACHESIZE) return false;
  const ScriptCode& c = scripts.cache[slot.codeslot];
  if (c.strtable <= 0 || offset < 0) return false;
  // The smaller of the stated size and the words really held is the limit for every read below.
  int64_t size = std::min<int64_t>(c.size, static_cast<int64_t>(c.code.size()));
  int64_t at = int64_t(c.strtable) + offset;
  if (at >= size) return false;
  // A literal is one word with its length in characters, followed by the characters packed four to
  // a word.
  int64_t len = c.code[static_cast<size_t>(at)];
  // The word count is rounded up: 5 characters need 2 words, so a literal at word 10 must end by
  // word 13. The full length is checked before it is cut to SCRIPTSTRINGMAX.
  if (len < 0 || at + 1 + (len + 3) / 4 > size) return false;
  len = std::min<int64_t>(len, SCRIPTSTRINGMAX);
  text.clear();
  for (int64_t i = 0; i < len; i++) {
    // The lowest byte comes first: character 5 is in the second packed word, shifted down by 8
    // bits. The unsigned type makes the shift bring in zeros.
    uint32_t w = static_cast<uint32_t>(c.code[static_cast<size_t>(at + 1 + i / 4)]);
    text += static_cast<char>((w >> (8 * (i % 4))) & 0xFF);
  }
  return true;
}

void resetscriptstrings() {
  // Assigning a fresh ScriptString resets everything, not only the text as cmdstringclear does.
  for (ScriptString& s : scripts.strings) s = ScriptString{};
}

void drawscriptstrings(int page) {
  TextState& ts = eng.text;
  // The text colours are shared engine state, so they are saved here and put back after the loop;
  // otherwise later text would take the last string's colours.
  int fg = ts.foreground, bg = ts.background;
  for (const ScriptString& s : scripts.strings) {
    if (!(s.style & 1) || s.text.empty()) continue;
    // Bit 1 draws with both colours; without it the text is edged and bgcolor is not used. Strings
    // are drawn in number order, so a higher one covers a lower one where they overlap.
    if (s.style & 2) {
      settextcolors(s.color, s.bgcolor);
      drawtext(s.text, s.x, s.y, page);
    } else {
      drawtextedged(s.text, s.x, s.y, s.color, page);
    }
  }
  settextcolors(fg, bg);
}

void registerstringcommands() {
  registercommand(CMD_STRINGCLEAR, cmdstringclear);
  registercommand(CMD_STRINGCOPY, cmdstringcopy);
  registercommand(CMD_STRINGJOIN, cmdstringjoin);
  registercommand(CMD_STRINGADDCHAR, cmdstringaddchar);
  registercommand(CMD_STRINGADDNUMBER, cmdstringaddnumber);
  registercommand(CMD_STRINGLEN, cmdstringlen);
  registercommand(CMD_STRINGCUT, cmdstringcut);
  registercommand(CMD_STRINGPOKE, cmdstringpoke);
  registercommand(CMD_STRINGPEEK, cmdstringpeek);
  registercommand(CMD_STRINGSAME, cmdstringsame);
  registercommand(CMD_STRINGFIND, cmdstringfind);
  registercommand(CMD_STRINGTRIM, cmdstringtrim);
  registercommand(CMD_STRINGPLACE, cmdstringplace);
  registercommand(CMD_STRINGPOSX, cmdstringposx);
  registercommand(CMD_STRINGPOSY, cmdstringposy);
  registercommand(CMD_STRINGCOLORS, cmdstringcolors);
  registercommand(CMD_STRINGSTYLESET, cmdstringstyleset);
  registercommand(CMD_STRINGSTYLEGET, cmdstringstyleget);
  registercommand(CMD_STRINGFROMHERO, cmdstringfromhero);
  registercommand(CMD_STRINGTOHERO, cmdstringtohero);
  registercommand(CMD_STRINGFROMITEM, cmdstringfromitem);
  registercommand(CMD_STRINGFROMMAP, cmdstringfrommap);
  registercommand(CMD_STRINGFROMATTACK, cmdstringfromattack);
  registercommand(CMD_STRINGFROMGLOBALTEXT, cmdstringfromglobaltext);
  registercommand(CMD_STRINGFROMSONG, cmdstringfromsong);
  registercommand(CMD_STRINGFROMTEXTBOX, cmdstringfromtextbox);
  registercommand(CMD_STRINGEXPAND, cmdstringexpand);
  // Both literal ids share one handler: this one replaces the text, the other adds to it.
  registercommand(CMD_STRINGLITERAL, cmdstringliteral);
  registercommand(CMD_STRINGADDLITERAL, cmdstringliteral);
}

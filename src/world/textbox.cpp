/*
 * Reads textbox records, puts one on screen and carries out its actions when the player moves on.
 * showtextbox follows the instead chain to the final box, copies that box into world.textbox and
 * starts the line countdown in world.loop.showbox. drawtextbox runs the countdown down while it
 * draws, and advancetextbox then applies the conditional words in a fixed order, ending with a
 * next box, a script or the closing of the box. Tags link the steps: a box can set tags when shown
 * or chosen that decide its own later conditions.
 */
#include "world/textbox.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "audio/music.h"
#include "audio/sound.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/levels.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/inventory.h"
#include "script/script.h"
#include "world/heroes.h"
#include "world/maps.h"
#include "world/npcs.h"
#include "game/tags.h"
#include "world/vehicles.h"
#include "world/world.h"

// ---- The record ----------------------------------------------------------------

namespace {

std::string choiceat(const uint8_t* p) {
  // Takes all 15 bytes and then drops the zero padding, because the text's length sets the width
  // and centring of the choice box.
  std::string text(reinterpret_cast<const char*>(p), TEXTBOXCHOICELEN);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

void decodetextbox(std::span<const uint8_t> bytes, TextboxRecord& box) {
  uint8_t b[TEXTBOXBYTES] = {};
  // Copying into a zeroed buffer of full size lets the fixed offsets below be read whatever the
  // length of the input.
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), TEXTBOXBYTES), b);
  // The length is given explicitly, so zero bytes do not end a line; eight lines of 38 fill bytes
  // 0..303.
  for (int i = 0; i < 8; i++) box.lines[i].assign(reinterpret_cast<const char*>(b + TEXTBOXLINELEN * i), TEXTBOXLINELEN);
  for (int i = 0; i < TEXTBOXWORDS; i++) box.words[i] = storedwordat(b + 305 + 2 * i);
  box.boxbits = b[348];
  box.choicetext[0] = choiceat(b + 349);
  box.choicetag[0] = storedwordat(b + 364);
  box.choicetext[1] = choiceat(b + 367);
  box.choicetag[1] = storedwordat(b + 382);
  // Seven words from byte 386 end exactly at byte 400, the end of the record.
  for (int i = 0; i < TEXTBOXLOOKS; i++) box.appearance[i] = storedwordat(b + 386 + 2 * i);
}

void loadtextbox(int n, TextboxRecord& box) {
  std::vector<uint8_t> bytes;
  if (n < 0 || n > genword(GEN_MAXTEXTBOX)) {
    const std::string invalid = "Invalid textbox";
    bytes.assign(invalid.begin(), invalid.end());
  } else {
    std::string file = world.session.gamebase + ".say";
    if (canread(file)) {
      // Only the record's own bytes are read.
      if (!readfilerange(file, uint64_t(n) * TEXTBOXBYTES, TEXTBOXBYTES, bytes)) bytes.clear();
      if (bytes.size() < TEXTBOXBYTES)
        logdebug(file + " too short for textbox " + std::to_string(n) + " (zero-filled)");
    }
  }
  decodetextbox(bytes, box);
}

// ---- Text codes ----------------------------------------------------------------

namespace {

// The leading decimal value of text (blanks, then an optional sign, then
// digits; the rest is ignored), held within int range.
long long leadingvalue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  // The cap keeps a long run of digits from overflowing: 2^40 times 10 plus a digit still fits in
  // a long long.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) v = std::min(v * 10 + (text[i] - '0'), 1LL << 40);
  return negative ? -v : v;
}

// Tells a written zero such as "0" or "00" from text without digits, for which leadingvalue also
// gives 0.
bool onlyzeros(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

const std::string& slotname(int slot) { return game.party.names[slot]; }

// The replacement of code letter (upper case) with number n, or false when
// the code stays as written.
bool codetext(char letter, long long n, std::string& out) {
  // A case that finds nothing still returns true with this empty text, so the code vanishes from
  // the line. Returning false leaves it as written.
  out.clear();
  const Party& party = game.party;
  switch (letter) {
    case 'H':
      for (int s = 0; s < PARTYSLOTS; s++) {
        // The code gives a hero number from 0, while the slots hold it plus one.
        if (party.hero[s] == n + 1) {
          out = slotname(s);
          break;
        }
      }
      return true;
    case 'P':
      if (n >= 40) return false;
      if (party.hero[n] > 0) out = slotname(static_cast<int>(n));
      return true;
    case 'C': {
      long long k = 0;
      // n counts occupied active slots only: with slots 0 and 2 filled and 1 empty, number 1 names
      // the hero in slot 2.
      for (int s = 0; s < ACTIVESLOTS; s++) {
        if (party.hero[s] <= 0) continue;
        if (k++ == n) {
          out = slotname(s);
          break;
        }
      }
      return true;
    }
    case 'V':
      if (n < GLOBALCOUNT) out = std::to_string(scripts.globals[n]);
      return true;
    case 'S':
      if (n < SCRIPTSTRINGCOUNT) out = scripts.strings[n].text;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string substitutecodes(const std::string& line, int maxlen) {
  std::string text = line;
  std::string replacement;
  size_t pos = 0;
  while (true) {
    size_t start = text.find("${", pos);
    if (start == std::string::npos) break;
    // Starting four characters on demands a letter and at least one more character before the
    // brace. When the text is too short for that the search fails, so the letter read below is
    // within the string.
    size_t close = text.find('}', start + 4);
    if (close == std::string::npos) break;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[start + 2])));
    std::string number = text.substr(start + 3, close - start - 3);
    long long n = leadingvalue(number);
    // A zero counts only when written purely as zeros, so "${Hx}" is left alone and not taken as
    // hero 0.
    bool valid = n >= 0 && (n != 0 || onlyzeros(number));
    if (valid && codetext(letter, n, replacement)) {
      text.replace(start, close - start + 1, replacement);
      // The scan resumes after the inserted text, so a code inside a replacement is not expanded
      // and cannot cause an endless loop.
      pos = start + replacement.size();
    } else {
      pos = close + 1;
    }
  }
  // The cut comes after the expansion, so a long name can push the end of a line out.
  if (maxlen > 0 && static_cast<int>(text.size()) > maxlen) text.resize(static_cast<size_t>(maxlen));
  return text;
}

// ---- Show ------------------------------------------------------------------------

void backdroprefresh() { refreshpage3(); }

namespace {

int startboxscript(int id, const char* kind) {
  return startscript(id, scripts.currentscript + 1, true, kind, 1);
}

}  // namespace

void showtextbox(int n) {
  LoopState& loop = world.loop;
  TextboxState& tb = world.textbox;
  TextboxRecord box;
  // A chain of instead boxes that comes back to a box already loaded stops
  // at that box and shows it (also for longer loops than a box naming
  // itself, which would otherwise never end).
  std::vector<uint8_t> seen(static_cast<size_t>(std::max(genword(GEN_MAXTEXTBOX), 0)) + 1, 0);
  while (true) {
    game.gen[GEN_TEXTBOXBACKDROP] = 0;
    loop.choicecursor = 0;
    loadtextbox(n, box);
    // Codes are expanded once, when the box is loaded, so later changes to names or variables do
    // not alter a box on screen.
    for (int i = 0; i < TEXTBOXLINES; i++) tb.lines[i] = substitutecodes(box.lines[i], TEXTBOXLINELEN);
    for (int i = 0; i < TEXTBOXWORDS; i++) tb.words[i] = box.words[i];
    // A condition of 0 takes the default false, so a box without an instead condition is shown.
    if (!tagcondition(box.words[TB_INSTEADIF], false)) break;
    int instead = box.words[TB_INSTEAD];
    if (instead < 0) {
      // The script replaces the box: nothing is shown, also when the box was
      // reached as the next box of one on screen (which then closes).
      startboxscript(-instead, "instead");
      loop.talknpc = -1;
      loop.showbox = 0;
      loop.textboxshown = -1;
      for (int& a : tb.appearance) a = 0;
      return;
    }
    if (instead == n) break;
    if (n >= 0 && n < static_cast<int>(seen.size())) seen[static_cast<size_t>(n)] = 1;
    // With box 3 naming 5 and box 5 naming 3, box 3 is already marked when 5 is handled, so 3 is
    // loaded again and shown.
    if (instead < static_cast<int>(seen.size()) && seen[static_cast<size_t>(instead)]) {
      logdebug("textbox " + std::to_string(instead) + ": instead chain loops; shown");
      n = instead;
      loadtextbox(n, box);
      for (int i = 0; i < TEXTBOXLINES; i++) tb.lines[i] = substitutecodes(box.lines[i], TEXTBOXLINELEN);
      for (int i = 0; i < TEXTBOXWORDS; i++) tb.words[i] = box.words[i];
      break;
    }
    n = instead;
  }

  // Placed after the chain, so only the box finally chosen sets its tags; the boxes it replaced do
  // not.
  if (tagcondition(tb.words[TB_SETTAGSIF], false)) {
    settagvalue(tb.words[TB_SETTAG1]);
    settagvalue(tb.words[TB_SETTAG2]);
  }
  for (int i = 0; i < 2; i++) {
    // The choice texts are copied as stored, without expanding codes.
    tb.choicetext[i] = box.choicetext[i];
    tb.choicetag[i] = box.choicetag[i];
  }
  tb.boxbits = box.boxbits;
  for (int i = 0; i < TEXTBOXLOOKS; i++) tb.appearance[i] = box.appearance[i];
  if (tb.appearance[LOOK_BACKDROP] > 0) {
    game.gen[GEN_TEXTBOXBACKDROP] = tb.appearance[LOOK_BACKDROP];
    backdroprefresh();
  }
  if (tb.appearance[LOOK_MUSIC] > 0) {
    // Remembered before the change, so the advance can return to it when the map's own song word
    // is negative.
    loop.prebattlesong = currentsong();
    playsong(tb.appearance[LOOK_MUSIC] - 1);
  }
  // The countdown from 8 reveals one more line at each draw and rests at 1; 0 means no box is
  // open.
  loop.showbox = 8;
  loop.textboxshown = n;
}

// ---- Advance ---------------------------------------------------------------------

namespace {

Party& party() { return game.party; }

int firstslotholding(int heroplus1, int from, int to) { return slotholding(party(), heroplus1, from, to); }
int firstemptyslot(int from, int to) { return slotholding(party(), 0, from, to); }
void swapslots(int a, int b) { ::swapslots(party(), a, b); }
void repairactiveparty() { ::repairactiveparty(party()); }

void changeparty() {
  const int* w = world.textbox.words;
  int hero = w[TB_HERO];
  if (hero > 0) {
    // Without an empty slot the hero is not added.
    int slot = firstemptyslot(0, PARTYSLOTS - 1);
    if (slot >= 0) {
      addhero(hero, slot, party().partystats);
      loadherowalkabouts();
    }
  } else if (hero < 0) {
    // The last remaining hero is never removed.
    int slot = herocount(party()) > 1 ? firstslotholding(-hero, 0, PARTYSLOTS - 1) : -1;
    if (slot >= 0) {
      party().hero[slot] = 0;
      repairactiveparty();
      loadherowalkabouts();
    }
  }
  int swap = w[TB_SWAPHERO];
  if (swap > 0) {
    int from = firstslotholding(swap, PARTYSLOTS - 1, 0);
    // A hero is swapped in only if an active slot is free; nobody is moved out to make room.
    int to = firstemptyslot(0, ACTIVESLOTS - 1);
    if (from >= 0 && to >= 0) {
      swapslots(from, to);
      loadherowalkabouts();
    }
  } else if (swap < 0) {
    int from = firstslotholding(-swap, 0, PARTYSLOTS - 1);
    // Swapping out needs a free slot beyond the active ones, and the active party is repaired
    // afterwards because the swap leaves a gap in it.
    int to = firstemptyslot(PARTYSLOTS - 1, ACTIVESLOTS);
    if (from >= 0 && to >= 0) {
      swapslots(from, to);
      repairactiveparty();
      loadherowalkabouts();
    }
  }
  int lock = w[TB_LOCKHERO];
  if (lock != 0) {
    int slot = firstslotholding(lock > 0 ? lock : -lock, 0, PARTYSLOTS - 1);
    if (slot >= 0) {
      // A negative word locks the hero's slot and a positive one unlocks it.
      setslotlock(party(), slot, lock < 0 ? 1 : 0);
      loadherowalkabouts();
    }
  }
}

void openshop() {
  LoopState& loop = world.loop;
  const TextboxLinks& links = world.boxlinks;
  int shopword = world.textbox.words[TB_SHOP];
  // Page 3 holds a copy of the screen during the visit; backdroprefresh at the end gives it back
  // its usual content.
  pagecopy(shownpage(), 3);
  int choice = 0;
  if (shopword > 0) {
    if (links.shop) links.shop(shopword - 1, loop.fadecountdown, party().partystats);
    loadwalkabouts();
  } else if (shopword < 0) {
    if (links.inn && links.inn(choice, -shopword, loop.fadecountdown, party().partystats)) {
      fadeoutcolor(0, 0, 80);
      loop.fadecountdown = 1;
    }
  }
  // A word of 0 opens neither shop nor inn but still gets here with choice at 0, so the rest is
  // carried out.
  if (shopword <= 0 && choice != 1 && links.innrest) links.innrest(party().partystats);
  loadherowalkabouts();
  backdroprefresh();
}

}  // namespace

void advancetextbox() {
  LoopState& loop = world.loop;
  TextboxState& tb = world.textbox;
  const int* w = tb.words;
  if (tb.appearance[LOOK_BACKDROP] > 0) {
    game.gen[GEN_TEXTBOXBACKDROP] = 0;
    backdroprefresh();
  }
  // Applied before the conditions below, so the player's choice can decide them. The mask keeps
  // the index at 0 or 1.
  if (tb.boxbits & BOXBIT_CHOICE) settagvalue(tb.choicetag[loop.choicecursor & 1]);
  if (tb.boxbits & BOXBIT_RESTOREMUSIC) {
    // The map's song word is a song number plus one. A negative word resumes the remembered song,
    // and 0, or a negative word with nothing remembered, means silence.
    int song = gmapword(1);
    if (song >= 1)
      playsong(song - 1);
    else if (song < 0 && loop.prebattlesong >= 0)
      playsong(loop.prebattlesong);
    else
      stopsong();
  }
  // The sum is made in long long, so it cannot overflow before it is held to 0..2000000000.
  if (tagcondition(w[TB_MONEYIF], false))
    loop.money = static_cast<int>(std::clamp<long long>(static_cast<long long>(loop.money) + w[TB_MONEY], 0, 2000000000));
  if (tagcondition(w[TB_BATTLEIF], false) && world.boxlinks.battle) {
    world.session.gameover = 0;
    loop.prebattlesong = currentsong();
    int result = world.boxlinks.battle(w[TB_BATTLE], game.party.partystats, world.session.gameover);
    // The outcome is stored before entermap, so that the map's entry can take it into account.
    world.map.afterbattle = true;
    world.map.battleresult = result;
    entermap();
    loop.stepcount = varyvalue(100, 60);
    loop.fadecountdown = 1;
  }
  if (tagcondition(w[TB_ITEMIF], false)) {
    int item = w[TB_ITEM];
    int one = 1;
    // The sign picks between giving and taking one item; 0 does neither.
    if (item > 0) additem(item, one);
    if (item < 0) removeitem(-item, one);
  }
  if (tagcondition(w[TB_SHOPIF], false)) openshop();
  if (tagcondition(w[TB_PARTYIF], false)) changeparty();
  if (tagcondition(w[TB_DOORIF], false)) {
    doorcheck(w[TB_DOOR] + 1);
    // Runs only when no fade is counting down; the battle and the inn above set the countdown to
    // 1.
    if (loop.fadecountdown == 0) {
      encountercountdown();
      updatecamera();
    }
  }
  if (tagcondition(w[TB_NEXTIF], false)) {
    int next = w[TB_NEXT];
    if (next >= 0) {
      // The return skips the closing steps below, since the next box has taken over the shared
      // state. A negative word starts a script instead and lets this box close.
      showtextbox(next);
      return;
    }
    startboxscript(-next, "textbox");
  }
  // Done after the battle, shop, item and party actions, so the derived tags match their results
  // before the NPCs' visibility is worked out from the present state.
  refreshherotags();
  refreshitemtags();
  loadherowalkabouts();
  refreshnpcvisibility();
  int npc = loop.talknpc;
  if (npc >= 0 && npc < NPCCOUNT && world.map.npcs[npc].id > 0) {
    int def = world.map.npcs[npc].id - 1;
    // An NPC whose definition word 5 is 1 turns back to the direction saved in talkerdir.
    if (def < NPCDEFCOUNT && world.map.npcdefs[def][5] == 1) world.map.npcs[npc].dir = loop.talkerdir;
  }
  if (tb.appearance[LOOK_BACKDROP] > 0) {
    game.gen[GEN_TEXTBOXBACKDROP] = 0;
    backdroprefresh();
  }
  for (int& a : tb.appearance) a = 0;
  loop.showbox = 0;
  loop.talknpc = -1;
  loop.textboxshown = -1;
  pollkeys();
  // Zeroed so that code reading these controls later in the frame does not take the press that
  // advanced the box as a new one.
  for (int k = 0; k <= 7; k++) eng.input.controlstate[k] = 0;
}

// ---- Drawing ---------------------------------------------------------------------

namespace {

// An empty line counts as blank, but a zero byte does not.
bool blankline(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

}  // namespace

void drawtextbox(int page) {
  LoopState& loop = world.loop;
  TextboxState& tb = world.textbox;
  const int* a = tb.appearance;
  if (loop.showbox <= 0) return;
  int style = a[LOOK_BOXSTYLE] + 1;
  if (!(tb.boxbits & BOXBIT_NOBOX)) {
    // Shrinking takes 4 pixels off the height and moves the centre up 2, so the top edge stays
    // put: shrink 0 gives centre 48 and height 88, shrink 5 gives 38 and 68, both with the top at
    // 4.
    int cy = a[LOOK_Y] * 4 - a[LOOK_SHRINK] * 2 + 48;
    int h = 88 - a[LOOK_SHRINK] * 4;
    if (tb.boxbits & BOXBIT_SOLID)
      drawcenteredbox(160, cy, 312, h, style, page);
    else
      drawcenteredboxchecker(160, cy, 312, h, style, page);
  }
  int colour = a[LOOK_TEXTCOLOUR] != 0 ? a[LOOK_TEXTCOLOUR] : uicolour(UI_TEXT);
  int shown = std::min(8 - loop.showbox, TEXTBOXLINES - 1);
  for (int i = 0; i <= shown; i++) drawtextedged(tb.lines[i], 7, i * 10 + a[LOOK_Y] * 4 + 8, colour, page);
  if (loop.showbox > 1) {
    int appeared = 8 - loop.showbox;
    loop.showbox--;
    // The sound belongs to the line that has just appeared, and blank lines are silent. The stored
    // number is the sound plus one, so 0 means none.
    if (appeared >= 0 && !blankline(tb.lines[appeared]) && genword(GEN_TEXTBOXSOUND) > 0) playsfx(genword(GEN_TEXTBOXSOUND) - 1, 0, 0);
  }
  if (tb.boxbits & BOXBIT_CHOICE) {
    int d = a[LOOK_Y] * 4 - a[LOOK_SHRINK] * 4 + 100;
    // A choice box that would sit too low moves to the top: with LOOK_Y at 20 and no shrink, 180
    // becomes 20.
    if (d > 160) d = 20;
    int longest = static_cast<int>(std::max(tb.choicetext[0].size(), tb.choicetext[1].size()));
    drawcenteredbox(160, d + 12, 8 * longest + 10, 24, style, page);
    // Flips at each draw, so the selected choice alternates between two neighbouring interface
    // colours.
    tb.choiceflash ^= 1;
    for (int i = 0; i < 2; i++) {
      int c = uicolour(UI_MENU);
      if (i == loop.choicecursor) c = uicolour(UI_SELECTED + tb.choiceflash);
      drawtextedged(tb.choicetext[i], centertextx(tb.choicetext[i], 160), d + i * 10 + 2, c, page);
    }
  }
}

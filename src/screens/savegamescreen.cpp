// The save and load screen, saving with its failure notice, and F2.
#include <algorithm>

#include "audio/music.h"
#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/screenkit.h"
#include "engine/sprites.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/game.h"
#include "game/genwords.h"
#include "game/globaltexts.h"
#include "game/records.h"
#include "world/maps.h"
#include "world/savegame.h"
#include "world/timers.h"
#include "world/world.h"

namespace {

constexpr int PT0 = 0;              // hero battle pictures
constexpr int PT0RECORD = 5120;     // bytes of one ".pt0" set
// 32 x 40 is 1280 pixels, which at four to a word makes 320 words after the two of the header.
constexpr int PICTUREWORDS = 2 + 320;  // width, height, 32x40 pixels four a word
constexpr int SHOWNFRAMES = 2;

// What the screen shows of one slot.
struct SlotView {
  bool used = false;
  std::string lines[4];
  bool hero[ACTIVESLOTS] = {};
};

// The pictures of the screen: slot s, hero k, frame f; palette slot 4s + k.
struct SlotPictures {
  IntArray pictures = IntArray(SAVESCREENSLOTS * ACTIVESLOTS * SHOWNFRAMES * PICTUREWORDS, 0);
  // Eight words hold one 16-colour palette, which is why drawslot steps its palette offset by 16
  // for each.
  IntArray palettes = IntArray(SAVESCREENSLOTS * ACTIVESLOTS * 8, 0);
};

// The screen's labels and what it shows of its slots.
struct SaveView {
  bool saving = false;
  std::string left, right;  // "CANCEL" or "New Game", and "Exit"
  SlotView slots[SAVESCREENSLOTS];
  SlotPictures pics;
};

// Pictures lie by slot, then hero, then frame: slot 1, hero 2, frame 1 is ((1 * 4 + 2) * 2 + 1) *
// 322 = 4186.
int pictureat(int s, int k, int f) { return ((s * ACTIVESLOTS + k) * SHOWNFRAMES + f) * PICTUREWORDS; }

// Reads slot s for the screen: whether it holds a save (version 3), its
// four lines and the battle pictures of its active heroes.
void viewslot(int s, SlotView& v, SlotPictures& pics) {
  IntArray words;
  readsaveslotwords(s, words);
  // Clearing the view first means a slot without a valid save keeps no lines or heroes from an
  // earlier read.
  v = SlotView{};
  v.used = words[SAVE_VERSION] == SAVEVERSION;
  if (!v.used) return;
  auto word = [&](int k) { return words[static_cast<size_t>(k)]; };
  saveslotlines(words, v.lines);
  // The marker tells whether the save carries its second block. With it, picture and palette come
  // from the save itself; without it, they are looked up in the hero's record.
  bool marked = word(SAVERECORDWORDS + SAVE_B_MARK1) == SAVEMARKER;
  IntArray hero(HeroRecord::WORDS, 0);
  for (int k = 0; k < ACTIVESLOTS; k++) {
    int h = word(SAVE_HEROES + k);
    // Heroes are stored as record number plus one, so 0 is an empty place and loadhero below gets
    // h - 1.
    if (h <= 0) continue;
    v.hero[k] = true;
    int picture, palette;
    if (marked) {
      // Each hero takes six words in this table, with the picture in the first and the palette in
      // the second.
      int at = SAVERECORDWORDS + SAVE_B_STATS2 + k * 6;
      picture = word(at);
      palette = word(at + 1);
    } else {
      std::fill(hero.begin(), hero.end(), 0);
      loadhero(hero, h - 1);
      picture = hero[HeroRecord::BATTLEPICTURE];
      palette = hero[HeroRecord::BATTLEPALETTE];
    }
    // A negative picture number would give a record before the start of the file, so it becomes 0.
    picture = std::max(0, picture);
    selectrecordbuffer(nullptr, 0, PT0RECORD, 2);
    readbufferrecord(world.session.gamebase + ".pt0", picture, 0);
    // Of the set just read, the first two frames are kept. The next hero's set is read into the
    // same buffer, so they are grabbed now.
    for (int f = 0; f < SHOWNFRAMES; f++)
      grabsprite(pics.pictures, pictureat(s, k, f), spriteframeoffset(PT0, f), 0, 32, 40, 2);
    loadpalette16(pics.palettes, s * ACTIVESLOTS + k, palette, PT0, picture);
  }
}

void drawslot(const ModalScreen& s, const SlotView& v, const SlotPictures& pics, int slot, bool atcursor,
              int page) {
  if (!v.used) return;
  for (int k = 0; k < ACTIVESLOTS; k++) {
    if (!v.hero[k]) continue;
    // Heroes of the slot under the cursor alternate between their two frames; the others stand
    // still on frame 0.
    int f = atcursor ? s.slowblink : 0;
    spritedraw(pics.pictures, pictureat(slot, k, f), pics.palettes, 16 * (slot * ACTIVESLOTS + k), k * 42 + 140,
               slot * 44 + 20, page, true);
  }
  int colour = atcursor ? blinkcolour(s) : uicolour(UI_MENU);
  for (int i = 0; i < 4; i++) drawtextedged(v.lines[i], 14, slot * 44 + 21 + 9 * i, colour, page);
}

// The whole screen over page 3: the cursor's box, every used slot and the
// labels.
void drawsavescreen(const ModalScreen& s, const SaveView& v, int cursor, int page) {
  int style = v.saving ? 1 : 2;
  // The cursor is -1 for the left label, -2 for the right one, and 0 upwards for the slots.
  if (cursor == -1) drawcenteredbox(50, 10, 82, 14, style, page);
  if (cursor == -2) drawcenteredbox(270, 10, 82, 14, style, page);
  if (cursor >= 0) drawcenteredbox(160, cursor * 44 + 40, 312, 44, style, page);
  for (int k = 0; k < SAVESCREENSLOTS; k++) drawslot(s, v.slots[k], v.pics, k, k == cursor, page);
  drawtextedged(v.left, centertextx(v.left, 50), 5, cursor == -1 ? blinkcolour(s) : uicolour(UI_MENU), page);
  if (!v.saving)
    drawtextedged(v.right, centertextx(v.right, 270), 5, cursor == -2 ? blinkcolour(s) : uicolour(UI_MENU), page);
}

// "Replace Old Data?" over slot s, the screen drawn beneath: true for "Yes";
// "No" and the menu key answer no.
bool replaceolddata(ModalScreen& s, const SaveView& v, int slot) {
  std::string prompt = globaltext(GT_REPLACEOLD, "Replace Old Data?", 20);
  std::string yes = globaltext(GT_YES, "Yes", 10), no = globaltext(GT_NO, "No", 10);
  int plen = static_cast<int>(prompt.size());
  int wide = static_cast<int>(std::max(yes.size(), no.size()));
  // The question reports itself as the open screen while it runs, and the save screen's entry is
  // put back on the way out.
  OpenScreen outer = world.openscreen;
  // The cursor starts on "No", so pressing Use again straight away does not overwrite the save.
  int choice = 1;  // 0 yes, 1 no
  bool result = false;
  while (true) {
    world.openscreen = OpenScreen{"replace", choice};
    startframe(s);
    updateplaytime();
    if (controlstate(CTRL_CANCEL) > 1) break;
    if (controlstate(CTRL_UP) > 1 || controlstate(CTRL_DOWN) > 1) {
      choice ^= 1;
      menusound(genword(GEN_CURSORSOUND));
    }
    if (controlstate(CTRL_USE) > 1) {
      result = choice == 0;
      break;
    }
    int page = drawpage();
    drawsavescreen(s, v, slot, page);  // the slots stay in sight under the question
    // The default texts make a box 8 * 17 + 8 * 3 + 40 = 200 wide. The prompt is set to end at x
    // 200, and the answers start at 216.
    drawcenteredbox(160, slot * 44 + 14, 8 * plen + 8 * wide + 40, 22, 3, page);
    drawtextedged(prompt, 200 - 8 * plen, slot * 44 + 9, uicolour(UI_MENU), page);
    drawtextedged(yes, 216, slot * 44 + 5, choice == 0 ? blinkcolour(s) : uicolour(UI_MENU), page);
    drawtextedged(no, 216, slot * 44 + 14, choice == 1 ? blinkcolour(s) : uicolour(UI_MENU), page);
    showframe(s);
  }
  world.openscreen = outer;
  // The key that answered is cleared, so the screen beneath does not take it as its own Use or
  // Cancel.
  eng.input.controlstate[CTRL_USE] = 0;
  eng.input.controlstate[CTRL_CANCEL] = 0;
  return result;
}

// Breaks a message into lines of at most `width` characters at blanks.
std::vector<std::string> wraptext(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string wordtext = text.substr(at, end - at);
    at = end + 1;
    // A word longer than a line is cut into full-width pieces, after the line so far is finished.
    // With width 5, "ab cdefghi" gives "ab", "cdefg" and "hi".
    while (wordtext.size() > width) {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      lines.push_back(wordtext.substr(0, width));
      wordtext = wordtext.substr(width);
    }
    // The extra 1 is the blank that would join the word to the line. An empty line never gets
    // pushed here, since the word left over from the cutting fits the width.
    if (line.size() + (line.empty() ? 0 : 1) + wordtext.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += wordtext;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Mode 0 saves, any other mode loads. The result is the chosen slot from 0, -1 for the left label,
// or -2 for "Exit". The cancel key gives -1 when saving and -2 when loading. The function writes
// and reads no game state from the slot itself; the caller acts on the result.
int saveloadscreen(int mode) {
  const bool saving = mode == 0;
  SaveView v;
  v.saving = saving;
  v.left = saving ? globaltext(GT_CANCELSAVE, "CANCEL", 10) : globaltext(GT_NEWGAME, "New Game", 10);
  v.right = globaltext(GT_EXITGAME, "Exit", 10);
  // lastslot counts from 1: a value of 3 puts the cursor on slot 2, and 0 puts it on "CANCEL".
  // Loading starts at the top slot.
  int cursor = saving ? world.loop.lastslot - 1 : 0;
  cursor = std::clamp(cursor, -1, SAVESCREENSLOTS - 1);

  ModalScreen s;
  beginscreen(s, mode != 2);
  if (mode != 2) pagecopy(drawpage(), 3);
  // These boxes never change, so they go onto page 3 once and each frame adds just the cursor,
  // heroes and text over them.
  drawcenteredbox(50, 10, 80, 12, 15, 3);
  if (!saving) drawcenteredbox(270, 10, 80, 12, 15, 3);
  for (int k = 0; k < SAVESCREENSLOTS; k++) drawcenteredbox(160, k * 44 + 40, 310, 42, 15, 3);

  // All slots are read before the loop, so drawing a frame needs no file access.
  bool anyused = false;
  for (int k = 0; k < SAVESCREENSLOTS; k++) {
    viewslot(k, v.slots[k], v.pics);
    anyused = anyused || v.slots[k].used;
  }
  const char* name = saving ? "save" : "load";
  OpenScreen outer = world.openscreen;
  int result = -1;
  // With no save to load the screen is never shown, and the caller gets the same -1 as for "New
  // Game".
  if (!saving && !anyused) {
    result = -1;
  } else {
    pagecopy(3, drawpage());
    while (true) {
      world.openscreen = OpenScreen{name, cursor};
      startframe(s);
      // Time spent on this screen counts as play time when saving; when loading it does not.
      if (saving) updateplaytime();
      if (controlstate(CTRL_CANCEL) > 1) {
        result = saving ? -1 : -2;
        break;
      }
      int before = cursor;
      // Up from either label goes to the last slot, and up from slot 0 goes to the left label.
      if (controlstate(CTRL_UP) > 1) cursor = cursor == -2 ? SAVESCREENSLOTS - 1 : cursor == -1 ? SAVESCREENSLOTS - 1
                                                                                                : cursor - 1;
      // Down from the last slot goes to the left label and from there to slot 0, so up and down
      // never land on -2.
      if (controlstate(CTRL_DOWN) > 1) cursor = cursor == -2 ? 0 : cursor == SAVESCREENSLOTS - 1 ? -1 : cursor + 1;
      // "Exit" is reached by Right alone, from the label row and when loading; saving has no right
      // label to go to.
      if (!saving && cursor < 0) {
        if (controlstate(CTRL_LEFT) > 1) cursor = -1;
        if (controlstate(CTRL_RIGHT) > 1) cursor = -2;
      }
      if (cursor != before) menusound(genword(GEN_CURSORSOUND));
      world.openscreen.cursor = cursor;
      if (controlstate(CTRL_USE) > 1) {
        if (cursor < 0) {
          result = cursor;
          break;
        }
        // Saving to an empty slot goes ahead at once, a used one asks first, and a "No" keeps the
        // screen open. When loading, Use on an empty slot does nothing.
        bool take = saving ? (!v.slots[cursor].used || replaceolddata(s, v, cursor)) : v.slots[cursor].used;
        if (take) {
          result = cursor;
          break;
        }
        world.openscreen = OpenScreen{name, cursor};
      }
      drawsavescreen(s, v, cursor, drawpage());
      presentframe(s);
      // A key that ended the title before it faded in leaves the screen
      // black: the load screen is then the one that fades in.
      if (s.frame == 2 && (mode == 2 || !eng.palette.screenfadedin)) fadeinmaster(eng.palette.master);
      dowait();
    }
  }
  // Loading sets this as well as saving, so the next save screen opens on the slot the game came
  // from. Leaving by a label keeps the old value.
  if (result >= 0) world.loop.lastslot = result + 1;
  if (mode == 2) pageclear(2);
  endscreen(s);
  world.openscreen = outer;
  return result;
}

void savefailednotice() {
  std::vector<std::string> lines = {"The game could not be saved."};
  for (const std::string& l : wraptext(world.save.failure, 36)) lines.push_back(l);
  lines.push_back("Press a key to go on.");
  // Sixteen lines make the box 16 * 10 + 12 = 172 high, from y 14 to 186 around the centre at 100.
  if (lines.size() > 16) lines.resize(16);
  int h = static_cast<int>(lines.size()) * 10 + 12;
  OpenScreen outer = world.openscreen;
  world.openscreen = OpenScreen{"savefailed", 0};
  ModalScreen s;
  beginscreen(s, true);
  pagecopy(drawpage(), 3);
  drawcenteredbox(160, 100, 308, h, 3, 3);
  for (size_t i = 0; i < lines.size(); i++)
    drawtextedged(lines[i], centertextx(lines[i], 160), 100 - h / 2 + 7 + static_cast<int>(i) * 10,
                  uicolour(i == 0 ? UI_TEXT : UI_MENU), 3);
  pagecopy(3, drawpage());
  // The notice is already drawn on page 3, so the loop has nothing to draw and just waits for a
  // key.
  while (true) {
    startframe(s);
    bool go = controlstate(CTRL_USE) > 1 || controlstate(CTRL_CANCEL) > 1;
    // Raw keys are tested besides Use and Cancel, so a key bound to no control also closes the
    // notice.
    for (int k = 1; k < 128 && !go; k++) go = keystate(k) > 1;
    if (go) break;
    showframe(s);
  }
  endscreen(s);
  world.openscreen = outer;
}

// On failure this returns after the player has dismissed the notice, so a caller need not report
// the error again.
bool savegame(int slot) {
  if (writesaveslot(slot)) return true;
  savefailednotice();
  return false;
}

// The result can be dropped because savegame has already shown any failure.
void quicksave() { savegame(QUICKSAVESLOT); }

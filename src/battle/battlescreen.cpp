/*
 * Paints one battle frame onto a page from the shared battle state and moves the fighters' sprites
 * on by one tick. The frame is layered back to front: sprites sorted by depth, harm texts, the
 * hero panel, menus, target pointers and finally text lines. Painting also changes state, since
 * harm texts, the caption, the message line and the HP bars count or step each time they are
 * drawn, so a second draw in one tick would run them too fast. The animation step picks hero poses
 * and wears away the stored pictures of dying enemies, which stay damaged until they are loaded
 * again.
 */
#include "battle/battlescreen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battle/battle.h"
#include "battle/battleanim.h"
#include "battle/rewards.h"
#include "engine/engine.h"
#include "engine/sprites.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/genwords.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/records.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/world.h"

namespace {

BattleState& fight() { return battle.fight; }


int randomupto(int n) { return static_cast<int>(std::floor(plat::randomreal() * n)); }

// The picture a slot draws from, and how many frames it holds.
IntArray* pictureof(int s, int& frames) {
  // Any slot that is neither a fighter nor the weapon falls through to the attack picture. Enemies
  // have a single frame, so drawslot's clamp makes it ignore their frame number.
  BattleState& b = fight();
  if (isheroslot(s)) {
    frames = SPRITESETS[0].frames;
    return &b.picture[s];
  }
  if (isenemyslot(s)) {
    frames = 1;
    return &b.picture[s];
  }
  if (s == WEAPONSLOT) {
    frames = SPRITESETS[5].frames;
    return &b.weaponpicture;
  }
  frames = SPRITESETS[6].frames;
  return &b.attackpicture;
}

void drawslot(int s, int page) {
  BattleState& b = fight();
  const BattleSlot& sl = b.slot[s];
  int frames = 1;
  IntArray* pic = pictureof(s, frames);
  if (!pic || pic->size() < 2) return;
  const int fw = battlepicturewords((*pic)[0], (*pic)[1]);
  const int f = std::clamp(sl.frame, 0, frames - 1);
  // A frame is drawn only when all its words are present; a picture shorter than that is skipped
  // instead of being read past its end.
  if (size_t(f + 1) * fw > pic->size()) return;
  const int paloffset = 16 * std::clamp(sl.pal, 0, static_cast<int>(b.palettes.size() / 8) - 1);
  // Height z lifts the sprite on screen only; the drawing order in drawsprites uses y and h, so a
  // jumping fighter keeps its depth. Frames above 7 share the last cached image.
  spritedrawcached(b.slotimage[s][std::min(f, 7)], *pic, f * fw, b.palettes, paloffset, sl.x, sl.y - sl.z, page, true,
                   sl.d != 0);
}

// Clears one random byte (two pixels) of an enemy's stored picture.
void dissolvebyte(IntArray& pic, int bytes) {
  if (bytes <= 0) return;
  const int k = randomupto(bytes);
  // Two picture bytes share a word after the two header words. Byte 5 lies in word 2 + 2 = 4 and,
  // being odd, clears the low half; an even byte clears the high half.
  const size_t e = 2 + size_t(k / 2);
  if (e >= pic.size()) return;
  pic[e] &= (k % 2 == 0) ? 0x00FF : 0xFF00;
}

void plaintext(const std::string& text, int x, int y, int fg, int bg, int page) {
  settextcolors(fg, bg);
  drawtext(text, x, y, page);
}

// Colour pair of a menu entry: normal or unusable, under the cursor or not.
void entrycolours(bool ok, bool cursor, int& fg, int& bg) {
  const int blink = fight().blink;
  fg = ok ? uicolour(UI_MENU) : uicolour(UI_DISABLED);
  bg = 0;
  if (cursor) {
    fg = ok ? uicolour(UI_SELECTED + blink) : uicolour(UI_PICKED + blink);
    bg = uicolour(UI_CURSORBACK);
  }
}

void drawsprites(int page) {
  BattleState& b = fight();
  int order[BATTLESLOTS];
  for (int s = 0; s < BATTLESLOTS; s++) order[s] = s;
  // Sorting uses the sprite's bottom edge, so whoever stands lower on the screen covers those
  // behind. The strict comparison below keeps equal edges in slot order: edges 100, 90, 100 for
  // slots 0, 1, 2 draw as 1, 0, 2.
  auto key = [&](int s) { return int64_t(b.slot[s].y) + b.slot[s].h; };
  for (int i = 1; i < BATTLESLOTS; i++) {
    int v = order[i];
    int j = i - 1;
    while (j >= 0 && key(order[j]) > key(v)) {
      order[j + 1] = order[j];
      j--;
    }
    order[j + 1] = v;
  }
  for (int i = 0; i < BATTLESLOTS; i++) {
    int s = order[i];
    // A dying fighter is drawn even when its slot is already marked invisible, so the death
    // animation can play out.
    bool dying = isfighterslot(s) && b.f[s].dying > 0;
    if (b.slot[s].vis || dying) drawslot(s, page);
  }
}

void drawharmtexts(int page) {
  BattleState& b = fight();
  for (int s = 0; s < FIGHTERS; s++) {
    HarmText& h = b.f[s].harm;
    if (h.ticks <= 0) continue;
    drawtextedged(h.text, h.x - 4 * static_cast<int>(h.text.size()), h.y, h.col, page);
    h.ticks--;
    h.y -= 2;
    // The colour goes back to 15 when the text runs out, so a special colour does not carry over
    // to the next one.
    if (h.ticks == 0) h.col = 15;
  }
}

void drawheropanel(int page) {
  BattleState& b = fight();
  for (int i = 0; i < HEROFIGHTERS; i++) {
    if (!slotoccupied(game.party, i)) continue;
    const int y = 10 * i + 5;
    const BattleStat& st = b.stat[i];
    const Fighter& f = b.f[i];
    if (!genbit(GEN_OPTIONS, OPT_HIDEREADYBARS)) {
      int colour = uicolour(f.isready ? UI_READY : UI_UNAVAILABLE);
      drawcenteredboxchecker(66, 10 * i + 9, 131, 10, 1, page);
      if (st.cur[STAT_HP] > 0) {
        // A ready value of 1000 fills the bar: 1000 / 7.7 rounds to 130 pixels, and 500 gives 65.
        int w = std::clamp(roundint(f.ready / 7.7), 0, 130);
        if (f.queued > 0 || f.delay > 0 || b.play.attacker == i) {
          w = 130;
          colour = uicolour(UI_UNAVAILABLE);
        }
        boxfill(2, y, w, 9, colour, page);
      }
    }
    if (!genbit(GEN_OPTIONS, OPT_HIDEHPBARS)) {
      BattleHero& bh = b.hero[i];
      const int target = hpbartarget(st.cur[STAT_HP], st.max[STAT_HP]);
      // The bar creeps one pixel per drawn frame towards its target, so going from 40 to 43 takes
      // three frames.
      if (bh.hpbar < target) bh.hpbar++;
      if (bh.hpbar > target) bh.hpbar--;
      int colour = uicolour(UI_HEALTH);
      // HP above the maximum gives a target past 87. The bar then steps to 88, is cut back to 87
      // and blinks, and the same happens on every following frame while the excess lasts.
      if (bh.hpbar > 87) {
        bh.hpbar = 87;
        colour = uicolour(UI_HEALTH + b.blink);
      }
      drawcenteredboxchecker(180, 10 * i + 9, 88, 10, 1, page);
      boxfill(137, y, std::max(bh.hpbar, 0), 9, colour, page);
    }
    const int colour = b.heromenu == i ? uicolour(UI_SELECTED + b.blink) : uicolour(UI_MENU);
    const std::string& name = f.name;
    drawtextedged(name, 128 - 8 * static_cast<int>(name.size()), y, colour, page);
    drawtextedged(std::to_string(st.cur[STAT_HP]) + "/" + std::to_string(st.max[STAT_HP]), 136, y, colour, page);
    auto mark = [](int word) { return std::string(1, static_cast<char>(genword(word) & 0xFF)); };
    // A status counts as active while its stat is below its maximum; the mark is the low byte of a
    // general word, used as a character.
    if (st.cur[STAT_POISON] < st.max[STAT_POISON]) drawtextedged(mark(GEN_POISONCHAR), 209, y, colour, page);
    if (st.cur[STAT_STUN] < st.max[STAT_STUN]) drawtextedged(mark(GEN_STUNCHAR), 217, y, colour, page);
    if (st.cur[STAT_MUTE] < st.max[STAT_MUTE]) drawtextedged(mark(GEN_MUTECHAR), 217, y, colour, page);
  }
}

void drawcaption(int page) {
  CaptionLine& c = fight().caption;
  if (c.ticks <= 0) return;
  // The delay uses up the caption's own ticks: with 10 ticks and a delay of 3 it is visible for 7
  // frames.
  c.ticks--;
  if (c.delay > 0) {
    c.delay--;
    return;
  }
  drawcenteredbox(160, 186, 310, 14, 1, page);
  drawtextedged(c.text, centertextx(c.text, 160), 182, uicolour(UI_TEXT), page);
}

void drawcommandmenu(int page) {
  BattleState& b = fight();
  const int h = b.heromenu;
  if (!isheroslot(h)) return;
  const BattleHero& bh = b.hero[h];
  const int last = std::clamp(bh.menulast, 0, HEROMENUENTRIES - 1);
  // The centre moves 4 pixels per entry while the height grows by 8, which keeps the top edge at
  // 5. With last = 3 the box is centred on 25 and 40 high.
  drawcenteredbox(268, 4 * last + 13, 88, 8 * last + 16, 1, page);
  for (int k = 0; k <= last; k++) {
    int fg, bg;
    entrycolours(!bh.menugrey[k], k == b.menupt, fg, bg);
    plaintext(bh.menulabel[k], 228, 8 * k + 9, fg, bg, page);
  }
  if (b.targetstage == 0 && !genbit(GEN_OPTIONS, OPT_NOMENUPOINTER)) {
    const BattleSlot& sl = b.slot[h];
    drawtextedged(std::string(1, char(24)), roundint(sl.x + sl.w / 2.0 - 4), sl.y - 5 + 2 * b.blink,
                  uicolour(UI_SELECTED + b.blink), page);
  }
}

void drawspellmenu(int page) {
  BattleState& b = fight();
  drawcenteredbox(160, 52, 310, 94, 1, page);
  const int pt = b.spellpt;
  // Cursor values 0 to 23 are spells and 24 is the cancel entry, so the spell arrays may be
  // indexed only below 24.
  if (pt < 24 && !b.spelldesc[pt].empty()) boxfill(5, 74, 311, 1, uiboxedge(1), page);
  boxfill(5, 87, 310, 1, uiboxedge(1), page);
  for (int k = 0; k < 24; k++) {
    int fg, bg;
    entrycolours(b.spellok[k], k == pt, fg, bg);
    // Spells fill three columns row by row: spell 7 is in column 1, row 2, at x 120 and y 24.
    plaintext(b.spellname[k], (k % 3) * 104 + 16, (k / 3) * 8 + 8, fg, bg, page);
  }
  int fg, bg;
  entrycolours(true, pt == 24, fg, bg);
  plaintext(globaltext(GT_CANCELSPELL, "(CANCEL)", 10), 9, 90, fg, bg, page);
  if (pt < 24) {
    plaintext(b.spelldesc[pt], 9, 77, uicolour(UI_DESCRIPTION), 0, page);
    const std::string& cost = b.spellcost[pt];
    plaintext(cost, 308 - 8 * static_cast<int>(cost.size()), 90, uicolour(UI_DESCRIPTION), 0, page);
  }
}

void drawitemmenu(int page) {
  BattleState& b = fight();
  drawcenteredbox(160, 45, 304, 80, 1, page);
  for (int k = b.itemtop; k < b.itemtop + 27 && k < INVENTORYSLOTS; k++) {
    if (k < 0) continue;
    int fg, bg;
    entrycolours(b.itemusable[k], k == b.itempt, fg, bg);
    // The column comes from k but the row from k - itemtop, so itemtop must be a multiple of 3 or
    // the rows break in the wrong place. With itemtop 6, item 10 lands at x 116, y 16.
    plaintext(game.inventory.slots[k].text, (k % 3) * 96 + 20, ((k - b.itemtop) / 3) * 8 + 8, fg, bg, page);
  }
}

void drawtargetpointers(int page) {
  BattleState& b = fight();
  if (b.targetstage <= 0) return;
  for (int s = 0; s < FIGHTERS; s++) {
    if (!b.tcursor.selected[s] && b.tcursor.pt != s) continue;
    const BattleSlot& sl = b.slot[s];
    const int cx = roundint(sl.x + sl.w / 2.0);
    drawtextedged(std::string(1, char(24)), roundint(sl.x + sl.w / 2.0 - 4), sl.y - 6, uicolour(UI_SELECTED + b.blink),
                  page);
    drawtextedged(b.f[s].name, centertextx(b.f[s].name, cx), sl.y - 16, uicolour(UI_SELECTED + b.blink), page);
  }
}

void drawdebugoverlay(int page) {
  BattleState& b = fight();
  for (int s = 0; s < FIGHTERS; s++) {
    const int y = 10 * s + 80;
    const int colour = uicolour(isheroslot(s) ? UI_SELECTED : UI_PICKED);
    boxfill(0, y, std::clamp(roundint(b.f[s].ready / 10.0), 0, 100), 4, colour, page);
    if (isenemyslot(s)) drawtextedged(b.f[s].name, 0, y, colour, page);
    std::string line = "v=" + std::to_string(b.slot[s].vis ? 1 : 0) + " dly=" + std::to_string(b.f[s].delay) +
                       " tm=" + std::to_string(b.tcursor.selectable[s] ? 1 : 0) +
                       " hp=" + std::to_string(b.stat[s].cur[STAT_HP]) + " die=" + std::to_string(b.f[s].dying);
    if (isenemyslot(s)) line += " fm=" + std::to_string(b.formation[FormationRecord::enemy(s - FIRSTENEMY)]);
    drawtextedged(line, 20, y, colour, page);
  }
}

void drawmessageline(int page) {
  MessageLine& m = fight().message;
  if (m.ticks <= 0) return;
  m.ticks--;
  drawcenteredboxchecker(160, 190, 100, 16, 3, page);
  drawtextedged(m.text, 160 - 4 * static_cast<int>(m.text.size()), 185, uicolour(UI_SELECTED + fight().blink), page);
}

void drawtimerline(int page) {
  for (const Timer& t : world.loop.timers) {
    // String numbers are stored plus one, with 0 meaning no text. Only the first timer that passes
    // these checks is shown.
    if (t.speed <= 0 || t.string <= 0 || t.flags == 0) continue;
    if (t.string - 1 >= SCRIPTSTRINGCOUNT) continue;
    const std::string& text = scripts.strings[t.string - 1].text;
    drawtextedged(text, 320 - 10 * static_cast<int>(text.size()), 185, uicolour(UI_TEXT), page);
    return;
  }
}

}  // namespace

// Two header words, then two pixels per byte, rounded up to whole words: 32 by 40 pixels is 640
// bytes, so 320 + 2 = 322 words.
int battlepicturewords(int w, int h) { return 2 + (w * h / 2 + 1) / 2; }

namespace {

// floor(n / d) for d >= 1.
int64_t floordiv(int64_t n, int64_t d) { return n / d - (n % d != 0 && n < 0 ? 1 : 0); }

}  // namespace

// Rounds down: 50 of 120 HP gives 4350 / 120 = 36. The result is deliberately not limited to 87,
// because drawheropanel recognises HP above the maximum by it. A maximum below 1 counts as 1.
int hpbartarget(int hp, int maxhp) {
  const int64_t d = std::max(maxhp, 1);
  return static_cast<int>(std::clamp<int64_t>(floordiv(87 * int64_t(hp), d), INT32_MIN, INT32_MAX));
}

// Rounds to nearest with ties to even: 1 of 16 HP is 5.5 and becomes 6, while 3 of 16 is 16.5 and
// stays 16. Full HP gives 88, which the first panel draw steps down to 87 before its blink test.
int hpbarstart(int hp, int maxhp) {
  const int64_t d = std::max(maxhp, 1), n = 88 * int64_t(hp);
  int64_t q = floordiv(n, d);
  const int64_t twice = 2 * (n - q * d);
  if (twice > d || (twice == d && q % 2 != 0)) q++;
  return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

void loadbattlepicture(IntArray& dest, int type, int picture) {
  const SpriteSetInfo& info = SPRITESETS[type];
  const int fw = battlepicturewords(info.w, info.h);
  // Each frame gets its own size header and blank pixels first, so a negative picture number still
  // leaves a valid, empty picture that drawslot accepts.
  dest.assign(size_t(fw) * info.frames, 0);
  for (int f = 0; f < info.frames; f++) {
    dest[size_t(f) * fw] = info.w;
    dest[size_t(f) * fw + 1] = info.h;
  }
  if (picture < 0) return;
  // The record goes onto page 3, used as a byte store, and the frames are
  // cut from there.
  selectrecordbuffer(nullptr, 0, info.recordsize, 3);
  readbufferrecord(game.paths.gamebase + ".pt" + std::to_string(type), picture, 0);
  for (int f = 0; f < info.frames; f++) grabsprite(dest, f * fw, spriteframeoffset(type, f), 0, info.w, info.h, 3);
}

void animatebattlesprites() {
  BattleState& b = fight();
  movebattlesprites();
  for (int h = 0; h < HEROFIGHTERS; h++) {
    BattleSlot& sl = b.slot[h];
    const BattleStat& st = b.stat[h];
    if (sl.walk) sl.frame ^= b.blink;
    // The attacker is left out so that the weak pose does not replace its attack frames.
    if (b.play.attacker != h && lowhp(st) && b.postbattle == 0) sl.frame = 6;
    if (b.postbattle > 0 && st.cur[STAT_HP] > 0 && b.blink == 0) sl.frame = sl.frame == 0 ? 2 : 0;
  }
  for (int s = 0; s < FIGHTERS; s++) {
    Fighter& f = b.f[s];
    if (f.dying <= 0) continue;
    BattleSlot& sl = b.slot[s];
    if (isheroslot(s)) {
      // Set after the poses above, so it overrides them. The hero's dying count is not lowered
      // here, which keeps the fallen hero on screen.
      sl.frame = 7;
      continue;
    }
    if (f.fleedeath) {
      sl.x -= 10;
      sl.d = 1;
    } else {
      // A 32 by 40 enemy loses up to 17 of its 640 bytes per tick. Picks can repeat, so leftover
      // pixels vanish only when the count ends and the slot is hidden.
      const int times = roundint(sl.w * 0.5) + 1;
      for (int k = 0; k < times; k++) dissolvebyte(b.picture[s], sl.w * sl.h / 2);
    }
    f.dying--;
    if (f.dying == 0) sl.vis = false;
  }
}

void drawbattleframe(int page) {
  BattleState& b = fight();
  drawsprites(page);
  drawharmtexts(page);
  drawheropanel(page);
  drawcaption(page);
  if (b.heromenu >= 0) drawcommandmenu(page);
  // The spell and item boxes are drawn after the command menu, so they lie over it.
  if (b.heromenu >= 0 && b.menumode == 1) drawspellmenu(page);
  if (b.heromenu >= 0 && b.menumode == 2) drawitemmenu(page);
  drawtargetpointers(page);
  drawrewardmessages(page);
  if (b.debugoverlay) drawdebugoverlay(page);
  drawmessageline(page);
  drawtimerline(page);
}

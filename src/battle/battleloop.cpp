// The battle loop. Every random draw comes from the platform's seeded
// generator and every clock read is the player's clock, so a game, a seed
// and an input script give the same battle every time.
#include "battle/battleloop.h"

#include <algorithm>
#include <cmath>

#include "audio/music.h"
#include "battle/attacks.h"
#include "battle/battle.h"
#include "battle/battleanim.h"
#include "battle/battlescreen.h"
#include "battle/rewards.h"
#include "battle/targeting.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/screenkit.h"
#include "engine/sprites.h"
#include "engine/text.h"
#include "engine/video.h"
#include "game/chance.h"
#include "game/game.h"
#include "game/globaltexts.h"
#include "game/inventory.h"
#include "game/records.h"
#include "platform/platform.h"
#include "script/script.h"
#include "world/timers.h"
#include "world/world.h"

namespace {

using A = AttackRecord;
using E = EnemyRecord;
using F = FormationRecord;

constexpr int HEROW = 32, HEROH = 40;
constexpr int HERO_WEAKFRAME = 6;
constexpr int HERO_DEADFRAME = 7;

BattleState& fight() { return battle.fight; }

// Rounds down, so a draw of 0.5 with n 500 gives 250. For draws from 0 up to but not including 1
// the result runs from 0 to n - 1.
int randomupto(int n) { return static_cast<int>(std::floor(plat::randomreal() * n)); }

bool fighterhasbit(int s, int b) { return fighterbit(fight().f[s].bits, b); }

// Returns a reference, so callers can write through it: anchorcheck kills an enemy with hp(s) = 0.
int32_t& hp(int s) { return fight().stat[s].cur[STAT_HP]; }

// A register is at work while its current value lies below its maximum, and the gap is its
// strength. startbattle sets both to REGISTERFULL, so a slot begins with nothing active, and
// restoring current to maximum ends an effect.
bool registeractive(int s, int reg) { return fight().stat[s].cur[reg] < fight().stat[s].max[reg]; }

// Asks for a state above 1, which is stricter than the "> 0" that runcheck uses to see whether the
// run control is held.
bool keypressed(int code) { return keystate(code) > 1; }

void loadbattlepalette(int slot, int palette, int type, int picture) {
  loadpalette16(fight().palettes, slot, palette, type, std::max(picture, 0));
}

// The six battle menu labels of hero slot p, padded to 10 characters.
void buildheromenu(int p, const IntArray& herorec) {
  BattleHero& bh = fight().hero[p];
  IntArray atk(size_t(attackbuffersize()), 0);
  // menulast becomes the cursor's last row in commandmode. The first items entry decides it;
  // without one it is the last nonzero entry. So attack, spells, items, 0, 0, 0 gives 2, and
  // attack, spells, 0, 0, 0, 0 gives 1.
  bh.menulast = 0;
  int lastused = 0;
  bool haveitems = false;
  for (int k = 0; k < HEROMENUENTRIES; k++) {
    int v = game.party.battlemenu[p][k];
    bh.menu[k] = v;
    std::string label;
    if (v > 0) {
      // One buffer serves all entries, so it is cleared to keep words of the preceding attack out
      // of this one.
      std::fill(atk.begin(), atk.end(), 0);
      loadattack(atk, v - 1);
      label = attackname(atk);
    } else if (menuspelllist(v) >= 0) {
      label = readcharstring(herorec, HeroRecord::listname(menuspelllist(v)), HeroRecord::LISTNAMEMAX, 0);
    } else if (v == MENU_ITEMS) {
      label = globaltext(GT_ITEM, "Item", 10);
      if (!haveitems) bh.menulast = k;
      haveitems = true;
    }
    if (v != 0) lastused = k;
    // Shorter labels are filled with spaces; a longer one keeps its full length.
    if (label.size() < 10) label.resize(10, ' ');
    bh.menulabel[k] = label;
  }
  if (!haveitems) bh.menulast = lastused;
}

// Party slot p's hero into battle slot p.
void loadheroslot(int p, PartyStats& partystats) {
  BattleState& b = fight();
  BattleSlot& sl = b.slot[p];
  IntArray herorec(HeroRecord::WORDS, 0);
  // The party stores hero numbers plus one. The caller must have checked slotoccupied, since an
  // empty slot has no record to load.
  loadhero(herorec, game.party.hero[p] - 1);
  b.hero[p].herorecord = game.party.hero[p] - 1;
  sl.homex = sl.x = 240 + 8 * p;
  sl.homey = sl.y = 82 + 20 * p;
  sl.w = HEROW;
  sl.h = HEROH;
  // Heroes take palette slots from 40 and loadenemyslot takes them from 44, so a fifth hero would
  // share slot 44 with the first enemy.
  sl.pal = 40 + p;
  sl.vis = true;
  const auto& cur = partystats.stat[p][ROW_CURRENT];
  const auto& max = partystats.stat[p][ROW_MAXIMUM];
  loadbattlepicture(b.picture[p], 0, cur[STAT_PICTURE]);
  loadbattlepalette(sl.pal, cur[STAT_PALETTE], 0, cur[STAT_PICTURE]);
  for (int k = 0; k < STATCOUNT; k++) {
    b.stat[p].cur[k] = cur[k];
    b.stat[p].max[k] = max[k];
  }
  Fighter& f = b.f[p];
  // The fighter's bits start from the party's own and the worn equipment is then ORed in, so an
  // item can add a bit but not take one away.
  for (int w = 0; w < BATTLEBITWORDS; w++) f.bits[w] = game.party.partybits[p][w];
  IntArray item(ItemRecord::WORDS, 0);
  for (int e = 0; e < EQUIPSLOTS; e++) {
    int it = game.party.equipment[p][e];
    if (it <= 0) continue;
    std::fill(item.begin(), item.end(), 0);
    loaditem(item, it - 1);
    for (int w = 0; w < BATTLEBITWORDS; w++) f.bits[w] |= item[ItemRecord::BITS + w];
    // Just the first equipment slot supplies the handle points, one x and y pair for each of two
    // frames. The hero's matching hand points are read further down.
    if (e == 0) {
      for (int fr = 0; fr < 2; fr++) {
        b.hero[p].handle[fr][0] = item[ItemRecord::handlex(fr)];
        b.hero[p].handle[fr][1] = item[ItemRecord::handley(fr)];
      }
    }
  }
  for (int fr = 0; fr < 2; fr++) {
    b.hero[p].hand[fr][0] = herorec[HeroRecord::handx(fr)];
    b.hero[p].hand[fr][1] = herorec[HeroRecord::handy(fr)];
  }
  f.name = game.party.names[p];
  buildheromenu(p, herorec);
}

// An entry stays nonzero from loading until deathprocess has dealt with the death, so an enemy at
// 0 HP still counts as held up to that moment. That is what keeps its rewards from being collected
// twice.
bool enemyentryheld(int s) { return fight().formation[F::enemy(s - FIRSTENEMY)] != 0; }

// Whether the attack being played may aim at dead slots.
bool playedattackmaytargetdead() {
  const BattleState& b = fight();
  // The attacker is tested first because b.atk describes the attack in play and says nothing
  // useful when no attack is being played.
  if (b.play.attacker < 0) return false;
  int cls = attackword(b.atk, A::TARGETCLASS);
  return cls == 4 || cls == 10;
}

// Removes slot s from every target list (lists stay packed) and gives new
// targets to a slot whose queued attack lost its last one.
void dropfromtargets(int s) {
  BattleState& b = fight();
  for (int a = 0; a < FIGHTERS; a++) {
    Fighter& f = b.f[a];
    bool had = false;
    // Packs the list in place: w trails i and moves on for kept targets. Removing 5 from 3, 5, 7,
    // -1 leaves 3, 7, -1. The first negative entry ends a list, so gaps must not be left.
    int w = 0;
    for (int i = 0; i < TARGETLIST; i++) {
      int t = f.targets[i];
      if (t < 0) break;
      if (t == s) {
        had = true;
        continue;
      }
      f.targets[w++] = t;
    }
    for (int i = w; i < TARGETLIST; i++) f.targets[i] = -1;
    if (!had) continue;
    // The attack in play keeps its own target count, which has to shrink along with the list. It
    // gets no replacement targets; the branch below is for attacks still waiting in the queue.
    if (a == b.play.attacker) b.play.ntargets = std::max(b.play.ntargets - 1, 0);
    if (a != b.play.attacker && w == 0 && f.queued > 0) {
      IntArray atk(size_t(attackbuffersize()), 0);
      loadattack(atk, f.queued - 1);
      choosetargets(a, atk);
    }
  }
  // The player may be pointing at the slot that is going away. The cursor then moves to the next
  // selectable slot after s, wrapping round; with none left, targetstage 0 hands input back to the
  // menu.
  if (b.targetstage > 0 && b.tcursor.pt == s) {
    b.tcursor.selectable[s] = false;
    b.tcursor.selected[s] = false;
    int next = -1;
    // k runs up to FIGHTERS, so the search ends on s itself, which has just been made unselectable
    // and cannot be picked again.
    for (int k = 1; k <= FIGHTERS; k++) {
      int c = (s + k) % FIGHTERS;
      if (b.tcursor.selectable[c]) {
        next = c;
        break;
      }
    }
    if (next >= 0)
      b.tcursor.pt = next;
    else
      b.targetstage = 0;
  }
}

// Turns the living heroes to direction d and starts or stops their walk. Stopping also puts them
// back on frame 0; runcheck uses this when the run control is let go.
void heroesface(int d, bool running) {
  BattleState& b = fight();
  for (int h = 0; h < HEROFIGHTERS; h++) {
    if (!fighteralive(fight(), h)) continue;
    b.slot[h].d = d;
    b.slot[h].walk = running;
    if (!running) b.slot[h].frame = 0;
  }
}

// Moves the living heroes off while an escape is under way and counts its ticks. runcheck sets the
// count to 1, this raises it to 2 on the same tick, and the tenth tick brings 11, which battletick
// takes as escaped.
void escapestep() {
  BattleState& b = fight();
  if (b.escapecount <= 0) return;
  for (int h = 0; h < HEROFIGHTERS; h++) {
    if (!fighteralive(fight(), h)) continue;
    BattleSlot& sl = b.slot[h];
    sl.xmov = 10;
    sl.xspeed = 6;
    sl.d = 1;
    sl.walk = true;
  }
  b.escapecount++;
}

// Steps page 2 through the backdrop's pictures. The tick counter runs from 0 to BACKDROPTICKS
// inclusive, so a value of 4 shows each picture for 5 ticks. BACKDROPFRAMES counts the extra
// pictures: 3 means four pictures, 0 to 3.
void animatedbackdrop() {
  BattleState& b = fight();
  if (genword(GEN_VERSION) <= 5 || b.formation[F::BACKDROPFRAMES] <= 0) return;
  b.backdroptick++;
  if (b.backdroptick > b.formation[F::BACKDROPTICKS]) b.backdroptick = 0;
  if (b.backdroptick != 0) return;
  b.backdropframe = (b.backdropframe + 1) % (b.formation[F::BACKDROPFRAMES] + 1);
  pageload(game.paths.gamebase + ".mxs", b.formation[F::BACKDROP] + b.backdropframe, 2);
}

// Draws straight onto the page on display, since the tick's own frame is drawn later, and blocks
// until a key comes. No meter moves meanwhile.
void pausescreen() {
  int shown = shownpage();
  boxfillchecker(0, 0, PAGEW, PAGEH, uiboxfill(1), shown);
  std::string text = globaltext(GT_PAUSE, "PAUSE", 20);
  drawtextedged(text, centertextx(text, 160), 95, uicolour(UI_TEXT), shown);
  pageshow(shown);
  waitanykey();
  pollkeys();
}

// Starts at most one queued attack per tick, looking at one slot and moving on round robin.
// Returning early while an attack plays also skips meterstep, so the meters stand still during
// animations and after the battle is decided.
void turnorder() {
  BattleState& b = fight();
  if (b.play.attacker >= 0 || b.postbattle != 0) return;
  meterstep();
  int s = b.turnscan;
  b.turnscan = (b.turnscan + 1) % FIGHTERS;
  Fighter& f = b.f[s];
  if (f.queued > 0 && f.delay == 0) {
    // Starting from a fresh PlayedAttack leaves it unbuilt. battletick builds before it calls
    // this, so the animation is built on the following tick.
    b.play = PlayedAttack{};
    b.play.attacker = s;
    b.play.attack = f.queued - 1;
    // itemslot is -1 unless itemmenu recorded an inventory slot for this choice.
    b.play.fromitem = isheroslot(s) && b.hero[s].itemslot >= 0;
    f.queued = 0;
  }
}

// Looks at one hero per tick and opens the menu of one who is ready. The scan position moves on
// even while a menu is open, so the same hero is not favoured each time.
void heroscan() {
  BattleState& b = fight();
  int h = b.heroscan;
  b.heroscan = (b.heroscan + 1) % HEROFIGHTERS;
  if (b.heromenu >= 0) return;
  if (b.f[h].isready && fighteralive(fight(), h) && b.outcome == 0) {
    b.heromenu = h;
    b.menumode = 0;
    b.menupt = 0;
    b.targetstage = 0;
    // Forgets the item and the MP level of an earlier choice, so that they are not applied to the
    // attack chosen now.
    b.hero[h].itemslot = -1;
    b.hero[h].levelmplevel = 0;
  }
}

// The enemies' counterpart of heroscan: one slot per tick, wrapping to FIRSTENEMY rather than 0.
// The slot it picks is handed to enemychoose later in the same tick.
void enemyscan() {
  BattleState& b = fight();
  int e = b.enemyscan;
  b.enemyscan = b.enemyscan + 1 >= FIGHTERS ? FIRSTENEMY : b.enemyscan + 1;
  if (b.enemychoosing >= 0) return;
  if (b.f[e].isready && fighteralive(fight(), e) && b.outcome == 0) b.enemychoosing = e;
}

// ---- Spell and item menus ------------------------------------------------------

int herospell(int h, int list, int k) {
  // Entries hold the attack number plus one, and 0 means empty. Indices out of range give 0 too,
  // so callers need one test for both.
  if (list < 0 || list >= SPELLLISTS || k < 0 || k >= SPELLENTRIES) return 0;
  return game.party.spells[h][list][k];
}

int listkind(int h, int list) {
  IntArray herorec(HeroRecord::WORDS, 0);
  loadhero(herorec, game.party.hero[h] - 1);
  return herorec[HeroRecord::listkind(list)];
}

// Fills the names, descriptions, costs and usability of the list once, when the menu opens. Three
// entries make a row, and for kind 1 a row is a level: entry 7 is in row 2, so it shows Level 3
// and the MP in levelmp[h][2].
void openspellmenu(int h, int list, int kind) {
  BattleState& b = fight();
  b.menumode = 1;
  b.spelllist = list;
  b.spellkind = kind;
  b.spellpt = 0;
  IntArray atk(size_t(attackbuffersize()), 0);
  for (int k = 0; k < SPELLENTRIES; k++) {
    b.spellname[k].clear();
    b.spelldesc[k].clear();
    b.spellcost[k].clear();
    b.spellok[k] = false;
    int a = herospell(h, list, k);
    if (a <= 0) continue;
    std::fill(atk.begin(), atk.end(), 0);
    loadattack(atk, a - 1);
    b.spellname[k] = attackname(atk);
    b.spelldesc[k] = readwordstring(atk, A::DESCRIPTION, A::DESCRIPTIONMAX);
    if (kind == 1) {
      b.spellcost[k] = "Level" + spacednumber(k / 3 + 1) + ":  " + spacednumber(game.party.levelmp[h][k / 3]);
    } else {
      b.spellcost[k] = spacednumber(mpcost(atk[A::MPCOST], b.stat[h].cur[STAT_FOCUS])) + " " +
                       globaltext(GT_MP, "MP", 10) + " " + std::to_string(b.stat[h].cur[STAT_MP]) + "/" +
                       std::to_string(b.stat[h].max[STAT_MP]);
    }
    b.spellok[k] = canuseattack(a - 1, h, kind, k / 3);
  }
}

// Picks a filled entry by starting at a random place and moving on to the next filled one several
// times, wrapping at the end. An empty list queues nothing.
void randomspell(int h, int list) {
  int last = -1;
  for (int k = 0; k < SPELLENTRIES; k++)
    if (herospell(h, list, k) > 0) last = k;
  if (last < 0) return;
  int r = randomupto(SPELLENTRIES);
  // Between 2 and last + 1 moves when last is above 0, and 2 when it is 0. With last 5, a draw of
  // 0.5 gives floor(3.5) + 1 = 4.
  int times = static_cast<int>(std::floor(plat::randomreal() * last + 1)) + 1;
  for (int t = 0; t < times; t++) {
    for (int step = 0; step < 1000; step++) {
      r = (r + 1) % SPELLENTRIES;
      if (herospell(h, list, r) > 0) break;
    }
  }
  if (herospell(h, list, r) > 0) queueheroattack(h, herospell(h, list, r) - 1);
}

// Entries 0 to 23 form eight rows of three, and 24 is the exit below them. Up from the top row
// goes to 24, up from 24 goes to 21, down from 22 is held at 24, and down from 24 returns to 0.
void spellmenu(int h) {
  BattleState& b = fight();
  int before = b.spellpt;
  if (controlstate(CTRL_UP) > 1) b.spellpt = b.spellpt < 3 ? 24 : b.spellpt - 3;
  if (controlstate(CTRL_DOWN) > 1) b.spellpt = b.spellpt == 24 ? 0 : std::min(b.spellpt + 3, 24);
  if (controlstate(CTRL_LEFT) > 1) b.spellpt = std::max(b.spellpt - 1, 0);
  if (controlstate(CTRL_RIGHT) > 1) b.spellpt = std::min(b.spellpt + 1, 24);
  if (b.spellpt != before) menusound(genword(GEN_CURSORSOUND));
  if (controlstate(CTRL_CANCEL) > 1 || (controlstate(CTRL_USE) > 1 && b.spellpt == 24)) {
    b.menumode = 0;
    eng.input.controlstate[CTRL_USE] = eng.input.controlstate[CTRL_CANCEL] = 0;
    menusound(genword(GEN_CANCELSOUND));
    return;
  }
  if (controlstate(CTRL_USE) > 1) {
    int a = herospell(h, b.spelllist, b.spellpt);
    // Usability is asked again here rather than read from spellok, which was worked out when the
    // menu opened.
    if (a > 0 && canuseattack(a - 1, h, b.spellkind, b.spellpt / 3)) {
      // Stored as a level counted from 1, so entry 7 gives 3; heroscan's 0 stands for no level
      // chosen.
      if (b.spellkind == 1) b.hero[h].levelmplevel = b.spellpt / 3 + 1;
      menusound(genword(GEN_ACCEPTSOUND));
      queueheroattack(h, a - 1);
    }
  }
}

// The window shows 27 items, nine rows of three. The page keys move cursor and window together,
// and the rest is put right afterwards.
void itemmenu(int h) {
  BattleState& b = fight();
  int before = b.itempt;
  if (controlstate(CTRL_UP) > 1) b.itempt -= 3;
  if (controlstate(CTRL_DOWN) > 1) b.itempt += 3;
  if (controlstate(CTRL_LEFT) > 1) b.itempt -= 1;
  if (controlstate(CTRL_RIGHT) > 1) b.itempt += 1;
  if (keypressed(SC_PAGEUP)) {
    b.itempt -= 27;
    b.itemtop -= 27;
  }
  if (keypressed(SC_PAGEDOWN)) {
    b.itempt += 27;
    b.itemtop += 27;
  }
  // The cursor is brought into range first, then the window follows it in whole rows: cursor 28
  // with top 0 moves the top to 3. The clamp on itemtop comes last because a page key can push it
  // past either end.
  b.itempt = std::clamp(b.itempt, 0, INVENTORYSLOTS - 1);
  while (b.itempt < b.itemtop) b.itemtop -= 3;
  while (b.itempt >= b.itemtop + 27) b.itemtop += 3;
  b.itemtop = std::clamp(b.itemtop, 0, INVENTORYSLOTS - 27);
  if (b.itempt != before) menusound(genword(GEN_CURSORSOUND));
  if (controlstate(CTRL_CANCEL) > 1) {
    b.menumode = 0;
    eng.input.controlstate[CTRL_CANCEL] = 0;
    menusound(genword(GEN_CANCELSOUND));
    return;
  }
  if (controlstate(CTRL_USE) > 1 && b.itemusable[b.itempt]) {
    IntArray item(ItemRecord::WORDS, 0);
    loaditem(item, game.inventory.slots[b.itempt].item);
    int a = item[ItemRecord::BATTLEATTACK];
    if (a <= 0) return;
    // The inventory slot is remembered only for USEKIND 1; turnorder later turns it into
    // play.fromitem.
    b.hero[h].itemslot = item[ItemRecord::USEKIND] == 1 ? b.itempt : -1;
    menusound(genword(GEN_ACCEPTSOUND));
    queueheroattack(h, a - 1);
  }
}

void commandmode(int h) {
  BattleState& b = fight();
  BattleHero& bh = b.hero[h];
  MenuCursor c{b.menupt, 0, 0, bh.menulast, 0, true};
  movecursor(c, genword(GEN_CURSORSOUND));
  b.menupt = c.pt;
  // Cancel passes over this hero without using up the turn. The hero stays ready, and the scan
  // starts with the next one, so this menu returns when the scan comes round again.
  if (controlstate(CTRL_CANCEL) > 1) {
    closeheromenu(h);
    b.heroscan = (h + 1) % HEROFIGHTERS;
    eng.input.controlstate[CTRL_CANCEL] = 0;
    return;
  }
  if (controlstate(CTRL_USE) <= 1) return;
  int v = bh.menu[b.menupt];
  if (v > 0) {
    if (!bh.menugrey[b.menupt]) {
      menusound(genword(GEN_ACCEPTSOUND));
      queueheroattack(h, v - 1);
    }
  } else if (menuspelllist(v) >= 0) {
    int list = menuspelllist(v);
    // Kinds 0 and 1 open the spell menu, kind 2 casts from the list at random, and other kinds do
    // nothing beyond the sound.
    int kind = listkind(h, list);
    menusound(genword(GEN_ACCEPTSOUND));
    if (kind == 0 || kind == 1) {
      openspellmenu(h, list, kind);
      eng.input.controlstate[CTRL_USE] = 0;
    } else if (kind == 2) {
      randomspell(h, list);
    }
  } else if (v == MENU_ITEMS) {
    menusound(genword(GEN_ACCEPTSOUND));
    b.menumode = 2;
    b.itempt = 0;
    b.itemtop = 0;
    eng.input.controlstate[CTRL_USE] = 0;
  }
}

// The end-of-battle handling of a tick: true when the battle returns.
bool endofbattle() {
  // Runs after the tick's frame is drawn. A lost battle ends at once; a won one waits for the
  // rewards and ends when postbattle reaches -2.
  BattleState& b = fight();
  if (b.outcome == 2) {
    b.died = 1;
    b.result = 0;
    return true;
  }
  if (b.outcome == 1 && b.postbattle == 0) {
    // Rewards are held back until no enemy is still fading out.
    bool dying = false;
    for (int s = FIRSTENEMY; s < FIGHTERS; s++) dying = dying || b.f[s].dying > 0;
    if (!dying) awardrewards();
  }
  if (b.postbattle == -2) {
    b.result = 1;
    return true;
  }
  return false;
}

}  // namespace





void loadenemyslot(int e) {
  BattleState& b = fight();
  if (e < 0 || e >= ENEMYFIGHTERS) return;
  const int s = FIRSTENEMY + e;
  BattleEnemy& en = b.enemy[e];
  BattleSlot& sl = b.slot[s];
  Fighter& f = b.f[s];
  // Cleared before the entry is tested, so an empty entry leaves a blank record and the rest of
  // the slot as it was.
  std::fill(en.rec.begin(), en.rec.end(), 0);
  int ref = b.formation[F::enemy(e)];
  if (ref <= 0) return;
  loadenemy(en.rec, ref - 1, 1);
  sl.homex = sl.x = b.formation[F::x(e)];
  sl.homey = sl.y = b.formation[F::y(e)];
  sl.z = 0;
  sl.xmov = sl.ymov = sl.zmov = 0;
  sl.d = 0;
  sl.frame = 0;
  sl.pal = 44 + e;
  sl.vis = true;
  // The clamp keeps type within 1 to 3 for SPRITESETS; heroes load their pictures with type 0.
  en.sizeclass = std::clamp(en.rec[E::SIZE], 0, 2);
  const int type = 1 + en.sizeclass;
  sl.w = SPRITESETS[type].w;
  sl.h = SPRITESETS[type].h;
  loadbattlepicture(b.picture[s], type, en.rec[E::PICTURE]);
  loadbattlepalette(sl.pal, en.rec[E::PALETTE], type, en.rec[E::PICTURE]);
  for (int k = 0; k < STATCOUNT; k++) b.stat[s].cur[k] = b.stat[s].max[k] = en.rec[E::stat(k)];
  for (int w = 0; w < BATTLEBITWORDS; w++) f.bits[w] = en.rec[E::BITS + w];
  sl.nothero = fighterbit(f.bits, E::BIT_NOTHEROTARGET);
  sl.notenemy = fighterbit(f.bits, E::BIT_NOTENEMYTARGET);
  f.name = enemyname(en.rec);
  // A newcomer in the entry of an enemy still fading out must not inherit
  // its death, or it would vanish while alive and the battle never end.
  f.dying = 0;
  f.fleedeath = false;
}

// Puts each new enemy in the lowest empty formation entry, at the position that entry holds. When
// all entries are taken the remaining ones are dropped without notice.
void spawnenemy(int enemyplus1, int count) {
  BattleState& b = fight();
  if (enemyplus1 <= 0) return;
  for (int c = 0; c < count; c++) {
    int e = -1;
    for (int k = 0; k < ENEMYFIGHTERS; k++) {
      if (b.formation[F::enemy(k)] == 0) {
        e = k;
        break;
      }
    }
    if (e < 0) return;
    b.formation[F::enemy(e)] = enemyplus1;
    loadenemyslot(e);
  }
}


// While one living enemy has the anchor bit nothing happens. Without one, the enemies that depend
// on it are put to 0 HP, even at the start of a battle that had no anchor. Callers follow with
// endcheck, which carries out these deaths.
void anchorcheck() {
  for (int s = FIRSTENEMY; s < FIGHTERS; s++)
    if (fighteralive(fight(), s) && fighterhasbit(s, E::BIT_ANCHOR)) return;
  for (int s = FIRSTENEMY; s < FIGHTERS; s++) {
    if (fighteralive(fight(), s) && fighterhasbit(s, E::BIT_DIESWITHANCHOR)) {
      hp(s) = 0;
      deathstart(s);
    }
  }
}

// Clears what a fighter at 0 HP leaves behind. endcheck calls it for each slot every time, so it
// must bear repeating: a processed enemy is stopped by its emptied entry, and for a hero the same
// resets are made again.
void deathprocess(int s) {
  BattleState& b = fight();
  if (!isfighterslot(s) || hp(s) != 0) return;
  if (isenemyslot(s) && !enemyentryheld(s)) return;
  BattleSlot& sl = b.slot[s];
  Fighter& f = b.f[s];
  sl.vis = false;
  f.isready = false;
  f.queued = 0;
  sl.d = 0;
  // Current equals maximum means inactive, so this ends poison, regeneration, stun and the other
  // registers.
  for (int r = STAT_POISON; r < BATTLESTATS; r++) b.stat[s].cur[r] = b.stat[s].max[r];
  closeheromenu(s);
  if (b.enemychoosing == s) b.enemychoosing = -1;
  if (isenemyslot(s)) {
    const int e = s - FIRSTENEMY;
    IntArray& rec = b.enemy[e].rec;
    const int count = rec[E::SPAWNCOUNT];
    if (rec[E::SPAWNONNONELEMENTALKILL] != 0 && b.play.noelement) {
      f.dying = 1;
      int spawn = rec[E::SPAWNONNONELEMENTALKILL];
      // The spawn word is copied and zeroed before spawning, so it cannot fire a second time from
      // this record.
      rec[E::SPAWNONNONELEMENTALKILL] = 0;
      spawnenemy(spawn, count);
    }
    if (rec[E::SPAWNONDEATH] != 0) {
      f.dying = 1;
      int spawn = rec[E::SPAWNONDEATH];
      rec[E::SPAWNONDEATH] = 0;
      spawnenemy(spawn, count);
    }
    collectrewards(b.rewards, rec);
    // The entry is freed after the spawns, so an enemy's successors go to other entries and not
    // into its own.
    b.formation[F::enemy(e)] = 0;
  }
  // An attack that may aim at the dead, such as one of class 4, must keep its fallen targets, so
  // the lists are left alone while it plays.
  if (!playedattackmaytargetdead()) dropfromtargets(s);
}

void endcheck() {
  BattleState& b = fight();
  // Every enemy's death is processed before any is counted: an enemy that
  // splits on death may fill an entry the count has already passed.
  for (int s = FIRSTENEMY; s < FIGHTERS; s++) deathprocess(s);
  // An enemy that cannot be targeted by its foes counts as beaten even while alive; otherwise a
  // battle with just such enemies left could not be won.
  int beaten = 0;
  for (int s = FIRSTENEMY; s < FIGHTERS; s++)
    if (hp(s) == 0 || (fighteralive(fight(), s) && fighterhasbit(s, E::BIT_NOTENEMYTARGET))) beaten++;
  if (beaten == ENEMYFIGHTERS) b.outcome = 1;
  // The heroes are counted second, so if both sides fall together outcome 2 replaces 1 and the
  // battle is lost.
  beaten = 0;
  for (int s = 0; s < HEROFIGHTERS; s++) {
    deathprocess(s);
    if (hp(s) == 0) beaten++;
  }
  if (beaten == HEROFIGHTERS) b.outcome = 2;
}

void closeheromenu(int s) {
  BattleState& b = fight();
  // Does nothing unless s owns the open menu. The s < 0 test matters because heromenu is -1 when
  // no menu is open.
  if (b.heromenu != s || s < 0) return;
  b.heromenu = -1;
  b.menumode = 0;
  b.targetstage = 0;
}


// Stores the attack plus one, 0 meaning nothing queued, and passes control from the menu to
// targeting. The queue is filled before targets are chosen, so the delay of at least 1 is what
// holds turnorder back.
void queueheroattack(int h, int attack) {
  BattleState& b = fight();
  IntArray atk(size_t(attackbuffersize()), 0);
  loadattack(atk, attack);
  b.f[h].queued = attack + 1;
  b.f[h].delay = std::max(atk[A::DELAY], 1);
  b.menumode = 0;
  b.targetstage = 1;
  // herotargeting runs right after the menu in the same tick, and would otherwise see the press
  // that chose the attack.
  for (int k = 0; k < CONTROLCOUNT; k++) eng.input.controlstate[k] = 0;
}

// Advances delays, poison, regeneration and ready meters by one step for all slots. turnorder
// calls it, so it runs only while no attack is being played.
void meterstep() {
  BattleState& b = fight();
  if (b.escapecount == 1) return;
  bool enemyalive = false;
  for (int s = FIRSTENEMY; s < FIGHTERS; s++) enemyalive = enemyalive || fighteralive(fight(), s);
  if (enemyalive && ((genbit(GEN_OPTIONS, OPT_PAUSEONMENUS) && b.heromenu >= 0) ||
                     (genbit(GEN_OPTIONS, OPT_PAUSEONSPELLMENU) && b.heromenu >= 0 && b.menumode > 0)))
    return;
  for (int s = 0; s < FIGHTERS; s++) {
    Fighter& f = b.f[s];
    BattleStat& st = b.stat[s];
    // The delay of the hero whose menu is open does not count down, so an attack queued but still
    // being aimed cannot start.
    if (s != b.heromenu) f.delay = std::max(f.delay - 1, 0);
    for (int k = 0; k < 2; k++) {
      const int reg = k == 0 ? STAT_POISON : STAT_REGEN;
      if (!registeractive(s, reg)) continue;
      // Speed sets the pace, with 7 as the least. At speed 50 the total reaches 1500 on the 30th
      // step and the effect strikes.
      f.accum[k] += std::max(st.cur[STAT_SPEED], 7);
      if (f.accum[k] <= 1499) continue;
      f.accum[k] = 0;
      int64_t amount = int64_t(st.max[reg]) - st.cur[reg];
      // Poison gives a positive amount, which is damage, and regeneration a negative one, which
      // heals. The damage cap below touches positive amounts only.
      if (k == 1) amount = -amount;
      int32_t c = varyvalue(static_cast<int32_t>(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX)), 20);
      if (c > 0 && genword(GEN_DAMAGECAP) > 0) c = std::min(c, genword(GEN_DAMAGECAP));
      setharmtext(b, s, harmnumber(c, c < 0), -1);
      // Worked out in 64 bits and then held between 0 and maximum HP: 30 HP of 50 with c = -40
      // gives 70, stored as 50.
      int64_t after = int64_t(st.cur[STAT_HP]) - c;
      st.cur[STAT_HP] = static_cast<int32_t>(std::clamp<int64_t>(after, 0, std::max(st.max[STAT_HP], 0)));
      deathstart(s);
      // Order matters: the anchor's death may bring down others, and endcheck then processes them
      // all.
      anchorcheck();
      endcheck();
    }
    if (f.queued == 0 && f.dying == 0 && !f.isready && !registeractive(s, STAT_STUN)) {
      f.ready = std::clamp(f.ready + st.cur[STAT_SPEED], 0, READYFULL);
      if (f.ready >= READYFULL && b.play.wait == 0) f.isready = true;
    }
    // Once a second, within the pass (so after slot 0's meter), every
    // slot's stun and mute wear off by one.
    const int64_t now = plat::ticksms();
    // The first slot in the pass to see a full second resets the clock, so the others skip this. A
    // long gap still counts as one second, and a clock that has gone backwards triggers it at
    // once.
    if (now - b.secondclock >= 1000 || now < b.secondclock) {
      b.secondclock = now;
      for (int t = 0; t < FIGHTERS; t++) {
        BattleStat& tst = b.stat[t];
        for (int reg : {STAT_STUN, STAT_MUTE})
          if (tst.cur[reg] < tst.max[reg]) tst.cur[reg]++;
        // Tested after the step up, so a stun that has just worn off costs nothing, while one
        // still active takes away the turn, the queued attack and the open menu.
        if (registeractive(t, STAT_STUN)) {
          b.f[t].isready = false;
          b.f[t].queued = 0;
          closeheromenu(t);
          if (b.enemychoosing == t) b.enemychoosing = -1;
        }
      }
    }
  }
}

// Works on runcount, which battletick raises on a cancel press. Low counts lapse when the run
// control is released, and above RUNCOUNTFLEE the heroes run and may get away.
void runcheck() {
  BattleState& b = fight();
  const bool runheld = controlstate(CTRL_RUN) > 0;
  if (b.runcount >= 1 && b.runcount <= 3 && !runheld) b.runcount = 0;
  // Living enemies that forbid running are looked for when the count stands at this exact value,
  // and one is enough to send it back to 0.
  if (b.runcount == RUNCOUNTFLEE) {
    for (int s = FIRSTENEMY; s < FIGHTERS; s++) {
      if (fighteralive(fight(), s) && fighterhasbit(s, E::BIT_NORUN)) {
        b.runcount = 0;
        b.message.text = globaltext(GT_CANNOTRUN, "CANNOT RUN!", 20);
        b.message.ticks = 10;
        break;
      }
    }
  }
  if (b.runcount <= RUNCOUNTFLEE) return;
  for (int h = 0; h < HEROFIGHTERS; h++) {
    if (!fighteralive(fight(), h)) continue;
    b.slot[h].d = 1;
    b.slot[h].walk = true;
    b.f[h].queued = 0;
    b.f[h].isready = false;
    // Running costs readiness: the meter loses twice the hero's speed per tick, down to 0 at the
    // least.
    b.f[h].ready = std::max(b.f[h].ready - 2 * b.stat[h].cur[STAT_SPEED], 0);
  }
  // Letting go stops the run, but the draw below still happens. With runcount 0 it cannot succeed,
  // yet it uses up a random number, which counts for a repeatable battle.
  if (!runheld) {
    b.runcount = 0;
    heroesface(0, false);
  }
  // The chance per tick is runcount over 400 plus the summed enemy speeds. Two enemies of speed 50
  // make 500, so a runcount of 10 would give 2 in 100.
  int64_t t = 400;
  for (int s = FIRSTENEMY; s < FIGHTERS; s++) t += b.stat[s].cur[STAT_SPEED];
  if (plat::randomreal() * double(t) < b.runcount) {
    b.escapecount = 1;
    b.runcount = 2;
    for (int h = 0; h < HEROFIGHTERS; h++) {
      b.f[h].ready = 0;
      b.f[h].isready = false;
    }
  }
}

void herocommandmenu() {
  BattleState& b = fight();
  const int h = b.heromenu;
  if (!isheroslot(h)) return;
  BattleHero& bh = b.hero[h];
  IntArray atk(size_t(attackbuffersize()), 0);
  // Greying is redone each tick, before the targeting test, so it follows changes in what the hero
  // can pay.
  for (int k = 0; k < HEROMENUENTRIES; k++) {
    bh.menugrey[k] = false;
    if (bh.menu[k] <= 0) continue;
    std::fill(atk.begin(), atk.end(), 0);
    loadattack(atk, bh.menu[k] - 1);
    if (attackbit2(atk, A::BIT2_GREYUNPAID)) bh.menugrey[k] = !canuseattack(bh.menu[k] - 1, h, 0, 0);
  }
  if (b.targetstage != 0) return;
  switch (b.menumode) {
    case 0:
      commandmode(h);
      break;
    case 1:
      spellmenu(h);
      break;
    case 2:
      itemmenu(h);
      break;
    default:
      b.menumode = 0;
  }
}

void startbattle(int formation, PartyStats& partystats) {
  resetbattlestate(battle.fight);
  openattackstore();
  BattleState& b = fight();
  b.running = true;
  b.formationnum = formation;
  battle.links.spawnenemy = spawnenemy;
  // Taken before anything is queued; finishbattle brings the stack back to this height.
  b.stackbase = stackdepth();
  b.atk.assign(size_t(attackbuffersize()), 0);
  b.enemyatk.assign(size_t(attackbuffersize()), 0);
  b.menuatk.assign(size_t(attackbuffersize()), 0);
  // 1.
  builditemusable(b);
  // 2.
  for (int s = 0; s < FIGHTERS; s++) {
    b.f[s].harm.col = 15;
    for (int r = STAT_POISON; r < BATTLESTATS; r++) b.stat[s].cur[r] = b.stat[s].max[r] = REGISTERFULL;
    // These draws, and the ones for the ready meters, happen for all slots in a fixed order.
    // Adding, dropping or moving one changes the whole battle for a given seed.
    b.f[s].accum[0] = randomupto(2000);
    b.f[s].accum[1] = randomupto(2000);
  }
  b.secondclock = plat::ticksms();
  // Defaults go into game.gen itself and finishbattle does not undo them.
  if (genword(GEN_POISONCHAR) < 1) game.gen[GEN_POISONCHAR] = 161;
  if (genword(GEN_STUNCHAR) < 1) game.gen[GEN_STUNCHAR] = 159;
  if (genword(GEN_MUTECHAR) < 1) game.gen[GEN_MUTECHAR] = 163;
  // 3.
  loadformation(b.formation, formation, 1);
  // Must be read before the music changes, as finishbattle compares against it. A formation's
  // MUSIC of 0 fades to silence, a positive value plays song value - 1, and a negative one lets
  // the current song go on.
  b.songbefore = currentsong();
  if (b.formation[F::MUSIC] == 0)
    fadevolume(0);
  else if (b.formation[F::MUSIC] > 0)
    playsong(b.formation[F::MUSIC] - 1);
  // 4.
  for (int p = 0; p < HEROFIGHTERS; p++)
    if (slotoccupied(game.party, p)) loadheroslot(p, partystats);
  // 5.
  for (int e = 0; e < ENEMYFIGHTERS; e++) loadenemyslot(e);
  // 6.
  for (int s = 0; s < FIGHTERS; s++) {
    b.f[s].ready = randomupto(500);
    for (int& t : b.f[s].targets) t = -1;
  }
  for (int s = FIRSTATTACKSPRITE; s < FIRSTATTACKSPRITE + ATTACKSPRITES; s++) b.slot[s].w = b.slot[s].h = 50;
  b.slot[WEAPONSLOT].w = b.slot[WEAPONSLOT].h = 24;
  // 7.
  pageclear(2);
  pageload(game.paths.gamebase + ".mxs", b.formation[F::BACKDROP], 2);
  // The first frame is drawn over the backdrop too, not over what the
  // drawing page last held (the map).
  pagecopy(2, drawpage());
  // 8.
  for (int h = 0; h < HEROFIGHTERS; h++) {
    if (!slotoccupied(game.party, h)) continue;
    const BattleStat& st = b.stat[h];
    if (lowhp(st)) b.slot[h].frame = HERO_WEAKFRAME;
    // A hero who enters with 0 HP is marked as dying from the start.
    if (st.cur[STAT_HP] == 0) b.f[h].dying = 1;
    b.hero[h].hpbar = std::clamp(hpbarstart(st.cur[STAT_HP], st.max[STAT_HP]), 0, 88);
  }
  // 9.
  anchorcheck();
  endcheck();
}

// Runs one tick and returns true when the battle is over. The animation comes before turnorder,
// and the scans before the menus, so a menu opened on this tick already takes input on it.
bool battletick() {
  BattleState& b = fight();
  b.ticks++;
  // 1.
  setwait(eng.input.gamespeed);
  pollkeys();
  readcontrols();
  b.blink ^= 1;
  updateplaytime();
  // 2.
  animatedbackdrop();
  // 3.
  if (!genbit(GEN_OPTIONS, OPT_NODEBUGKEYS)) {
    // Set ahead of escapestep and the test for more than 10, so the battle ends on this same tick.
    if (keypressed(SC_ESCAPEKEY)) b.escapecount = 11;
    if (keypressed(SC_EXPKEY)) b.rewards.exp = EXPREWARDLIMIT;
  }
  // 4.
  if (keypressed(SC_PAUSE)) pausescreen();
  // 5.
  if (controlstate(CTRL_CANCEL) > 1) b.runcount++;
  runcheck();
  // 6.
  escapestep();
  if (b.escapecount > 10) {
    b.result = 0;
    return true;
  }
  // 7.
  if (keypressed(SC_DEBUGOVERLAY) && !genbit(GEN_OPTIONS, OPT_NODEBUGKEYS)) b.debugoverlay = !b.debugoverlay;
  // 8.
  // An animation built on this tick runs its first steps on it too.
  if (b.play.attacker >= 0 && !b.play.built && b.postbattle == 0) buildattackanimation();
  if (b.play.attacker >= 0 && b.play.built && b.postbattle == 0 && b.escapecount == 0) {
    if (runattackanimation()) {
      // A nonzero result means another attack follows, so the attacker is kept.
      const bool again = chainattack() != 0;
      // Deaths are processed while play.attacker is still set, because deathprocess asks whether
      // the played attack may aim at the dead.
      anchorcheck();
      endcheck();
      if (!again) {
        b.play.attacker = -1;
        b.play.built = false;
      }
    }
  }
  // 9.
  animatebattlesprites();
  // 10.
  turnorder();
  // 11.
  heroscan();
  // 12.
  enemyscan();
  // 13.
  if (b.postbattle == 0) {
    if (b.enemychoosing >= 0) enemychoose(b.enemychoosing);
    herocommandmenu();
    herotargeting();
  } else {
    rewardmessages();
  }
  // 14.
  drawbattleframe(drawpage());
  return endofbattle();
}

// Carries HP and MP back to the party and undoes the rest; other stat changes made in battle are
// dropped.
void finishbattle(PartyStats& partystats) {
  BattleState& b = fight();
  for (int p = 0; p < HEROFIGHTERS; p++) {
    if (!slotoccupied(game.party, p)) continue;
    partystats.stat[p][ROW_CURRENT][STAT_HP] = b.stat[p].cur[STAT_HP];
    partystats.stat[p][ROW_CURRENT][STAT_MP] = b.stat[p].cur[STAT_MP];
  }
  const int music = b.formation[F::MUSIC];
  // MUSIC is stored plus one, so MUSIC 5 with songbefore 4 is the same song and needs no fade,
  // unless a victory song is set and the heroes did not lose.
  if ((music >= 0 && music != b.songbefore + 1) || (genword(GEN_VICTORYSONG) > 0 && b.died != 1)) fadevolume(0);
  for (int k = 0; k < CONTROLCOUNT; k++) eng.input.controlstate[k] = 0;
  for (int p = 0; p < PAGECOUNT; p++) pageclear(p);
  // Compared before the reset, which would wipe stackbase. Extra height is what an unfinished
  // animation left queued, for example after an escape, and is cut off; a lower height means
  // entries of other scripts were consumed, which is fatal.
  const int32_t height = stackdepth();
  if (height < b.stackbase) {
    fatalscreen("bstack underflow " + spacednumber(height / 4) + spacednumber(b.stackbase / 4));
  } else if (height > b.stackbase) {
    scripts.stack.top = b.stackbase;
  }
  resetbattlestate(battle.fight);
  closeattackstore();
}

// Returns 1 for a win or a timer interrupt and 0 for a loss or an escape. died is set to 1 on a
// loss and 0 on an interrupt, and is otherwise left as the caller had it.
int runbattle(int formation, PartyStats& partystats, int& died) {
  startbattle(formation, partystats);
  BattleState& b = fight();
  ModalScreen screen;
  screen.background = 2;
  beginscreen(screen, false);
  bool first = true;
  bool over = false;
  while (!over) {
    over = battletick();
    if (!over && timersinterrupt(1)) {
      b.result = 1;
      b.died = 0;
      died = 0;
      over = true;
    }
    dowait();
    presentframe(screen);
    // The fade-in waits until the first battle frame has been presented. The volume comes back
    // only where startbattle changed the music, that is for MUSIC of 0 or more.
    if (first) {
      first = false;
      fadeinmaster(eng.palette.master);
      if (b.formation[F::MUSIC] >= 0) fadevolume(world.session.musicvolume);
    }
  }
  if (b.died == 1) died = 1;
  // Copied out first, because finishbattle resets the state that b refers to.
  int result = b.result;
  finishbattle(partystats);
  return result;
}

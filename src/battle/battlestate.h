// The state of the battle being fought: its 25 slots (heroes 0..3, enemies
// 4..11 of formation entries 0..7, attack sprites 12..23, the weapon 24),
// every fighter's stats, meter, queue, targets, memories and harm text, the
// battle-wide turn, menu, targeting, animation and reward state. It lives in
// `battle.fight`, is built by runbattle and dropped when the battle returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/party.h"
#include "battle/rewards.h"
#include "engine/records.h"
#include "engine/sprites.h"
#include "game/inventory.h"

constexpr int BATTLESLOTS = 25;
constexpr int FIGHTERS = 12;       // slots 0..11 fight
constexpr int HEROFIGHTERS = 4;    // slots 0..3: party slots 0..3
constexpr int FIRSTENEMY = 4;      // slot = formation entry + 4
constexpr int ENEMYFIGHTERS = 8;
constexpr int FIRSTATTACKSPRITE = 12;
constexpr int ATTACKSPRITES = 12;  // one per target of the attack being played
constexpr int WEAPONSLOT = 24;
constexpr int BATTLESTATS = 18;    // 0..11 the stats, 12..17 status registers
constexpr int BATTLEBITWORDS = 5;  // the 80-bit battle bit set
constexpr int TARGETLIST = 12;
constexpr int HEROMENUENTRIES = 6;
constexpr int FRAMETABLE = 12;     // entries of an attack sprite's frame table
constexpr int READYFULL = 1000;
constexpr int REGISTERFULL = 1000;

// The status registers: active while current < maximum.
enum BattleRegister {
  STAT_POISON = 12,
  STAT_REGEN = 13,
  STAT_STUN = 14,
  STAT_MUTE = 15,
};

inline bool isheroslot(int s) { return s >= 0 && s < HEROFIGHTERS; }
inline bool isenemyslot(int s) { return s >= FIRSTENEMY && s < FIGHTERS; }
inline bool isfighterslot(int s) { return s >= 0 && s < FIGHTERS; }

// `battlestat`: current and maximum value of each of the 18 stats.
struct BattleStat {
  int32_t cur[BATTLESTATS] = {};
  int32_t max[BATTLESTATS] = {};
};

// A hero shows the weak pose while its HP is below a fifth of its maximum
// (2 of 12 is weak: 2 < 2.4).
inline bool lowhp(const BattleStat& st) { return 5 * int64_t(st.cur[STAT_HP]) < st.max[STAT_HP]; }

// A sprite on the battle field. A motion runs while its step count is not 0:
// each tick the position moves by sign(steps) * speed and steps moves one
// toward 0.
struct BattleSlot {
  int homex = 0, homey = 0;
  int x = 0, y = 0, z = 0;  // z: height above the ground, drawn at y - z
  int w = 0, h = 0;
  int d = 0;                // mirrored when not 0
  int xmov = 0, ymov = 0, zmov = 0;        // steps left
  int xspeed = 0, yspeed = 0, zspeed = 0;  // pixels per step
  bool vis = false;
  bool nothero = false;   // heroes cannot target it
  bool notenemy = false;  // enemies cannot target it
  int frame = 0;
  int pal = 0;            // palette slot in BattleState::palettes
  bool walk = false;      // heroes: alternate frames 0 and 1
};

// A floating damage text (rises 2 pixels a tick while ticks last).
struct HarmText {
  std::string text;
  int x = 0, y = 0;
  int ticks = 0;
  int col = 15;
};

// Per fighter slot 0..11.
struct Fighter {
  int ready = 0;        // ready meter 0..1000
  bool isready = false;
  int queued = 0;       // attack + 1, 0 = none
  int delay = 0;        // ticks before the queued attack may start
  int targets[TARGETLIST] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // packed, -1 after the last
  int dying = 0;        // death animation ticks left; a dead hero stays above 0
  bool fleedeath = false;
  int accum[2] = {};    // status accumulators: 0 poison, 1 regeneration
  HarmText harm;
  // Memories of attacks (rows of 12 bits, bit = slot).
  int lasthurtby = -1;
  int lastdealt = 0;
  int lasttaken = 0;
  int32_t hurtby = 0;    // bit a: a has hurt this slot
  int32_t attacked = 0;  // bit t: this slot has attacked t
  int32_t stored = 0;    // bit t: t is one of this slot's stored targets
  int32_t bits[BATTLEBITWORDS] = {};  // the battle bit set
  std::string name;
};

// Per hero slot 0..3.
struct BattleHero {
  int menu[HEROMENUENTRIES] = {};   // battle menu values (party.battlemenu)
  std::string menulabel[HEROMENUENTRIES];
  bool menugrey[HEROMENUENTRIES] = {};
  int menulast = 0;                 // index of the item entry: the last entry
  int levelmplevel = 0;             // level-MP charge of the queued spell: level + 1, 0 none
  int itemslot = -1;                // inventory slot of a queued consumable item
  int32_t maytargetdead = 0;        // bit t: t may be chosen although dead
  int hpbar = 0;                    // shown HP bar width
  int herorecord = -1;              // hero number
  int hand[2][2] = {};              // hand x, y of attack frames 0, 1
  int handle[2][2] = {};            // the weapon's handle x, y of frames 0, 1
};

// Per enemy slot 4..11 (index = formation entry): the enemy record as
// loaded, whose spawn fields are cleared as they fire and whose reward
// fields an attack may empty.
struct BattleEnemy {
  IntArray rec = IntArray(160, 0);
  int sizeclass = 0;
};

// The attack being played.
struct PlayedAttack {
  int attacker = -1;   // slot, -1 = none
  int attack = -1;     // attack number
  bool built = false;  // the step queue has been built
  int wait = 0;        // ticks to wait before the next step
  bool waitmotion = false;
  bool costspaid = false;
  bool noelement = true;  // the attack has no element
  bool element[8] = {};
  int ntargets = 0;    // targets still counted (drops when one dies)
  int hits = 0;
  bool fromitem = false;
};

// The hero target cursor.
struct TargetCursor {
  bool selectable[FIGHTERS] = {};
  bool selected[FIGHTERS] = {};
  int pt = 0;          // cursor slot
  bool movable = false;
  int spread = 0;      // 0 off, 1 may spread, 2 spread
  int automode = 0;    // 0 none, 1 random, 2 first target
  bool maytargetdead = false;
};

// A line shown for a number of ticks.
struct MessageLine {
  std::string text;
  int ticks = 0;
};
struct CaptionLine {
  std::string text;
  int delay = 0;  // ticks before it is drawn
  int ticks = 0;  // display counter, counting from the start
};

struct BattleState {
  bool running = false;  // a battle is being fought
  int formationnum = 0;
  IntArray formation = IntArray(40, 0);  // entry enemy fields are freed as enemies die

  BattleStat stat[FIGHTERS];
  BattleSlot slot[BATTLESLOTS];
  Fighter f[FIGHTERS];
  BattleHero hero[HEROFIGHTERS];
  BattleEnemy enemy[ENEMYFIGHTERS];

  // Pictures per slot in sprite form (width, height, pixels); the attack
  // sprites 12..23 share one picture.
  IntArray picture[FIGHTERS];
  IntArray attackpicture;
  IntArray weaponpicture;
  IntArray palettes = IntArray(8 * 64, 0);  // 16-colour palette slots 40..53 used
  // Each slot's frames as drawn (drawslot), remade whenever the picture's
  // frame, its palette or the facing changes.
  SpriteImage slotimage[BATTLESLOTS][8];

  // Attack sprite frame tables (-1 ends a table; mode 3 is a random frame).
  int frametable[ATTACKSPRITES][FRAMETABLE] = {};
  int frameat[ATTACKSPRITES] = {};
  int framemode = 0;

  // Three attack buffers: played, an enemy's choice, a hero menu's look;
  // and a scratch buffer for the can-use test and a chained attack.
  IntArray atk, enemyatk, menuatk, checkatk;
  // Inventory slots whose item can be used in battle (item word 47 > 0).
  bool itemusable[INVENTORYSLOTS] = {};

  PlayedAttack play;
  int heromenu = -1;       // slot whose menu is open, -1 none
  int enemychoosing = -1;  // slot of the choosing enemy, -1 none
  int menumode = 0;        // 0 command, 1 spell, 2 item
  int menupt = 0;          // command menu cursor
  int spelllist = 0;       // list of the open spell menu
  int spellpt = 0;         // 0..23 spells, 24 "(CANCEL)"
  int spellkind = 0;       // kind of the open spell list: 0 MP, 1 level-MP
  std::string spellcost[24];
  std::string spellname[24];
  std::string spelldesc[24];
  bool spellok[24] = {};
  int itempt = 0, itemtop = 0;
  int targetstage = 0;     // 0 none, 1 start, 2 cursor active, 3 automatic
  TargetCursor tcursor;

  int turnscan = 0;        // 0..11
  int heroscan = 0;        // 0..3
  int enemyscan = FIRSTENEMY;  // 4..11

  int runcount = 0;
  int escapecount = 0;
  int outcome = 0;         // 0 fighting, 1 enemies beaten, 2 heroes beaten
  Rewards rewards;         // gold, experience and drops collected
  int postbattle = 0;      // 0 fighting, 1..4 reward messages, -1, -2 leaving
  int rewardat = 0;        // message index within the current post-battle state
  int dropsgiven = 0;      // drop entries whose items went into the inventory
  std::string rewardlines[HEROFIGHTERS];  // the reward message shown, line by line
  int rewardy[HEROFIGHTERS] = {};
  MessageLine message;
  CaptionLine caption;

  // The step queue lives on the script engine's value stack above this height.
  int32_t stackbase = 0;

  int blink = 0;
  bool debugoverlay = false;
  int backdropframe = 0;   // the frame added to formation word 32
  int backdroptick = 0;
  int64_t secondclock = 0;  // player's clock (ms) of the last status second
  bool firstframe = true;
  int songbefore = -1;     // the song playing when the battle began
  int died = 0;
  int result = 0;
  int ticks = 0;
  int framelength = 0;     // entries of the attack sprites' frame tables in use
};

// Drops the battle state: no battle running, every table at its start.
void resetbattlestate(BattleState& b);

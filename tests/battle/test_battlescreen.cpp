// The battle screen drawn from a battle state set up by hand: where each
// layer of a frame lands on the page, in which colours, and in which order.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "battle/battleloop.h"
#include "battle/battlescreen.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/engine.h"
#include "engine/video.h"
#include "fighttest.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

using F = FormationRecord;

class ScreenTest : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    readyscreen();
    IntArray foe(EnemyRecord::WORDS, 0);
    foe[EnemyRecord::stat(STAT_HP)] = 10;
    dir.write("dt1.tmp", wordbytes(foe));
    IntArray form(F::WORDS, 0);
    form[F::enemy(0)] = 1;
    form[F::x(0)] = 40;
    form[F::y(0)] = 80;
    form[F::MUSIC] = -1;
    dir.write("for.tmp", wordbytes(form));
  }
  void hero(int p, int hpvalue) {
    game.party.hero[p] = 1;
    auto& cur = game.party.partystats.stat[p][ROW_CURRENT];
    auto& max = game.party.partystats.stat[p][ROW_MAXIMUM];
    cur[STAT_HP] = max[STAT_HP] = hpvalue;
    game.party.names[p] = "Ann";
    game.party.battlemenu[p][0] = 1;
  }
  void start() { startbattle(0, game.party.partystats); }
  // A cleared page with the frame drawn on it.
  void draw() {
    pageclear(drawpage());
    drawbattleframe(drawpage());
  }
  int at(int x, int y) { return pagepixels(drawpage())[y * PAGEW + x]; }
};

// The HP bar starts at 88 * HP / max rounded and settles one pixel a tick on
// floor(87 * HP / max), worked exactly: full HP fills 87 pixels whatever
// the maximum (87 / 19 * 19 falls short of 87 in floating point), and a
// start width of exactly a half rounds to even.
TEST_F(ScreenTest, HpBarsStartAndSettleOnExactWidths) {
  struct Case {
    int max, hp, start, settled;
  };
  for (const Case& c : {Case{100, 100, 88, 87}, Case{19, 19, 88, 87}, Case{151, 151, 88, 87},
                        Case{100, 1, 1, 0}, Case{80, 55, 60, 59}, Case{43, 23, 47, 46}}) {
    SCOPED_TRACE(testing::Message() << c.hp << " of " << c.max);
    game.party.partystats = PartyStats{};
    hero(0, c.max);
    game.party.partystats.stat[0][ROW_CURRENT][STAT_HP] = c.hp;
    start();
    EXPECT_EQ(b().hero[0].hpbar, c.start);
    for (int k = 0; k < 3; k++) draw();
    EXPECT_EQ(b().hero[0].hpbar, c.settled);
    // The bar's row: its last pixel in interface colour 11, the next not.
    if (c.settled > 0) {
      EXPECT_EQ(at(137 + c.settled - 1, 5), eng.video.uicolors[11]);
    }
    EXPECT_NE(at(137 + c.settled, 5), eng.video.uicolors[11]);
  }
}

// The weak pose (frame 6) below a fifth of the maximum HP, at the start and
// each tick: 2 of 12 is below 2.4.
TEST_F(ScreenTest, HeroesBelowAFifthOfTheirHpLookWeak) {
  struct Case {
    int max, hp;
    bool weak;
  };
  for (const Case& c : {Case{12, 2, true}, Case{12, 3, false}, Case{10, 1, true}, Case{10, 2, false},
                        Case{43, 8, true}, Case{43, 9, false}}) {
    SCOPED_TRACE(testing::Message() << c.hp << " of " << c.max);
    game.party.partystats = PartyStats{};
    hero(0, c.max);
    game.party.partystats.stat[0][ROW_CURRENT][STAT_HP] = c.hp;
    start();
    EXPECT_EQ(b().slot[0].frame == 6, c.weak);
    b().slot[0].frame = 0;
    animatebattlesprites();
    EXPECT_EQ(b().slot[0].frame == 6, c.weak);
  }
}

// The first frame starts from the backdrop like every later one: the page
// it is drawn on held the map's last frame.
TEST_F(ScreenTest, TheFirstFrameIsDrawnOverTheBackdrop) {
  dir.write("game.mxs", std::vector<uint8_t>(PAGESIZE, 5));
  hero(0, 30);
  boxfill(0, 0, PAGEW, PAGEH, 77, drawpage());
  start();
  battletick();
  EXPECT_EQ(at(300, 190), 5);
  EXPECT_EQ(at(0, 199), 5);
}

// The hero panel and pointer of a poisoned, muted hero whose menu is open:
// the name in interface colour 3 + blink ends at x 128, the poison mark stands at
// x 209 and the mute mark at 217 in the same colour, and the pointer over
// the hero (x 240, 32 wide, y 82) at (252, 77 + 2 * blink).
TEST_F(ScreenTest, APoisonedMutedHeroShowsItsMarksAndThePointer) {
  hero(0, 30);
  start();
  b().stat[0].cur[STAT_POISON] = 900;
  b().stat[0].cur[STAT_MUTE] = 900;
  b().heromenu = 0;
  b().blink = 0;
  draw();
  int lit = eng.video.uicolors[3];
  auto inked = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += at(x, y) == lit;
    return n;
  };
  EXPECT_GT(inked(104, 129, 5, 15), 0);  // "Ann"
  EXPECT_EQ(inked(96, 104, 5, 15), 0);
  EXPECT_GT(inked(209, 217, 5, 15), 0);  // the poison mark
  EXPECT_GT(inked(217, 226, 5, 15), 0);  // the mute mark
  EXPECT_GT(inked(252, 262, 77, 86), 0);  // the pointer
  EXPECT_EQ(inked(252, 262, 67, 77), 0);
  b().blink = 1;
  draw();
  lit = eng.video.uicolors[4];  // colour 3 + blink
  EXPECT_GT(inked(104, 129, 5, 15), 0);
  EXPECT_EQ(inked(252, 262, 77, 79), 0);  // two pixels lower on the other tick
  EXPECT_GT(inked(252, 262, 79, 88), 0);
}

}  // namespace

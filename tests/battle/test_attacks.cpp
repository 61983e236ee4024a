// The arithmetic of a hit: aim, the damage formulas with their option bits,
// elements and enemy types, percentage formulas, caps and stat limits.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "battle/attacks.h"
#include "game/party.h"
#include "game/records.h"
#include "platform/platform.h"

namespace {

using A = AttackRecord;
using E = EnemyRecord;

// A fighter with its own stat rows and bit words.
struct TestFighter {
  // Zeroed rows mean that a test states just the stats it needs. Several tests leave HP at 0 and
  // still expect a hit to land, so computing damage does not depend on the target being alive.
  int32_t cur[BATTLESTATS] = {};
  int32_t max[BATTLESTATS] = {};
  int32_t bits[BATTLEBITWORDS] = {};
  bool enemy = false;

  TestFighter() {
    // Rows from 12 up are status registers, which rest at their maximum of 1000 and count as
    // active once lowered. Left at 0 like the other rows, they would make a fresh fighter look
    // afflicted and upset the tests of status failures.
    for (int r = 12; r < BATTLESTATS; r++) cur[r] = max[r] = 1000;
  }
  // Sets the current value and the maximum together and returns the fighter, so calls can be
  // chained. A test that needs the two to differ, such as 60 HP of 90, assigns cur or max directly
  // afterwards.
  TestFighter& stat(int s, int32_t v) {
    cur[s] = max[s] = v;
    return *this;
  }
  // Sixteen flags go in each word although the elements are 32 bits wide: bit 18 is bit 2 of word
  // 1. There is no range check, so b must be below 16 x BATTLEBITWORDS.
  TestFighter& bit(int b) {
    bits[b / 16] |= 1 << (b % 16);
    return *this;
  }
  // The view refers to this fighter's own rows, so what computedamage and applydamage change shows
  // up in cur afterwards. The fighter must therefore outlive the view.
  FighterView view() { return FighterView{cur, max, bits, enemy}; }
};

// Numbers the bits from the start of the field at word, running on into the words after it at 16
// per word: bit 20 is bit 4 of word + 1. The bit is ORed in, so flags set earlier stay.
void setattackbit(IntArray& a, int word, int b) { a[static_cast<size_t>(word + b / 16)] |= 1 << (b % 16); }

// An attack that never misses and does not vary: formula and target stat
// as given, plus first-set bits and second-set bits.
IntArray makeattack(int formula, std::initializer_list<int> bits = {}, std::initializer_list<int> bits2 = {}) {
  // Fields left at 0 have a meaning the tests rely on: base value 0 is the attack stat, defence
  // stat 0 keeps the usual defence, and target stat 0 is HP.
  IntArray a(A::WORDS, 0);
  a[A::DAMAGEFORMULA] = formula;
  // With aim formula 3 no result hangs on a random miss. A test of missing has to overwrite this
  // word after the call.
  a[A::AIMFORMULA] = 3;
  // Without this bit the damage would spread by up to 20 percent and the exact values expected
  // below would not hold.
  setattackbit(a, A::BITS, A::BIT_NOVARIATION);
  for (int b : bits) setattackbit(a, A::BITS, b);
  for (int b : bits2) setattackbit(a, A::BITS2, b);
  return a;
}

}  // namespace

TEST(Damage, FormulasElementsTypesAndOptionBits) {
  struct Case {
    const char* what;
    int formula;
    std::initializer_list<int> attackbits;
    std::initializer_list<int> targetbits;
    bool targetenemy;
    int32_t expect;
  };
  // Attack stat 50 against defence 20 throughout.
  const Case cases[] = {
      {"normal: 50 - 20 x 0.5", 0, {}, {}, false, 40},
      {"strong: 50 x 1.3 - 20, single precision", 2, {}, {}, false, 45},
      {"weak: 50 x 0.8 - 20 x 0.1", 1, {}, {}, false, 38},
      {"ignores defence", 3, {}, {}, false, 50},
      {"an unknown formula is normal", 9, {}, {}, false, 40},
      {"weak to both elements: x4", 0, {A::BIT_ELEMENT + 0, A::BIT_ELEMENT + 1}, {E::BIT_WEAK + 0, E::BIT_WEAK + 1},
       false, 160},
      {"weak to 0 then strong against 1: 80 then round(9.6)", 0, {A::BIT_ELEMENT + 0, A::BIT_ELEMENT + 1},
       {E::BIT_WEAK + 0, E::BIT_STRONG + 1}, false, 10},
      {"weakness to an element the attack lacks does nothing", 0, {A::BIT_ELEMENT + 2}, {E::BIT_WEAK + 3}, false,
       40},
      {"absorbed element heals", 0, {A::BIT_ELEMENT + 4}, {E::BIT_ABSORB + 4}, false, -40},
      {"cure", 0, {A::BIT_CURE}, {}, false, -40},
      {"cure on a target harmed by cures", 0, {A::BIT_CURE}, {E::BIT_HARMEDBYCURES}, false, 40},
      {"absorbed beats harmed by cures", 0, {A::BIT_ELEMENT + 0}, {E::BIT_ABSORB + 0, E::BIT_HARMEDBYCURES}, false,
       -40},
      {"bane of enemy type 2: x 1.8", 0, {A::BIT_BANE + 2}, {E::BIT_TYPE + 2}, true, 72},
      {"bane needs an enemy target", 0, {A::BIT_BANE + 2}, {E::BIT_TYPE + 2}, false, 40},
      {"bane of another type", 0, {A::BIT_BANE + 1}, {E::BIT_TYPE + 2}, true, 40},
      {"damage divided among 3 targets: round(13.3)", 0, {A::BIT_DIVIDEDAMAGE}, {}, false, 13},
  };
  for (const Case& c : cases) {
    TestFighter attacker, target;
    attacker.stat(STAT_ATTACK, 50);
    // The 100 HP does not limit the result: the row weak to both elements expects 160, since
    // holding HP at 0 is left to applydamage.
    target.stat(STAT_DEFENCE, 20).stat(STAT_HP, 100);
    target.enemy = c.targetenemy;
    for (int b : c.targetbits) target.bit(b);
    IntArray a = makeattack(c.formula, c.attackbits);
    // Three targets are passed for every row, yet only the row with the divide bit has its damage
    // split: 40 / 3 = 13.3, rounded to 13.
    DamageResult r = computedamage(a, attacker.view(), target.view(), 3, DamageMemory{});
    EXPECT_EQ(r.outcome, HIT_LANDS) << c.what;
    EXPECT_EQ(r.damage, c.expect) << c.what;
    EXPECT_EQ(r.stat, STAT_HP) << c.what;
  }
}

TEST(Damage, SingleFactorsInExactProducts) {
  // The factors are single-precision numbers; the products and their
  // difference are not rounded to single precision, so 5 x 1.3 is
  // 6.49999976 and 15 x 0.1 is 1.50000002.
  struct Case {
    int formula;
    int32_t attack, defence, expect;
  };
  // The rows sit next to a rounding boundary on purpose. If the product 5 x 1.3 were rounded to
  // single precision it would become 6.5, and the second and third rows would give 5.5 and 3.5,
  // which round to 6 and 4 instead of 5 and 3.
  for (const Case& c : {
           Case{2, 50, 20, 45},  // 64.9999976 - 20
           Case{2, 5, 1, 5},     // 5.49999976, not 5.5
           Case{2, 5, 3, 3},     // 3.49999976, not 3.5
           Case{1, 5, 15, 3},    // 4.00000006 - 1.50000002 = 2.50000004, not 2.5
           Case{1, 50, 20, 38},
       }) {
    TestFighter attacker, target;
    attacker.stat(STAT_ATTACK, c.attack);
    target.stat(STAT_DEFENCE, c.defence);
    EXPECT_EQ(computedamage(makeattack(c.formula), attacker.view(), target.view(), 1, DamageMemory{}).damage, c.expect)
        << "formula " << c.formula << ": " << c.attack << " against " << c.defence;
  }
}

TEST(Damage, SmallDamageBecomesOneOrStaysZero) {
  struct Case {
    int32_t attack, defence;
    std::initializer_list<int> bits;
    int32_t expect;
  };
  // Half the defence is 10, so attack 5 gives -5 and attack 10 gives 0. Both are raised to 1
  // unless zero is allowed, in which case both end at 0. The cure's sign is applied after that
  // minimum, which is why a weak cure heals 1 (-1) and does not turn into harm.
  for (const Case& c : {Case{5, 20, {}, 1}, Case{5, 20, {A::BIT_ALLOWZERO}, 0}, Case{10, 20, {}, 1},
                        Case{10, 20, {A::BIT_ALLOWZERO}, 0}, Case{5, 20, {A::BIT_CURE}, -1},
                        Case{5, 20, {A::BIT_ALLOWZERO, A::BIT_CURE}, 0}}) {
    TestFighter attacker, target;
    attacker.stat(STAT_ATTACK, c.attack);
    target.stat(STAT_DEFENCE, c.defence);
    DamageResult r = computedamage(makeattack(0, c.bits), attacker.view(), target.view(), 1, DamageMemory{});
    EXPECT_EQ(r.damage, c.expect) << c.attack << " against " << c.defence;
  }
}

TEST(Damage, BaseValuesAndDefences) {
  TestFighter attacker, target;
  attacker.stat(STAT_ATTACK, 50).stat(STAT_MAGIC, 30).stat(STAT_SPEED, 70).stat(STAT_FOCUS, 44);
  // Current and maximum HP differ so that the two HP bases can be told apart: 60 is the current HP
  // and 90 - 60 = 30 the HP lost.
  attacker.max[STAT_HP] = 90;
  attacker.cur[STAT_HP] = 60;
  target.stat(STAT_DEFENCE, 20).stat(STAT_WILL, 10).stat(STAT_SPEED, 8).stat(STAT_9, 40);
  // Three different values, in the order damage last dealt, damage last taken and the target's
  // damage last taken, so a mix-up between bases 18, 19 and 20 would show.
  DamageMemory memory{200, 300, 400};
  struct Case {
    int base, defencestat, formula;
    int32_t expect;
  };
  // Rows with formula 3 ignore defence and so show the bare base value; rows with formula 0
  // subtract half of the defending stat. Bases from 6 up name a stat as 6 + its number. The
  // defence word holds the stat number + 1, because 0 there means the usual defence.
  for (const Case& c : {
           Case{0, 0, 0, 40},       // attack 50 - defence 10
           Case{1, 0, 0, 25},       // magic 30 - will 5
           Case{2, 0, 3, 60},       // current HP
           Case{3, 0, 3, 30},       // HP lost
           Case{5, 0, 0, 90},       // 100 - 10
           Case{6 + STAT_SPEED, 0, 3, 70},
           Case{6 + STAT_FOCUS, 0, 3, 44},
           Case{18, 0, 3, 200},     // damage last dealt
           Case{19, 0, 3, 300},     // damage last taken
           Case{20, 0, 3, 400},     // the target's damage last taken
           Case{0, STAT_SPEED + 1, 0, 46},   // defence is the target's speed
           Case{1, STAT_9 + 1, 0, 10},       // magic 30 - stat 9 20
           Case{0, 40, 0, 40},      // word 58 naming no stat keeps the defence
           Case{21, 0, 3, 1},       // an unknown base is 0, raised to 1
           Case{-7, 0, 3, 1},
       }) {
    IntArray a = makeattack(c.formula);
    a[A::BASEVALUE] = c.base;
    a[A::DEFENCESTAT] = c.defencestat;
    EXPECT_EQ(computedamage(a, attacker.view(), target.view(), 1, memory).damage, c.expect)
        << "base " << c.base << " defence stat " << c.defencestat;
  }
  // Random base: 0..998.
  plat::seedrandom(3);
  IntArray a = makeattack(3);
  a[A::BASEVALUE] = 4;
  for (int i = 0; i < 200; i++) {
    int32_t d = computedamage(a, attacker.view(), target.view(), 1, memory).damage;
    // The random base can be 0, but the minimum damage raises that to 1, so 1 is the lowest
    // result.
    ASSERT_GE(d, 1);
    ASSERT_LE(d, 998);
  }
}

TEST(Damage, ExtraDamageVariationAndDivisionInOrder) {
  TestFighter attacker, target;
  attacker.stat(STAT_ATTACK, 100);
  IntArray a = makeattack(3, {A::BIT_DIVIDEDAMAGE});
  a[A::EXTRADAMAGE] = 50;
  // The extra damage is added before the division: (100 + 50) / 4 = 37.5, rounded to 38. Dividing
  // first would give 25 + 50 = 75.
  EXPECT_EQ(computedamage(a, attacker.view(), target.view(), 4, DamageMemory{}).damage, 38);  // 150 / 4 = 37.5
  a[A::EXTRADAMAGE] = -100;
  EXPECT_EQ(computedamage(a, attacker.view(), target.view(), 4, DamageMemory{}).damage, 1);
  // No targets counted divides by one rather than by zero.
  a[A::EXTRADAMAGE] = 0;
  EXPECT_EQ(computedamage(a, attacker.view(), target.view(), 0, DamageMemory{}).damage, 100);
  // With variation: within 20 percent.
  IntArray v = makeattack(3);
  // makeattack sets the no-variation bit in every attack, so it has to be cleared here for the
  // damage to vary.
  v[A::BITS + A::BIT_NOVARIATION / 16] &= ~(1 << (A::BIT_NOVARIATION % 16));
  plat::seedrandom(11);
  int lo = 1000, hi = 0;
  for (int i = 0; i < 400; i++) {
    int32_t d = computedamage(v, attacker.view(), target.view(), 1, DamageMemory{}).damage;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  // With a base of 100 the damage reads directly as a percentage, and 120 itself is not reached.
  // Hitting both ends exactly depends on the seed and on the order of random draws, so a change to
  // either can move these values.
  EXPECT_EQ(lo, 80);
  EXPECT_EQ(hi, 119);
}

TEST(Damage, FailuresByElementTypeAndStatus) {
  struct Case {
    const char* what;
    std::initializer_list<int> attackbits, attackbits2;
    std::initializer_list<int> targetbits;
    int reg;  // a status register made active, 0 none
    bool enemy;
    HitOutcome expect;
  };
  // Failing by enemy type reports the same outcome as failing by element. Each kind of failure is
  // paired with a row where one condition is absent, to show that the attack's bit alone is not
  // enough.
  const Case cases[] = {
      {"fails against the strong", {A::BIT_FAILSTRONG + 3}, {}, {E::BIT_STRONG + 3}, 0, false, HIT_ELEMENTFAILED},
      {"strong against another element", {A::BIT_FAILSTRONG + 3}, {}, {E::BIT_STRONG + 4}, 0, false, HIT_LANDS},
      {"fails against an enemy type", {A::BIT_FAILTYPE + 7}, {}, {E::BIT_TYPE + 7}, 0, true, HIT_ELEMENTFAILED},
      {"type failure needs an enemy", {A::BIT_FAILTYPE + 7}, {}, {E::BIT_TYPE + 7}, 0, false, HIT_LANDS},
      {"fails if poisoned", {}, {A::BIT2_FAILPOISONED}, {}, STAT_POISON, false, HIT_STATUSFAILED},
      {"fails if regenerating", {}, {A::BIT2_FAILREGENERATING}, {}, STAT_REGEN, false, HIT_STATUSFAILED},
      {"fails if stunned", {}, {A::BIT2_FAILSTUNNED}, {}, STAT_STUN, false, HIT_STATUSFAILED},
      {"fails if muted", {}, {A::BIT2_FAILMUTED}, {}, STAT_MUTE, false, HIT_STATUSFAILED},
      {"muted target, poison test", {}, {A::BIT2_FAILPOISONED}, {}, STAT_MUTE, false, HIT_LANDS},
      {"poisoned target, no test", {}, {}, {}, STAT_POISON, false, HIT_LANDS},
  };
  for (const Case& c : cases) {
    TestFighter attacker, target;
    attacker.stat(STAT_ATTACK, 50);
    target.enemy = c.enemy;
    for (int b : c.targetbits) target.bit(b);
    // Only the current value drops, to 990 of 1000, which is enough to make the status active.
    if (c.reg) target.cur[c.reg] = 990;
    DamageResult r =
        computedamage(makeattack(0, c.attackbits, c.attackbits2), attacker.view(), target.view(), 1, DamageMemory{});
    EXPECT_EQ(r.outcome, c.expect) << c.what;
  }
}

TEST(Damage, PercentageFormulas) {
  struct Case {
    int formula;
    int32_t extra;
    bool percentisdamage;
    int32_t hp, hpmax, expect;
  };
  // The percentage is 100 + extra, so -50 means half. Formula 5 takes it of the maximum and
  // formula 6 of the current HP. Normally that is the HP to end at, and the damage is the
  // difference: 30 - 40 = -10, a heal. With the option bit the share itself is the damage, 40.
  for (const Case& c : {
           Case{5, -50, false, 30, 80, -10},  // HP ends at 40, half of 80
           Case{5, -50, true, 30, 80, 40},    // the damage is half of 80
           Case{6, -50, false, 30, 80, 15},   // HP ends at 15, half of 30
           Case{6, -50, true, 30, 80, 15},
           Case{5, -100, false, 30, 80, 30},  // HP ends at 0
           Case{5, 0, false, 30, 80, -50},    // HP back to the maximum
       }) {
    TestFighter attacker, target;
    target.stat(STAT_HP, c.hpmax);
    target.cur[STAT_HP] = c.hp;
    IntArray a = makeattack(c.formula, {}, c.percentisdamage ? std::initializer_list<int>{A::BIT2_PERCENTISDAMAGE}
                                                              : std::initializer_list<int>{});
    a[A::EXTRADAMAGE] = c.extra;
    EXPECT_EQ(computedamage(a, attacker.view(), target.view(), 1, DamageMemory{}).damage, c.expect)
        << "formula " << c.formula << " extra " << c.extra;
  }
}

TEST(Damage, TargetStatChoices) {
  TestFighter attacker, target;
  attacker.stat(STAT_ATTACK, 50);
  target.stat(STAT_HP, 100).stat(STAT_MP, 60);
  target.cur[STAT_MP] = 10;
  // MP instead of HP.
  DamageResult r = computedamage(makeattack(3, {A::BIT_HPTOMP}), attacker.view(), target.view(), 1, DamageMemory{});
  EXPECT_EQ(r.stat, STAT_MP);
  // Reset to the maximum before the damage: the percentage sees the full MP.
  IntArray a = makeattack(6, {A::BIT_RESETSTAT});
  a[A::TARGETSTAT] = STAT_MP;
  a[A::EXTRADAMAGE] = -50;
  // computedamage itself writes the reset into the target, raising MP from 10 to 60 before taking
  // half. Without the reset the result would be 5. The call is therefore not free of side effects,
  // even before applydamage runs.
  r = computedamage(a, attacker.view(), target.view(), 1, DamageMemory{});
  EXPECT_EQ(target.cur[STAT_MP], 60);
  EXPECT_EQ(r.damage, 30);
  // A status register is a stat like the others: lowering it starts the status.
  a = makeattack(3);
  a[A::TARGETSTAT] = STAT_POISON;
  r = computedamage(a, attacker.view(), target.view(), 1, DamageMemory{});
  EXPECT_EQ(r.stat, STAT_POISON);
  // The register changes only in this step: 1000 - 50 = 950.
  applydamage(a, r.damage, r.stat, attacker.view(), target.view(), 0);
  EXPECT_EQ(target.cur[STAT_POISON], 950);
  // A target stat beyond the registers reads 0 and changes nothing.
  for (int t : {18, 300, -1, -32768, 32767}) {
    // The reset bit gives computedamage a reason to write to the stat, and the damage of 1000
    // gives applydamage one, so both have to reject the number. The values include both ends of a
    // signed 16-bit word.
    a = makeattack(5, {A::BIT_RESETSTAT});
    a[A::TARGETSTAT] = t;
    r = computedamage(a, attacker.view(), target.view(), 1, DamageMemory{});
    AppliedDamage d = applydamage(a, 1000, r.stat, attacker.view(), target.view(), 0);
    EXPECT_EQ(d.targetafter, 0) << t;
    EXPECT_EQ(target.cur[STAT_HP], 100) << t;
  }
}

TEST(Aim, HitChanceByAimFormula) {
  struct Case {
    int aim;
    int32_t accuracy, magic, dodge, will;
    int expecthits;  // of 300; -1 some but not all
  };
  // Both sides vary by about 75 percent, and the outcome is certain where the ranges do not meet:
  // 10 +- 8 reaches 18 at most, while 250 +- 188 starts at 62. Where they overlap, as with 25 to
  // 175 against 62 to 438, only some attempts hit.
  for (const Case& c : {
           Case{0, 100, 0, 0, 0, 300},        // nothing to dodge with
           Case{0, 10, 0, 1000, 0, 0},        // 10 +- 8 against 250 +- 188
           Case{3, 0, 0, 32767, 0, 300},      // never misses
           Case{4, 0, 100, 0, 0, 300},        // magic against will
           Case{4, 100, 0, 0, 100, 0},        // no magic against will 125
           Case{2, 100, 0, 1000, 0, 0},       // bad aim: dodge counts whole
           Case{1, 100, 0, 2000, 0, 0},       // poor aim: half of it, 1000 +- 750
           Case{0, 100, 0, 1000, 0, -1},      // normal aim: a quarter, 250 +- 188
           Case{0, 100, 0, 400, 0, 300 / 2},  // 100 +- 75 against 100 +- 75: about half
       }) {
    TestFighter attacker, target;
    attacker.stat(STAT_ACCURACY, c.accuracy).stat(STAT_MAGIC, c.magic);
    target.stat(STAT_DODGE, c.dodge).stat(STAT_WILL, c.will);
    // Seeding again for each row keeps its count independent of the rows before it.
    plat::seedrandom(5);
    int hits = 0;
    for (int i = 0; i < 300; i++) hits += aimlands(c.aim, attacker.view(), target.view());
    if (c.expecthits < 0) {
      EXPECT_GT(hits, 0) << "aim " << c.aim;
      EXPECT_LT(hits, 300) << "aim " << c.aim;
    } else if (c.expecthits == 0 || c.expecthits == 300)
      EXPECT_EQ(hits, c.expecthits) << "aim " << c.aim;
    else
      EXPECT_NEAR(hits, c.expecthits, 40) << "aim " << c.aim;
  }
  // A miss stops the hit before the damage.
  TestFighter attacker, target;
  target.stat(STAT_DODGE, 30000);
  IntArray a = makeattack(0);
  a[A::AIMFORMULA] = 2;
  // Accuracy is 0 here, and the whole dodge of 30000 stays far above it even at its lowest, so the
  // miss is certain without a seed.
  EXPECT_EQ(computedamage(a, attacker.view(), target.view(), 1, DamageMemory{}).outcome, HIT_MISSED);
}

TEST(Damage, ApplyingCapsLimitsAndAbsorb) {
  struct Case {
    const char* what;
    std::initializer_list<int> bits;
    int32_t c, cap;
    int32_t hp, hpmax;         // the target's HP before
    int32_t attackerhp, attackerhpmax;
    int32_t expecthp, expectattackerhp, expectchange;
  };
  // A cap of 0 means no cap. The reported change is the damage after the cap but before the limits
  // of the stat: 500 against 100 HP leaves 0 HP and still reports 500. A heal neither lifts HP
  // past the maximum nor cuts down HP that was already above it.
  const Case cases[] = {
      {"plain", {}, 30, 0, 100, 100, 50, 100, 70, 50, 30},
      {"capped at 999", {}, 5000, 999, 2000, 2000, 50, 100, 1001, 50, 999},
      {"negative capped", {}, -5000, 999, 10, 3000, 50, 100, 1009, 50, -999},
      {"held at 0", {}, 500, 0, 100, 100, 50, 100, 0, 50, 500},
      {"a heal stops at the maximum", {}, -80, 0, 50, 100, 50, 100, 100, 50, -80},
      {"above the maximum before: kept", {}, -10, 0, 150, 100, 50, 100, 150, 50, -10},
      {"may rise above the maximum", {A::BIT_ABOVEMAXIMUM}, -80, 0, 50, 100, 50, 100, 130, 50, -80},
      {"a stored word at most", {A::BIT_ABOVEMAXIMUM}, -60000, 0, 10, 100, 50, 100, 32767, 50, -60000},
      {"absorb drains to the attacker", {A::BIT_ABSORB}, 30, 0, 100, 100, 50, 100, 70, 80, 30},
      {"absorb: the attacker stops at its maximum", {A::BIT_ABSORB}, 80, 0, 100, 100, 50, 100, 20, 100, 80},
      {"show only", {A::BIT_SHOWONLY}, 30, 0, 100, 100, 50, 100, 100, 50, 30},
      {"show only is not capped", {A::BIT_SHOWONLY}, 5000, 999, 100, 100, 50, 100, 100, 50, 5000},
  };
  for (const Case& c : cases) {
    TestFighter attacker, target;
    target.max[STAT_HP] = c.hpmax;
    target.cur[STAT_HP] = c.hp;
    attacker.max[STAT_HP] = c.attackerhpmax;
    attacker.cur[STAT_HP] = c.attackerhp;
    IntArray a = makeattack(0, c.bits);
    AppliedDamage d = applydamage(a, c.c, STAT_HP, attacker.view(), target.view(), c.cap);
    EXPECT_EQ(target.cur[STAT_HP], c.expecthp) << c.what;
    EXPECT_EQ(attacker.cur[STAT_HP], c.expectattackerhp) << c.what;
    EXPECT_EQ(d.damage, c.expectchange) << c.what;
    EXPECT_EQ(d.targetbefore, c.hp) << c.what;
  }
}

TEST(Costs, MPCostAfterFocus) {
  struct Case {
    int32_t cost, focus, expect;
  };
  // Fractions go up to the next whole number: 10 at focus 25 is 7.5 and costs 8, -5 at 50 is -2.5
  // and gives -2, and 32767 at 1 is 32439.33 and costs 32440. Negative focus does not raise the
  // cost, and focus above 100 turns it into a gain.
  for (Case c : {Case{10, 0, 10}, Case{10, -5, 10}, Case{10, 50, 5}, Case{10, 25, 8}, Case{7, 30, 5},
                 Case{10, 100, 0}, Case{10, 200, -10}, Case{0, 50, 0}, Case{-5, 50, -2}, Case{32767, 1, 32440}})
    EXPECT_EQ(mpcost(c.cost, c.focus), c.expect) << c.cost << " with focus " << c.focus;
}

TEST(Damage, HarmNumbers) {
  EXPECT_EQ(harmnumber(40, false), "40");
  EXPECT_EQ(harmnumber(-40, true), "+40");
  // The magnitude of INT32_MIN does not fit in 32 bits, so it has to be negated in a wider type.
  // The plus sign depends on the flag: a negative number alone does not get one.
  EXPECT_EQ(harmnumber(INT32_MIN, false), "2147483648");
}

// Textboxes: the ".say" record, the text codes, the instead chain with its
// tag words, the advance's conditional words and the line-by-line display.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "game/game.h"
#include "game/inventory.h"
#include "script/script.h"
#include "testutil.h"
#include "game/tags.h"
#include "world/textbox.h"
#include "world/world.h"

namespace {

// One box as the editor stores it; say() packs it into the 400 bytes.
struct SayBox {
  // Text past 38 characters is dropped by say(), and shorter text is filled out with zero bytes.
  std::string lines[8];
  // Indexed by the TB_ constants. In the condition words, 0 does nothing, -1 holds, n holds while
  // tag n is on and -n while tag n is off.
  int words[21] = {};
  int bits = 0;
  std::string choice[2];
  // A positive value turns that tag on when the choice is taken, a negative one turns it off: 20
  // sets tag 20, -21 clears tag 21.
  int choicetag[2] = {};
  int look[7] = {};
};

// Stores the low 16 bits, low byte first, so a negative value goes in as two's complement: -2
// becomes 254, 255. Anything beyond 16 bits is lost.
void putword(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Record layout: lines at 0..303, words at 305..346, box bits at 348, the choices from 349,
// appearance words at 386..399. Bytes 304 and 347 and the two gaps after the choice tags belong to
// no field here and stay zero.
std::vector<uint8_t> say(const std::vector<SayBox>& boxes) {
  // The zero fill matters: the loops below copy only the characters present, so it supplies the
  // padding after short texts.
  std::vector<uint8_t> out(boxes.size() * TEXTBOXBYTES, 0);
  for (size_t n = 0; n < boxes.size(); n++) {
    const SayBox& box = boxes[n];
    size_t base = n * TEXTBOXBYTES;
    for (int i = 0; i < 8; i++)
      for (size_t c = 0; c < box.lines[i].size() && c < 38; c++) out[base + 38 * i + c] = static_cast<uint8_t>(box.lines[i][c]);
    for (int i = 0; i < 21; i++) putword(out, base + 305 + 2 * i, box.words[i]);
    out[base + 348] = static_cast<uint8_t>(box.bits);
    // A choice takes 18 bytes: 15 of text, a two-byte tag word and one unused byte. Choice 0 has
    // its text at 349 and its tag at 364, choice 1 at 367 and 382.
    for (int k = 0; k < 2; k++) {
      for (size_t c = 0; c < box.choice[k].size() && c < 15; c++) out[base + 349 + 18 * k + c] = static_cast<uint8_t>(box.choice[k][c]);
      putword(out, base + 364 + 18 * k, box.choicetag[k]);
    }
    for (int i = 0; i < 7; i++) putword(out, base + 386 + 2 * i, box.look[i]);
  }
  return out;
}

class TextboxTest : public EngineTest {
 protected:
  // The base set-up runs first. The rest puts the shared globals back, since showing and advancing
  // boxes change tags, money, party and inventory, which would otherwise leak from one test into
  // the next.
  void SetUp() override {
    EngineTest::SetUp();
    allocpages();
    defaultuicolors(eng.video.uicolors);
    // The world tables these routines use, back to their start values.
    game.gen.assign(GENWORDS, 0);
    game.tags.assign(TAGWORDS, 0);
    world.loop = LoopState{};
    world.map = MapState{};
    world.textbox = TextboxState{};
    battle = Battle{};
    clearinventory();
    clearscriptstate();
    // Both copies of the game path get the same stem, so lumps written as "game.say" or "game.pal"
    // into the test folder are the ones found.
    world.session.gamebase = dir.file("game");
    game.paths.gamebase = dir.file("game");
    game.paths.workingfolder = dir.path();
    // The number of the last valid textbox; a box above it is shown as invalid, so tests can use
    // boxes 0 to 20 unless they lower this.
    game.gen[39] = 20;
    // A ".pal" lump (new layout, one palette) for the walkabouts that a
    // party change reloads.
    dir.write("game.pal", std::vector<uint8_t>{0x5C, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Comes after the palette lump has been written, so the file is there whenever it is read.
    setpalettegame(dir.file("game"));
    // A party slot holds the hero number plus one, and 0 means an empty slot.
    game.party.hero[0] = 1;  // hero 0 leads
    game.party.partystats.stat[0][ROW_CURRENT][STAT_HP] = 10;
  }
  void writeboxes(const std::vector<SayBox>& boxes) { dir.write("game.say", say(boxes)); }
};

// ---- The record ----------------------------------------------------------------

TEST_F(TextboxTest, DecodesEveryFieldAtItsOffset) {
  SayBox b;
  b.lines[0] = "Hello there";
  b.lines[7] = std::string(38, 'z');
  // Gives 100, -101, 102 and so on up to 120. No two words are alike and the signs alternate, so a
  // wrong offset or a lost sign shows up.
  for (int i = 0; i < 21; i++) b.words[i] = (i % 2 ? -1 : 1) * (100 + i);
  b.bits = BOXBIT_CHOICE | BOXBIT_SOLID;
  b.choice[0] = "Yes";
  // The explicit length is needed, since a plain literal would end at the zero byte and lose the
  // "!".
  b.choice[1] = std::string("No\0!", 4);  // an inner zero byte stays
  b.choicetag[0] = 300;
  b.choicetag[1] = -301;
  for (int i = 0; i < 7; i++) b.look[i] = -3 + i;
  std::vector<uint8_t> bytes = say({b});
  TextboxRecord r;
  decodetextbox(bytes, r);
  // Lines keep their full 38 characters with the zero padding (11 + 27 here), while choice texts
  // lose their trailing zeros.
  EXPECT_EQ(r.lines[0], "Hello there" + std::string(27, '\0'));
  EXPECT_EQ(r.lines[7], std::string(38, 'z'));
  for (int i = 0; i < 21; i++) EXPECT_EQ(r.words[i], b.words[i]) << "word " << i;
  EXPECT_EQ(r.boxbits, 5);
  EXPECT_EQ(r.choicetext[0], "Yes");
  EXPECT_EQ(r.choicetext[1], std::string("No\0!", 4));
  EXPECT_EQ(r.choicetag[0], 300);
  EXPECT_EQ(r.choicetag[1], -301);
  for (int i = 0; i < 7; i++) EXPECT_EQ(r.appearance[i], -3 + i);
}

TEST_F(TextboxTest, ARecordCutShortReadsAsZerosAfterItsEnd) {
  SayBox b;
  b.lines[0] = "Hi";
  b.lines[7] = std::string(38, 'z');
  b.words[0] = -2;
  b.words[20] = 77;
  b.bits = BOXBIT_NOBOX;
  b.choice[1] = "Maybe";
  b.look[6] = 9;
  const std::vector<uint8_t> record = say({b});
  // A second, blank record follows, so that reading beyond the first 400 bytes can be noticed.
  std::vector<uint8_t> twice = say({b, SayBox{}});
  struct Case {
    const char* what;
    size_t bytes;  // of the record given
    std::string line7;
    int word0, word20, bits;
    std::string choice1;
    int look6;
  };
  const std::string zs(38, 'z');
  const std::vector<Case> cases = {
      {"no bytes", 0, std::string(38, '\0'), 0, 0, 0, "", 0},
      {"the lines and half of the last", 8 * 38 - 19, std::string(19, 'z') + std::string(19, '\0'), 0, 0, 0, "", 0},
      {"the lines and the first word's low byte", 8 * 38 + 2, zs, 254, 0, 0, "", 0},
      {"up to the box bits", 348, zs, -2, 77, 0, "", 0},
      {"up to the second choice's third letter", 370, zs, -2, 77, BOXBIT_NOBOX, "May", 0},
      {"all but the last byte", 399, zs, -2, 77, BOXBIT_NOBOX, "Maybe", 9},
      {"the whole record", 400, zs, -2, 77, BOXBIT_NOBOX, "Maybe", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextboxRecord r;
    decodetextbox(std::span<const uint8_t>(record).first(c.bytes), r);
    EXPECT_EQ(r.lines[0], c.bytes == 0 ? std::string(38, '\0') : "Hi" + std::string(36, '\0'));
    EXPECT_EQ(r.lines[7], c.line7);
    EXPECT_EQ(r.words[0], c.word0);
    EXPECT_EQ(r.words[20], c.word20);
    EXPECT_EQ(r.boxbits, c.bits);
    EXPECT_EQ(r.choicetext[1], c.choice1);
    EXPECT_EQ(r.appearance[6], c.look6);
  }
  // Bytes past the record are not part of it.
  twice[TEXTBOXBYTES] = 'X';
  TextboxRecord r;
  decodetextbox(twice, r);
  EXPECT_EQ(r.appearance[6], 9);
  EXPECT_EQ(r.lines[0], "Hi" + std::string(36, '\0'));
}

TEST_F(TextboxTest, BoxAboveTheLastShowsInvalidTextbox) {
  SayBox b;
  b.lines[0] = "real";
  b.words[13] = -1;  // money condition true: must not be used
  b.words[14] = 50;
  // Four records are written, so box 3 does exist in the lump; it is refused because of the limit
  // of 2 set next, not because the file is short.
  writeboxes({b, b, b, b});
  game.gen[39] = 2;
  showtextbox(3);
  EXPECT_EQ(world.loop.showbox, 8);
  // The number asked for is kept, even though the record was not used.
  EXPECT_EQ(world.loop.textboxshown, 3);
  EXPECT_EQ(world.textbox.lines[0], "Invalid textbox" + std::string(23, '\0'));
  for (int w : world.textbox.words) EXPECT_EQ(w, 0);
  EXPECT_EQ(world.textbox.boxbits, 0);
  // With the words zeroed, advancing just closes the box. Had the stored record been used, money
  // would have become 50.
  advancetextbox();
  EXPECT_EQ(world.loop.money, 0);
  EXPECT_EQ(world.loop.showbox, 0);
}

TEST_F(TextboxTest, MissingOrShortLumpGivesZeroRecordsAndALogLine) {
  TextboxRecord r;
  // No "game.say" has been written at this point, so this is the missing-file case.
  loadtextbox(1, r);
  EXPECT_EQ(r.lines[0], std::string(38, '\0'));
  EXPECT_NE(logtext().find("game.say unreadable (ignored)"), std::string::npos);

  SayBox b;
  b.lines[0] = "first";
  b.words[20] = 77;
  std::vector<uint8_t> bytes = say({b});
  bytes.resize(340);  // words 18.. cut off
  dir.write("game.say", bytes);
  loadtextbox(0, r);
  EXPECT_EQ(r.lines[0].substr(0, 5), "first");
  // Word 20 lies at offsets 345..346, past the 340 bytes kept, so the stored 77 reads as 0.
  EXPECT_EQ(r.words[20], 0);
  EXPECT_NE(logtext().find("too short for textbox 0"), std::string::npos);
}

// ---- Text codes ------------------------------------------------------------------

TEST_F(TextboxTest, TextCodesByTable) {
  Party& p = game.party;
  // Slot 0 is emptied so that slot numbers and the count of filled slots differ: P1 is slot 1, but
  // C0 is also slot 1, the first filled one, and C1 is slot 3. C2 finds nothing, because slot 12
  // is in the reserve.
  p.hero[0] = 0;
  p.hero[1] = 4;  // hero 3 in slot 1
  p.names[1] = "Ann";
  p.hero[3] = 6;  // hero 5 in slot 3
  p.names[3] = "Bob";
  p.hero[12] = 8;  // hero 7 in the reserve
  p.names[12] = "Cy";
  scripts.globals[0] = 12;
  scripts.globals[7] = -45;
  scripts.globals[1024] = 9;
  scripts.strings[31].text = "str";
  // In "${V} ${V0}" the search for the closing brace starts past the first one and finds the last.
  // The text between is not a number, so the whole stretch stays as written and the inner code is
  // not replaced either.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Hi ${H3}!", "Hi Ann!"},            // hero record 3 is in the party
      {"${h7}", "Cy"},                      // letter case ignored; the reserve counts
      {"[${H2}]", "[]"},                    // not in the party: nothing
      {"${P1}${P3}", "AnnBob"},             // two codes back to back
      {"[${P2}]", "[]"},                    // empty slot
      {"${P40}", "${P40}"},                 // P stops at 39
      {"${C0} ${C1} [${C2}]", "Ann Bob []"},  // counting filled active slots
      {"${V0}", "12"},                      // number 0 written as 0
      {"${V00}", "12"},
      {"${V7}", "-45"},                     // plain decimal, a minus sign
      {"${V1024}", "9"},
      {"[${V1025}]", "[]"},                 // beyond the globals: nothing
      {"${V-1}", "${V-1}"},                 // negative: as written
      {"${Vx}", "${Vx}"},                   // not a number
      {"${X5}", "${X5}"},                   // unknown letter
      {"${S31}", "str"},
      {"[${S32}]", "[]"},
      {"${V} ${V0}", "${V} ${V0}"},         // "}" is looked for from 4 after "$"
      {"${V0", "${V0"},                     // no "}": nothing more
      {"$${V0}", "$12"},
  };
  // A limit of 0 means the result is not cut; the test below shows the same for -1.
  for (const Case& c : cases) EXPECT_EQ(substitutecodes(c.in, 0), c.out) << c.in;
}

TEST_F(TextboxTest, ReplacementIsNotScannedAgainAndTheLineIsCut) {
  // The string's own text is a code. It must come out literally, while the real code after it in
  // the line still becomes 5.
  scripts.strings[0].text = "${V0}";
  scripts.globals[0] = 5;
  EXPECT_EQ(substitutecodes("${S0}${V0}", 0), "${V0}5");
  game.party.names[0] = "Maximilian";
  // The cut applies after replacement: "Dear " takes 5 of the 12 characters, which leaves 7 of the
  // name.
  EXPECT_EQ(substitutecodes("Dear ${P0}, hello", 12), "Dear Maximil");
  EXPECT_EQ(substitutecodes(std::string(50, 'a'), -1).size(), 50u);
}

// ---- Show and advance ------------------------------------------------------------

TEST_F(TextboxTest, InsteadChainWithTagsAndAChoice) {
  std::vector<SayBox> boxes(5);
  // 0 -> 1 while tag 5 is on; 1 -> 2 always; 2 names itself, so 2 is shown.
  boxes[0].lines[0] = "zero";
  boxes[0].words[TB_INSTEADIF] = 5;
  boxes[0].words[TB_INSTEAD] = 1;
  boxes[0].words[TB_SETTAGSIF] = -1;  // only the shown box sets tags
  boxes[0].words[TB_SETTAG1] = 40;
  boxes[1].words[TB_INSTEADIF] = -1;
  boxes[1].words[TB_INSTEAD] = 2;
  boxes[2].lines[0] = "Hello ${C0}";
  boxes[2].words[TB_INSTEADIF] = -1;
  boxes[2].words[TB_INSTEAD] = 2;
  // Tag 5 is on, so box 2 turns tag 10 on and, through the negative word, tag 11 off as it is
  // shown.
  boxes[2].words[TB_SETTAGSIF] = 5;
  boxes[2].words[TB_SETTAG1] = 10;
  boxes[2].words[TB_SETTAG2] = -11;
  boxes[2].bits = BOXBIT_CHOICE;
  boxes[2].choice[0] = "Yes";
  boxes[2].choice[1] = "No";
  boxes[2].choicetag[0] = 20;
  boxes[2].choicetag[1] = -21;
  boxes[2].words[TB_MONEYIF] = 20;  // only when "Yes" was taken
  boxes[2].words[TB_MONEY] = 100;
  // This relies on order: the choice must change its tag before the condition words are judged, or
  // tag 21 would still be on and the box would close instead.
  boxes[2].words[TB_NEXTIF] = -21;  // after "No": the next box
  boxes[2].words[TB_NEXT] = 3;
  boxes[3].lines[0] = "next";
  boxes[3].words[TB_MONEYIF] = -1;
  boxes[3].words[TB_MONEY] = -30;
  writeboxes(boxes);
  game.party.names[0] = "Kay";
  settag(5, 1);
  // Tags 11 and 21 start on, as clearing them could not be observed otherwise.
  settag(11, 1);
  settag(21, 1);

  showtextbox(0);
  EXPECT_EQ(world.loop.textboxshown, 2);
  EXPECT_EQ(world.textbox.lines[0].substr(0, 9), "Hello Kay");
  EXPECT_EQ(istag(10), 1);
  EXPECT_EQ(istag(11), 0);
  EXPECT_EQ(istag(40), 0);
  EXPECT_EQ(world.textbox.choicetext[1], "No");
  EXPECT_EQ(world.loop.showbox, 8);

  world.loop.money = 10;
  // Stands in for the frames of drawing that count showbox down from 8 to 1, where the whole text
  // is visible.
  world.loop.showbox = 1;
  // Picks the second choice, "No"; showing the next box puts the cursor back to 0.
  world.loop.choicecursor = 1;
  advancetextbox();
  EXPECT_EQ(istag(21), 0);
  EXPECT_EQ(world.loop.money, 10);  // tag 20 is off
  EXPECT_EQ(world.loop.textboxshown, 3);
  EXPECT_EQ(world.loop.showbox, 8);
  EXPECT_EQ(world.loop.choicecursor, 0);

  world.loop.showbox = 1;
  advancetextbox();
  EXPECT_EQ(world.loop.money, 0);  // 10 - 30, held at 0
  EXPECT_EQ(world.loop.showbox, 0);
  EXPECT_EQ(world.loop.textboxshown, -1);
  EXPECT_EQ(world.loop.talknpc, -1);

  // Without tag 5 box 0 is itself shown and sets its tags.
  settag(5, 0);
  showtextbox(0);
  EXPECT_EQ(world.loop.textboxshown, 0);
  EXPECT_EQ(istag(40), 1);
}

TEST_F(TextboxTest, InsteadChainThatComesBackStopsAtTheRevisitedBox) {
  // The walk is 0, 1, 2 and then 1 again. It ends at the second arrival at box 1, which is shown;
  // without such a stop it would run forever.
  std::vector<SayBox> boxes(3);
  boxes[0].words[TB_INSTEADIF] = -1;
  boxes[0].words[TB_INSTEAD] = 1;
  boxes[1].words[TB_INSTEADIF] = -1;
  boxes[1].words[TB_INSTEAD] = 2;
  boxes[2].words[TB_INSTEADIF] = -1;
  boxes[2].words[TB_INSTEAD] = 1;  // 1 -> 2 -> 1 ...
  boxes[1].lines[0] = "one";
  writeboxes(boxes);
  showtextbox(0);
  EXPECT_EQ(world.loop.textboxshown, 1);
  EXPECT_EQ(world.textbox.lines[0].substr(0, 3), "one");
  EXPECT_EQ(world.loop.showbox, 8);
}

TEST_F(TextboxTest, MoneyIsHeldWithinItsRange) {
  // Money stays within 0 and 2000000000. The third case would give 2000029990 and is held at the
  // top, the second would give -5 and is held at 0.
  struct Case {
    int before, add, after;
  } cases[] = {{5, 10, 15}, {5, -10, 0}, {1999999990, 30000, 2000000000}, {0, -1, 0}};
  for (const Case& c : cases) {
    SayBox b;
    b.words[TB_MONEYIF] = -1;
    b.words[TB_MONEY] = c.add;
    writeboxes({b});
    world.loop.money = c.before;
    showtextbox(0);
    advancetextbox();
    EXPECT_EQ(world.loop.money, c.after) << c.before << " + " << c.add;
  }
}

TEST_F(TextboxTest, ConditionWordsAllZeroDoNothing) {
  SayBox b;
  b.words[TB_SETTAG1] = 30;
  b.words[TB_MONEY] = 100;
  b.words[TB_ITEM] = 3;
  b.words[TB_HERO] = -1;  // would remove the only hero
  b.words[TB_LOCKHERO] = -1;
  writeboxes({b});
  showtextbox(0);
  advancetextbox();
  EXPECT_EQ(istag(30), 0);
  EXPECT_EQ(world.loop.money, 0);
  EXPECT_EQ(countitem(3), 0);
  EXPECT_EQ(game.party.hero[0], 1);
  EXPECT_EQ(slotlocked(game.party, 0), 0);
}

TEST_F(TextboxTest, ItemsAndLocks) {
  // Item words hold the item number plus one, negative to take one away, and countitem() takes the
  // same numbering. The lock word runs the other way round: negative locks, positive unlocks.
  SayBox give, take;
  give.words[TB_ITEMIF] = -1;
  give.words[TB_ITEM] = 3;  // one of item 2
  give.words[TB_PARTYIF] = -1;
  give.words[TB_LOCKHERO] = -1;  // lock hero 0
  take.words[TB_ITEMIF] = -1;
  take.words[TB_ITEM] = -3;
  take.words[TB_PARTYIF] = -1;
  take.words[TB_LOCKHERO] = 1;  // unlock hero 0
  writeboxes({give, take});
  showtextbox(0);
  advancetextbox();
  // Showing the box a second time adds another item, but the hero must stay locked: the word sets
  // the lock and does not toggle it.
  showtextbox(0);
  advancetextbox();
  EXPECT_EQ(countitem(3), 2);
  EXPECT_NE(slotlocked(game.party, 0), 0);
  showtextbox(1);
  advancetextbox();
  EXPECT_EQ(countitem(3), 1);
  EXPECT_EQ(slotlocked(game.party, 0), 0);
}

TEST_F(TextboxTest, PartyRemovalKeepsTheLastHeroAndRefillsTheActiveParty) {
  SayBox remove0, remove2;
  remove0.words[TB_PARTYIF] = -1;
  remove0.words[TB_HERO] = -1;  // hero 0
  remove2.words[TB_PARTYIF] = -1;
  remove2.words[TB_HERO] = -3;  // hero 2
  writeboxes({remove0, remove2});
  showtextbox(0);
  advancetextbox();
  EXPECT_EQ(game.party.hero[0], 1);  // the last hero stays

  // With a second hero in the party, even one in the reserve, hero 0 is no longer the last, so the
  // same box may now remove it.
  game.party.hero[9] = 3;  // hero 2 in the reserve
  game.party.names[9] = "Res";
  showtextbox(0);
  advancetextbox();
  // slot 0 emptied; the active party is empty, so slot 9 comes to slot 0
  EXPECT_EQ(game.party.hero[0], 3);
  EXPECT_EQ(game.party.names[0], "Res");
  EXPECT_EQ(game.party.hero[9], 0);
}

TEST_F(TextboxTest, SwappingHeroesInAndOut) {
  SayBox in, out;
  in.words[TB_PARTYIF] = -1;
  in.words[TB_SWAPHERO] = 3;  // hero 2 into the active party
  out.words[TB_PARTYIF] = -1;
  out.words[TB_SWAPHERO] = -1;  // hero 0 out of it
  writeboxes({in, out});
  // Hero 2 waits in reserve slot 20 and moves to slot 1, the first empty active slot, leaving slot
  // 20 empty.
  game.party.hero[20] = 3;
  showtextbox(0);
  advancetextbox();
  EXPECT_EQ(game.party.hero[1], 3);
  EXPECT_EQ(game.party.hero[20], 0);
  showtextbox(1);
  advancetextbox();
  // Slot 0 stays empty and hero 2 stays in slot 1: no refill happens, as the active party still
  // has a member.
  EXPECT_EQ(game.party.hero[0], 0);
  EXPECT_EQ(game.party.hero[40], 1);  // the first empty slot from 40 down
  EXPECT_EQ(game.party.hero[1], 3);
}

TEST_F(TextboxTest, TalkerWithFacingOneTurnsBackWhenTheBoxCloses) {
  SayBox b;
  writeboxes({b});
  // Ids count from one while the definitions count from zero, so id 3 uses npcdefs[2], whose word
  // 5 holds the facing rule.
  world.map.npcs[4].id = 3;
  world.map.npcs[4].dir = 0;
  world.map.npcdefs[2][5] = 1;
  world.loop.talknpc = 4;
  // The direction to go back to; the NPC itself now faces 0, so the change to 2 is visible.
  world.loop.talkerdir = 2;
  showtextbox(0);
  advancetextbox();
  EXPECT_EQ(world.map.npcs[4].dir, 2);
  EXPECT_EQ(world.loop.talknpc, -1);
}

// ---- Drawing ---------------------------------------------------------------------

TEST_F(TextboxTest, OneMoreLineEachFrameAndTheBoxWhereItsWordsPutIt) {
  SayBox b;
  b.bits = BOXBIT_SOLID;
  b.look[LOOK_Y] = 5;
  writeboxes({b});
  showtextbox(0);
  std::vector<int> seen;
  for (int frame = 0; frame < 9; frame++) {
    // Recorded before drawing, so the first entry is the starting 8. Each draw lowers it by one
    // until it rests at 1, hence the two ones at the end.
    seen.push_back(world.loop.showbox);
    drawtextbox(1);
  }
  EXPECT_EQ(seen, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 1}));
  // the box is centred at y 5 * 4 + 48 = 68, 88 high: its edge covers rows
  // 24..112
  pageclear(1);
  drawtextbox(1);
  const uint8_t* px = pagepixels(1);
  // True when any pixel of the row differs from 0, the value the page was cleared to.
  auto rowused = [&](int y) {
    for (int x = 0; x < PAGEW; x++)
      if (px[y * PAGEW + x]) return true;
    return false;
  };
  // Half of 88 is 44, so the edges lie at 68 - 44 = 24 and 68 + 44 = 112, both included; the rows
  // just outside must stay blank.
  EXPECT_FALSE(rowused(23));
  EXPECT_TRUE(rowused(24));
  EXPECT_TRUE(rowused(112));
  EXPECT_FALSE(rowused(113));
}

TEST_F(TextboxTest, NoBoxBitDrawsNoBox) {
  SayBox b;
  b.bits = BOXBIT_NOBOX;
  writeboxes({b});
  showtextbox(0);
  pageclear(1);
  drawtextbox(1);
  const uint8_t* px = pagepixels(1);
  int used = 0;
  for (int i = 0; i < PAGESIZE; i++) used += px[i] != 0;
  EXPECT_EQ(used, 0);  // line 0 is empty, and no box
}

}  // namespace

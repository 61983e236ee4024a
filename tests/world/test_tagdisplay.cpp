// The tag names of their lump and the F4 tag display.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/records.h"
#include "engine/video.h"
#include "game/game.h"
#include "game/tags.h"
#include "testutil.h"
#include "world/tagdisplay.h"
#include "world/world.h"

namespace {

// Packs test words into the stored byte form, so a lump can be written as plain numbers.
std::vector<uint8_t> wordbytes(const std::vector<int>& words) {
  return storedwordbytes(IntArray(words.begin(), words.end()));
}

class TagsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    game.gen.assign(GENWORDS, 0);
    game.tags.assign(TAGWORDS, 0);
    // The cursor test counts its steps from 0, so no cursor or top row may carry over from an
    // earlier test.
    world.textbox = TextboxState{};
    // Must share its stem with the "game.tmn" that the tests write, since tagname takes only a tag
    // number and finds the lump through this base.
    world.session.gamebase = dir.file("game");
  }
};

TEST_F(TagsTest, NamesFromTheLump) {
  // A record is 21 words, a length and then 20 character slots, so tag n starts at word 21 * n and
  // this lump holds tags 0 to 3.
  std::vector<int> words(21 * 4, 0);
  // tag 1: "Door"; tag 2: 25 characters claimed (20 used), values clamped
  const char* door = "Door";
  words[21] = 4;
  for (int i = 0; i < 4; i++) words[21 + 1 + i] = door[i];
  words[42] = 25;
  for (int i = 0; i < 20; i++) words[42 + 1 + i] = 'a' + i;
  words[42 + 1] = 300;  // clamped to 255
  words[42 + 2] = -4;   // clamped to 0
  dir.write("game.tmn", wordbytes(words));
  EXPECT_EQ(tagname(1), "Door");
  std::string long_ = tagname(2);
  // Stops the test here on a wrong size, as the lines below index into the string.
  ASSERT_EQ(long_.size(), 20u);
  EXPECT_EQ(static_cast<uint8_t>(long_[0]), 255);
  EXPECT_EQ(long_[1], '\0');
  // The slots held 'a' to 't'; the first two were overwritten, which leaves the 18 letters from
  // 'c'.
  EXPECT_EQ(long_.substr(2), "cdefghijklmnopqrst");
  EXPECT_EQ(tagname(3), "");    // zero length
  EXPECT_EQ(tagname(400), "");  // beyond the lump
  EXPECT_EQ(tagname(-1), "");
}

TEST(TagNameBytes, ARecordCutShortReadsAsZerosAfterItsEnd) {
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    std::string name;
  };
  // Words are low byte first and a missing byte counts as 0, so {3} still gives length 3 and three
  // zero characters. FF FF reads as -1, which yields an empty name. Names with zeros need an
  // explicit size, or the literal would end at the first one.
  const std::vector<Case> cases = {
      {"no bytes", {}, ""},
      {"a length word's low byte", {3}, std::string(3, '\0')},
      {"the length alone", {3, 0}, std::string(3, '\0')},
      {"a character's low byte", {2, 0, 'a', 0, 'b'}, "ab"},
      {"a low byte then nothing", {3, 0, 'a', 0, 0xE9}, std::string("a\xE9\0", 3)},
      {"a negative length", {0xFF, 0xFF, 'a', 0}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decodetagname(c.record), c.name) << c.what;
}

TEST_F(TagsTest, MissingNameLumpGivesEmptyNames) { EXPECT_EQ(tagname(5), ""); }

class TagDisplayTest : public TagsTest {
 protected:
  void SetUp() override {
    TagsTest::SetUp();
    allocpages();
  }
  void press(int code) {
    for (int& k : eng.input.snapshot) k = 0;
    eng.input.snapshot[code] = 3;
  }
  void pressctrl(int code) {
    // Has to come first, because press clears the whole snapshot and would drop the Ctrl key.
    press(code);
    eng.input.snapshot[29] = 1;
  }
};

TEST_F(TagDisplayTest, CursorMovesWithinItsRangeAndTheTopFollows) {
  TextboxState& tb = world.textbox;
  press(74);  // keypad minus at 0 stays at 0
  tagdisplay(1);
  EXPECT_EQ(tb.tagcursor, 0);
  for (int i = 0; i < 7; i++) {
    press(i % 2 ? 78 : 13);  // keypad plus and equals
    tagdisplay(1);
  }
  EXPECT_EQ(tb.tagcursor, 7);
  // The top trails the cursor by at most four rows: 7 - 4 = 3. Stepping back to 6 stays inside
  // rows 3 to 7, so the top holds still.
  EXPECT_EQ(tb.tagtop, 3);
  press(12);
  tagdisplay(1);
  EXPECT_EQ(tb.tagcursor, 6);
  EXPECT_EQ(tb.tagtop, 3);
  tb.tagcursor = 1999;
  press(78);
  tagdisplay(1);
  EXPECT_EQ(tb.tagcursor, 1999);
  EXPECT_EQ(tb.tagtop, 1995);
}

TEST_F(TagDisplayTest, CtrlTurnsTheCursorTagOnAndOff) {
  TextboxState& tb = world.textbox;
  tb.tagcursor = 44;
  pressctrl(78);
  tagdisplay(1);
  EXPECT_EQ(istag(44), 1);
  EXPECT_EQ(tb.tagcursor, 44);
  pressctrl(74);
  tagdisplay(1);
  EXPECT_EQ(istag(44), 0);
  EXPECT_EQ(tb.tagcursor, 44);
}

TEST_F(TagDisplayTest, DrawsTheCheckeredPanelOnly) {
  // A nonzero colour is needed, since the count below treats 0 as undrawn.
  eng.video.uicolors[14] = 77;
  pageclear(1);
  press(0);
  tagdisplay(1);
  const uint8_t* px = pagepixels(1);
  int panel = 0, outside = 0;
  for (int y = 0; y < PAGEH; y++)
    for (int x = 0; x < PAGEW; x++) {
      if (px[y * PAGEW + x] == 0) continue;
      if (x < 208 && y < 50)
        panel++;
      else
        outside++;
    }
  EXPECT_GT(panel, 0);
  EXPECT_EQ(outside, 0);
}

}  // namespace

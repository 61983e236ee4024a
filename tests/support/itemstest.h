// Shared fixture of the items tests: a small game built from YAML sources
// into a folder of lumps that the record readers use, with fresh world,
// battle and items tables.
#pragma once

#include <string>
#include <vector>

#include "battle/battle.h"
#include "game/game.h"
#include "game/levels.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "engine/records.h"
#include "engine/video.h"
#include "gamesource.h"
#include "game/inventory.h"
#include "platform/platform.h"
#include "screens/items.h"
#include "script/script.h"
#include "testutil.h"
#include "game/tags.h"
#include "world/world.h"

class ItemsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    resetworld();
    resetgamedata();
    resetbattle();
    resetscripts();
    resetitems();
    allocpages();
    plat::setscriptedinput({});  // the platform keeps it across runs
  }

  // Builds the game of game.yaml text `source` and points every reader at
  // its lumps; false (with the builder's error in `error`) on failure.
  bool makegame(const std::string& source) {
    plat::makedir(dir.file("src/"));
    dir.write("src/game.yaml", source);
    dir.write("src/home.yaml", "legend: {'.': 0}\ntiles: |\n  ....\n  ....\n");
    std::vector<std::string> warnings;
    if (!buildgame(dir.file("src/"), dir.file("g.rpgdir"), warnings, error)) return false;
    std::string folder = dir.file("g.rpgdir/");
    game.paths.gamebase = folder + "game";
    game.paths.workingfolder = folder;
    world.session.gamebase = folder + "game";
    world.session.workingfolder = folder;
    setglobaltextfile(folder + "game.stt");
    setbinsizefile(folder + "binsize.bin");
    bsaveload(folder + "game.gen", game.gen, "general data missing");
    loadtagtables();
    // The game's palettes, interface colours and font, for what screens draw.
    defaultuicolors(eng.video.uicolors);
    setpalettegame(folder + "game");
    loadmasterpalette(eng.palette.master, genword(GEN_MASTERPALETTE));
    loadfont(folder + "game");
    return true;
  }

  // Puts hero record `hero` into party slot `slot` as it joins.
  void join(int hero, int slot) { addhero(hero + 1, slot, game.party.partystats); }

  int32_t& cur(int slot, int stat) { return game.party.partystats.stat[slot][ROW_CURRENT][stat]; }
  int32_t& max(int slot, int stat) { return game.party.partystats.stat[slot][ROW_MAXIMUM][stat]; }

  // Adds count of item number n.
  static void give(int n, int count) {
    int item = n + 1;
    additem(item, count);
  }

  void TearDown() override {
    if (video) closevideo();
    EngineTest::TearDown();
  }

  // Plays key events of the input-file syntax ("200 down", "400 space"),
  // their times counted from now, to the screens run next.
  void keys(const std::string& script) {
    if (!video) {
      setdisplayoption("zoom", 1);  // output pixels are page pixels
      initvideo();
    }
    video = true;
    std::vector<plat::InputEvent> events;
    std::string problem;
    ASSERT_TRUE(plat::parseinputscript(script, events, problem)) << problem;
    int64_t now = plat::ticksms();
    for (plat::InputEvent& e : events) e.ms += now;
    // Keys still down from the last script (a screen that ended on a press
    // leaves its release unplayed) come up first.
    for (int code = 1; code < 128; code++) events.insert(events.begin(), plat::InputEvent{now, code, false});
    plat::setscriptedinput(events);
  }

  // The last picture shown, as the BMP file a shot would write.
  static std::vector<uint8_t> lastshown() {
    std::vector<uint8_t> out(BMPSIZE);
    if (plat::outputpixels().size() == PAGESIZE) encodebmp(plat::outputpixels().data(), eng.palette.master, out.data());
    return out;
  }

  std::string error;
  bool video = false;
};

// The start of every test game: base "game", one map, two heroes.
inline const char* GAMEHEAD =
    "title: Items Test\nbase: game\nmaps: [home.yaml]\nstart: {map: home, x: 1, y: 1}\n";

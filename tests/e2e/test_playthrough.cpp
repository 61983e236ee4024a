// Whole play-throughs of the demo with a new-game script that saves, shops,
// fights and loads one after the other; the first one ends in a lost battle,
// and a new game starts from the title. The sanitizer build of the program runs them too: the shop screen of
// the second play-through draws the map that the new game's map entry loaded
// (its map drawing once read the arrays of the first play-through, freed by
// that entry).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "gamerun.h"

namespace {

namespace fs = std::filesystem;

class PlaythroughTest : public GameRunTest {
 protected:
  // The demo's sources with `commands` (one a line) run first by its
  // new-game script.
  void builddemo(const std::string& commands) {
    fs::copy(sourcepath("demo"), dir.file("src"), fs::copy_options::recursive);
    std::string plot = readtext(dir.file("src/scripts/plot.vsc"));
    const std::string head = "script newgame {\n";
    auto at = plot.find(head);
    ASSERT_NE(at, std::string::npos);
    plot.insert(at + head.size(), commands);
    dir.write("src/scripts/plot.vsc", plot);
    build({});
  }
};

TEST_F(PlaythroughTest, ASecondPlaythroughShopsOverItsOwnMap) {
  builddemo(
      "moneyadd(5000)\nslotsave(1)\nshoprun(0)\nbattlerequest(0)\nshoprun(1)\nbattlerequest(1)\nslotsave(2)\n"
      "battlerequest(2)\nshoprun(2)\nbattlerequest(3)\nslotloadrequest(1)\n");
  // Through the title; the cancel key leaves the first shop; the party,
  // never told to fight, loses the first battle, and the game is over. On
  // the title again: the load screen (slot 1 is in use), up to "New Game",
  // and the new game's script opens the first shop again at once.
  std::string input = "1500 enter\n";
  for (int t = 2500; t < 20000; t += 700) input += tap("esc", t);
  input += tap("enter", 73000) + tap("up", 74500) + tap("enter", 75000);
  auto state = play(input, 78000);
  EXPECT_EQ(state["lastslot"], 0);  // a new game, not the loaded one
  EXPECT_EQ(state["money"], 5050);  // the demo's 50 and the script's 5000
  EXPECT_EQ(state["itemsscreen"]["name"], "shop");  // the first shop is open
}

}  // namespace

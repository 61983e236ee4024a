// The living map end to end: NPCs that are pushed, stepped on and give
// their item once, a textbox chain with an instead box and a choice, and a
// vehicle boarded, ridden, refused a dismount while airborne, left, and
// ridden through a door. Small games made with the builder, played
// headless with scripted keys; the state dump tells the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "gamerun.h"

namespace {

using LivingTest = GameRunTest;

// One hero in a game of the given maps; items: Potion (item 0).
std::string game(const std::string& maps, const std::string& more = "") {
  return "title: Living\nstart: {map: a, x: 1, y: 1}\noptions: [skiptitle, skipload]\n"
         "heroes: [{name: Ann, stats: {hp: 30}}]\nitems: [{name: Potion}]\n"
         "maps: [" + maps + "]\n" + more;
}

const char* OPEN =
    "legend: {'.': 0}\n"
    "tiles: |\n  ......\n  ......\n  ......\n";

TEST_F(LivingTest, PushedOnlyInTheDirectionsItsPushTypeAllows) {
  build({{"game.yaml", game("a.yaml")},
         {"a.yaml", std::string(OPEN) +
                        "npcdefs: [{id: crate, push: any, facing: none}, {id: cart, push: horizontal, facing: none}]\n"
                        "npcs: [{def: crate, x: 2, y: 1}, {def: cart, x: 1, y: 2}]\n"}});
  // East into the crate: it slides a tile, the leader stays. Then south
  // into the cart, which only moves sideways.
  auto state = play(hold("right", READY, 40) + hold("down", READY + 600, 40), READY + 1500);
  EXPECT_EQ(state["x"], 20);
  EXPECT_EQ(state["y"], 20);
  EXPECT_EQ(state["dir"], 2);
  EXPECT_EQ(npc(state, 0)["x"], 60);
  EXPECT_EQ(npc(state, 0)["y"], 20);
  EXPECT_EQ(npc(state, 1)["x"], 20);
  EXPECT_EQ(npc(state, 1)["y"], 40);
}

TEST_F(LivingTest, StepOnNpcFiresOncePerStep) {
  build({{"game.yaml", game("a.yaml")},
         {"a.yaml", std::string(OPEN) +
                        "npcdefs: [{id: plate, activation: step, item: Potion, facing: none}]\n"
                        "npcs: [{def: plate, x: 2, y: 1}]\n"}});
  // Onto the plate and a second of standing on it; then off and on again.
  auto first = play(hold("right", READY, 100), READY + 1200);
  EXPECT_EQ(first["x"], 40);
  EXPECT_EQ(first["inventory"], nlohmann::json::parse("[[0, 1]]"));
  auto twice = play(hold("right", READY, 100) + hold("left", READY + 1200, 100) + hold("right", READY + 2000, 100),
                    READY + 3000);
  EXPECT_EQ(twice["x"], 40);
  EXPECT_EQ(twice["inventory"], nlohmann::json::parse("[[0, 2]]"));
}

TEST_F(LivingTest, OneTimeNpcGivesItsItemOnlyOnceAcrossMapReentry) {
  build({{"game.yaml", game("a.yaml, b.yaml")},
         {"a.yaml", std::string(OPEN) +
                        "doors: [{id: out, x: 3, y: 1}]\n"
                        "links: [{door: out, map: b, dest: in}]\n"
                        "npcdefs: [{id: chest, onetime: 4, item: Potion, facing: none}]\n"
                        "npcs: [{def: chest, x: 1, y: 2}]\n"},
         {"b.yaml",
          "legend: {'.': 0}\ntiles: |\n  .....\n  .....\n"
          "doors: [{id: in, x: 1, y: 0}, {id: back, x: 3, y: 0}]\n"
          "links: [{door: in, map: a, dest: out}, {door: back, map: a, dest: out}]\n"}});
  // Face the chest and open it; walk out by the door, come back by the
  // other door, walk back beside the chest's place and use again.
  std::string input = hold("down", READY, 40) + tap("space", 2000) + hold("right", 2300, 350) +
                      hold("right", 5000, 350) + hold("left", 8500, 350) + hold("down", 9500, 40) +
                      tap("space", 9800);
  auto state = play(input, 10500);
  EXPECT_EQ(state["map"], 0);
  EXPECT_TRUE(hastag(state, 1004));
  EXPECT_LT(npc(state, 0)["id"].get<int>(), 0);  // placed anew, hidden by its flag
  EXPECT_EQ(state["inventory"], nlohmann::json::parse("[[0, 1]]"));
}

TEST_F(LivingTest, TextboxChainWithInsteadAndChoice) {
  build({{"game.yaml", game("a.yaml", "tags: [metelder, helps]\ntextboxes: textboxes.yaml\n")},
         {"textboxes.yaml",
          "- id: greet\n  text: Hello there.\n  instead: {if: metelder, box: again}\n"
          "  settags: {tags: [metelder]}\n  next: {box: ask}\n"
          "- id: ask\n  text: Will you help?\n"
          "  choice: [{text: Yes, tag: helps}, {text: No, tag: '!helps'}]\n"
          "- id: again\n  text: Back again?\n"},
         {"a.yaml", std::string(OPEN) + "npcdefs: [{id: elder, textbox: greet}]\nnpcs: [{def: elder, x: 2, y: 1}]\n"}});
  std::string talk = hold("right", READY, 40) + tap("space", 2000);
  auto greeted = play(talk, 2600);
  EXPECT_EQ(greeted["textbox"], 1);
  EXPECT_EQ(greeted["showbox"], 1);
  EXPECT_TRUE(hastag(greeted, 2));
  EXPECT_FALSE(hastag(greeted, 3));
  std::string next = talk + tap("space", 2700);
  auto asked = play(next, 3200);
  EXPECT_EQ(asked["textbox"], 2);
  EXPECT_EQ(asked["choice"], 0);
  auto down = play(next + tap("down", 3300), 3600);
  EXPECT_EQ(down["textbox"], 2);
  EXPECT_EQ(down["choice"], 1);
  // "No": the box closes with helps off; the next talk shows the instead box.
  std::string no = next + tap("down", 3300) + tap("space", 3700);
  auto closed = play(no, 4100);
  EXPECT_EQ(closed["textbox"], -1);
  EXPECT_EQ(closed["showbox"], 0);
  EXPECT_FALSE(hastag(closed, 3));
  auto again = play(no + tap("space", 4200), 4800);
  EXPECT_EQ(again["textbox"], 3);
  EXPECT_TRUE(hastag(again, 2));
  // "Yes" (down, then up again) sets helps.
  auto yes = play(next + tap("down", 3300) + tap("up", 3500) + tap("space", 3800), 4300);
  EXPECT_EQ(yes["textbox"], -1);
  EXPECT_TRUE(hastag(yes, 3));
}

TEST_F(LivingTest, TextboxAboveTheLastOneShowsInvalidTextboxAndDoesNothing) {
  build({{"game.yaml", game("a.yaml", "tags: [seen]\ntextboxes: [{id: one, text: One., settags: {tags: [seen]}}]\n")},
         {"a.yaml", std::string(OPEN) + "npcdefs: [{id: ghost, words: {4: 50}}]\nnpcs: [{def: ghost, x: 2, y: 1}]\n"}});
  std::string talk = hold("right", READY, 40) + tap("space", 2000);
  auto shown = play(talk, 2600);
  EXPECT_EQ(shown["textbox"], 50);
  EXPECT_EQ(shown["showbox"], 1);
  auto closed = play(talk + tap("space", 2700), 3200);
  EXPECT_EQ(closed["textbox"], -1);
  EXPECT_EQ(closed["tags"], nlohmann::json::array());
  EXPECT_EQ(closed["money"], shown["money"]);
  EXPECT_EQ(closed["map"], 0);
  EXPECT_EQ(closed["x"], 20);
}

// The party dies on a harm tile while a textbox is up: the box goes, and a
// death script that waits for the textbox goes on at once.
TEST_F(LivingTest, DeathTakesTheTextboxAwayForTheDeathScript) {
  build({{"game.yaml", game("a.yaml",
                            "newgame: start\ndeath: fallen\nscripts: [plot.vsc]\n"
                            "textboxes: [{id: hi, text: Hello.}]\n")},
         {"a.yaml",
          "legend: {'.': 0, h: 1}\nharmdamage: 999\ntiles: |\n  ....\n  ..h.\n"
          "walls: {'.': [], h: harm}\npassability: |\n  ....\n  ..h.\n"},
         {"plot.vsc",
          "script start {\n  textboxrequest(textbox_hi)\n  herostep(0, 1, 1)\n}\n"
          "script fallen {\n  waitfortextbox()\n  tagassign(9, true)\n}\n"}});
  auto state = play("", READY + 1500);
  EXPECT_EQ(state["hp"][0], 0);
  EXPECT_EQ(state["showbox"], 0);
  EXPECT_EQ(state["textbox"], -1);
  EXPECT_EQ(state["gameover"], 0);  // the death script runs
  EXPECT_EQ(state["tags"], nlohmann::json::array({9}));
}

// A script advances the box it asked for, then asks to advance again with
// no box up: the second does nothing (the gift is not given twice).
TEST_F(LivingTest, ScriptAdvancesOnlyABoxThatIsShown) {
  build({{"game.yaml", game("a.yaml",
                            "newgame: start\nscripts: [plot.vsc]\n"
                            "textboxes: [{id: gift, text: Take this., money: 5}]\n")},
         {"a.yaml", OPEN},
         {"plot.vsc",
          "script start {\n  textboxrequest(textbox_gift)\n  wait(10)\n  textboxadvance()\n"
          "  wait(2)\n  textboxadvance()\n  tagassign(9, true)\n}\n"}});
  auto state = play("", READY + 1000);
  EXPECT_TRUE(hastag(state, 9));
  EXPECT_EQ(state["showbox"], 0);
  EXPECT_EQ(state["money"], 5);
}

TEST_F(LivingTest, BoatBoardsRisesRefusesADismountAloftAndLeavesOnMarkedGround) {
  build({{"game.yaml",
          game("a.yaml", "vehicles: [{id: boat, height: 10, usekey: dismount, menukey: nothing, dismounttest: A}]\n")},
         {"a.yaml",
          "legend: {'.': 0}\n"
          "tiles: |\n  ......\n  ......\n  ......\n"
          "walls: {'.': [], a: [A]}\n"
          "passability: |\n  ......\n  ...a..\n  ......\n"
          "npcdefs: [{id: boat, vehicle: boat, facing: none}]\n"
          "npcs: [{def: boat, x: 2, y: 1}]\n"}});
  std::string board = hold("right", READY, 40) + tap("space", 2000);
  auto aloft = play(board, 2800);
  ASSERT_EQ(aloft["vehicle"][0], -1);
  EXPECT_EQ(aloft["vehicle"][5], 0);  // the boat's instance
  EXPECT_EQ(aloft["vehicle"][6], 0);  // no phase: boarded and risen
  EXPECT_EQ(aloft["x"], 40);
  EXPECT_EQ(aloft["caravan"][0]["z"], 10);
  // The use key on a plain tile: down, refused, up again.
  std::string refused = board + tap("space", 2900);
  auto lowering = play(refused, 3050);
  EXPECT_LT(lowering["caravan"][0]["z"].get<int>(), 10);
  EXPECT_EQ(lowering["vehicle"][0], -1);
  auto risen = play(refused, 3800);
  EXPECT_EQ(risen["vehicle"][0], -1);
  EXPECT_EQ(risen["vehicle"][6], 0);
  EXPECT_EQ(risen["caravan"][0]["z"], 10);
  // The menu key does nothing on this boat; one step east onto the marked
  // tile, then the use key again.
  std::string left = refused + hold("esc", 3900, 40) + hold("right", 4000, 100) + tap("space", 4600);
  auto moved = play(left, 4500);
  EXPECT_EQ(moved["x"], 60);
  EXPECT_EQ(npc(moved, 0)["x"], 60);  // the boat goes along
  EXPECT_EQ(moved["vehicle"][0], -1);
  auto ashore = play(left, 5600);
  EXPECT_EQ(ashore["vehicle"], nlohmann::json(std::vector<int>(22, 0)));
  EXPECT_EQ(ashore["x"], 60);
  EXPECT_EQ(ashore["caravan"][0]["z"], 0);
  EXPECT_EQ(npc(ashore, 0)["x"], 60);
  // Walking on leaves the boat behind.
  auto walked = play(left + hold("right", 5700, 100), 6500);
  EXPECT_EQ(walked["x"], 80);
  EXPECT_EQ(npc(walked, 0)["x"], 60);
}

TEST_F(LivingTest, DoorIsRiddenThroughOnlyWithTheDoorBit) {
  for (bool doors : {false, true}) {
    SCOPED_TRACE(doors ? "doors" : "no doors");
    build({{"game.yaml", game("a.yaml, b.yaml",
                              std::string("textboxes: [{id: bye, text: Ashore.}]\n"
                                          "vehicles: [{id: cart, ondismount: {textbox: bye}") +
                                  (doors ? ", doors: true" : "") + "}]\n")},
           {"a.yaml", std::string(OPEN) +
                          "doors: [{id: out, x: 3, y: 1}]\n"
                          "links: [{door: out, map: b, dest: in}]\n"
                          "npcdefs: [{id: cart, vehicle: cart, facing: none}]\n"
                          "npcs: [{def: cart, x: 2, y: 1}]\n"},
           {"b.yaml", "legend: {'.': 0}\ntiles: |\n  .....\n  .....\n  .....\n"
                      "doors: [{id: in, x: 2, y: 2}]\n"}});
    auto state = play(hold("right", READY, 40) + tap("space", 2000) + hold("right", 2500, 100), 4200);
    if (doors) {
      EXPECT_EQ(state["map"], 1);
      EXPECT_EQ(state["x"], 40);
      EXPECT_EQ(state["y"], 40);
      // The ride ended on the way, with its dismounting textbox.
      EXPECT_EQ(state["vehicle"], nlohmann::json(std::vector<int>(22, 0)));
      EXPECT_EQ(state["textbox"], 1);
    } else {
      EXPECT_EQ(state["map"], 0);
      EXPECT_EQ(state["x"], 60);
      EXPECT_EQ(state["vehicle"][0], -1);
      EXPECT_EQ(state["textbox"], -1);
    }
  }
}

}  // namespace

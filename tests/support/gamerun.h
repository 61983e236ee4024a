// End-to-end games: sources written into a scratch folder, built with the
// game builder in-process, and played by the real program headless with
// scripted keys; the state dump tells the outcome.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testutil.h"

// Keys given after this virtual time reach the walking game of a game that
// skips its title (three fades of 32 steps come first).
constexpr int READY = 1800;

class GameRunTest : public ::testing::Test {
 public:
  using Files = std::map<std::string, std::string>;

  // A key held from `at` for `ms` milliseconds, and a tap.
  static std::string hold(const std::string& key, int at, int ms);
  static std::string tap(const std::string& key, int at);
  static bool hastag(const nlohmann::json& state, int tag);
  // The dump entry of NPC instance i (null when it is not there).
  static nlohmann::json npc(const nlohmann::json& state, int i);

 protected:
  ScratchDir dir;

  // Builds the game from source files (name -> text) into dir/game.rpg.
  void build(const Files& files);
  // Plays dir/game.rpg (or game, when given) headless with the input for
  // runfor virtual ms in dir, with --seed 1; returns the state dump.
  nlohmann::json play(const std::string& input, int runfor, const std::vector<std::string>& extra = {},
                      const std::string& game = "");
  // What the run logged to g_debug.txt.
  std::string log() const;
};

/*
 * Writes a game's source text into a scratch folder, builds it there and plays it with the real
 * program, handing back the state dump as JSON. build has to come before play unless play is given
 * another game, because play falls back on the game.rpg that build wrote. The static helpers make
 * the lines of the key script and pick values out of the dump.
 */
#include "gamerun.h"

#include <algorithm>
#include <filesystem>

#include "gamesource.h"

void GameRunTest::build(const Files& files) {
  for (const auto& [name, text] : files) {
    std::filesystem::create_directories(std::filesystem::path(dir.file("src/" + name)).parent_path());
    dir.write("src/" + name, text);
  }
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(buildgame(dir.file("src"), dir.file("game.rpg"), warnings, error)) << error;
}

nlohmann::json GameRunTest::play(const std::string& input, int runfor, const std::vector<std::string>& extra,
                                 const std::string& game) {
  dir.write("input.txt", input);
  std::vector<std::string> args = {"--headless", "--seed", "1", "--input", dir.file("input.txt"),
                                   "--run-for", std::to_string(runfor), "--dump-state", dir.file("state.json")};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(game.empty() ? dir.file("game.rpg") : game);
  int pid = spawnbuilt("veltamor", args, {"TMPDIR=" + dir.path().substr(0, dir.path().size() - 1)}, dir.path(),
                       dir.file("output.txt"));
  // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failed run the
  // parse below still happens and throws when the dump is missing.
  EXPECT_EQ(waitbuilt(pid), 0) << readtext(dir.file("output.txt"));
  return nlohmann::json::parse(readtext(dir.file("state.json")));
}

std::string GameRunTest::log() const { return readtext(dir.file("g_debug.txt")); }

std::string GameRunTest::hold(const std::string& key, int at, int ms) {
  // hold("right", 2000, 500) gives "2000 right down" and "2500 right up".
  return std::to_string(at) + " " + key + " down\n" + std::to_string(at + ms) + " " + key + " up\n";
}

std::string GameRunTest::tap(const std::string& key, int at) { return std::to_string(at) + " " + key + "\n"; }

bool GameRunTest::hastag(const nlohmann::json& state, int tag) {
  auto tags = state["tags"].get<std::vector<int>>();
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

nlohmann::json GameRunTest::npc(const nlohmann::json& state, int i) {
  for (const auto& n : state["npcs"])
    if (n["index"] == i) return n;
  return nlohmann::json();
}

// End to end: a game given as an unpacked folder plays from a private
// working folder; the folder itself is only read, whatever the run derives
// from it (script members, map states) is written elsewhere and gone after.
#include <map>
#include <string>
#include <vector>

#include "gamerun.h"
#include "gamesource.h"
#include "platform/platform.h"

namespace {

using GameFolderTest = GameRunTest;

// Every file of the folder with its contents.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const plat::DirEntry& e : plat::listdir(folder)) out[e.name] = readtext(folder + e.name);
  return out;
}

TEST_F(GameFolderTest, TheFolderIsOnlyRead) {
  build(Files{
           {"game.yaml",
            "title: Folder\nstart: {map: room, x: 1, y: 1}\noptions: [skiptitle, skipload]\n"
            "heroes: [{name: Ann, stats: {hp: 30}}]\nmaps: [room.yaml]\nscripts: [plot.vsc]\nnewgame: begin\n"},
           {"room.yaml", "legend: {'.': 0}\nnpcstate: remember\ntiles: |\n  ....\n  ....\n"},
           {"plot.vsc", "global 1 started\nscript begin {\n  started = 1\n}\n"}});
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(buildgame(dir.file("src"), dir.file("game.rpgdir"), warnings, error)) << error;
  std::string folder = dir.file("game.rpgdir/");
  auto before = snapshot(folder);
  ASSERT_TRUE(before.count("archinym.lmp"));
  auto state = play("", READY + 500, {}, folder);
  EXPECT_EQ(state["globals"]["1"], 1) << "the scripts ran";
  EXPECT_EQ(snapshot(folder), before);
  for (const plat::DirEntry& e : plat::listdir(dir.path()))
    EXPECT_NE(e.name.rfind("veltamor-", 0), 0u) << "a working folder was left: " << e.name;
}

}  // namespace

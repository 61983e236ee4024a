// End to end: the lump tool packs a game, the program runs it headless with a
// private working folder under TMPDIR, takes a shot and removes the folder;
// two runs side by side keep to their own folders; damaged or hostile
// archives cannot write outside the destination.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/archive.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct FoundationRun : ::testing::Test {
  ScratchDir dir;
  std::string tmp, game, cwd;
  void SetUp() override {
    tmp = dir.path() + "tmp/";
    cwd = dir.path() + "cwd/";
    ASSERT_TRUE(plat::makedir(tmp));
    ASSERT_TRUE(plat::makedir(cwd));
    ASSERT_TRUE(plat::makedir(dir.path() + "lumps"));
    dir.write("lumps/archinym.lmp", "quest\r\nveltamor test\r\n");
    dir.write("lumps/QUEST.GEN", Bytes(400, 1));
    dir.write("lumps/empty.lmp", "");
    game = dir.file("quest.rpg");
    std::string out;
    ASSERT_EQ(runbuilt("veltamor-lump", {"pack", game, dir.path() + "lumps"}, &out), 0) << out;
  }
  std::vector<std::string> ownfolders() const { return runfolders(tmp); }
  std::vector<std::string> env() const { return {"TMPDIR=" + tmp}; }
  static bool validbmp(const Bytes& b) {
    return b.size() == 65078 && b[0] == 'B' && b[1] == 'M' && b[10] == 0x36 && b[11] == 0x04 && b[18] == 0x40 &&
           b[19] == 0x01 && b[22] == 200 && b[28] == 8;
  }
};

TEST_F(FoundationRun, LumpToolListsExtractsAndPacks) {
  std::string out;
  ASSERT_EQ(runbuilt("veltamor-lump", {"list", game}, &out), 0) << out;
  EXPECT_NE(out.find("archinym.lmp"), std::string::npos);
  EXPECT_NE(out.find("       400  quest.gen"), std::string::npos);
  EXPECT_NE(out.find("         0  empty.lmp"), std::string::npos);
  ASSERT_EQ(runbuilt("veltamor-lump", {"extract", game, "-o", dir.path() + "x"}, &out), 0) << out;
  EXPECT_EQ(dir.read("x/quest.gen"), Bytes(400, 1));
  EXPECT_TRUE(dir.exists("x/empty.lmp"));
  ASSERT_EQ(runbuilt("veltamor-lump", {"extract", game, "QUEST.GEN", "-o", dir.path() + "y"}, &out), 0) << out;
  EXPECT_EQ(plat::listdir(dir.path() + "y").size(), 1u);
  EXPECT_NE(runbuilt("veltamor-lump", {"list", dir.file("none.rpg")}, &out), 0);
  EXPECT_NE(runbuilt("veltamor-lump", {"pack", dir.file("p.rpg"), dir.file("none")}, &out), 0);
  EXPECT_NE(out.find("cannot read"), std::string::npos);
}

// Every mistake is named on stderr with a non-zero exit; the lumps that are
// there are still extracted.
TEST_F(FoundationRun, LumpToolNamesEachMistake) {
  ASSERT_TRUE(plat::makedir(dir.path() + "nothing"));
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"extract", game, "nosuchlump", "-o", dir.path() + "z"}, "veltamor-lump: " + game + " has no lump nosuchlump\n"},
      {{"extract", game, "quest.gen", "*.bin", "-o", dir.path() + "z"},
       "veltamor-lump: " + game + " has no lump *.bin\n"},
      {{"list", dir.file("none.rpg")}, "veltamor-lump: cannot read " + dir.file("none.rpg") + "\n"},
      {{"pack", dir.file("p.rpg"), dir.path() + "nothing"},
       "veltamor-lump: no files to pack into " + dir.file("p.rpg") + "\n"},
      {{"pack", dir.file("p.rpg"), dir.file("lumps/QUEST.GEN"), dir.path() + "lumps"},
       "veltamor-lump: two inputs give the lump QUEST.GEN\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(runbuilt("veltamor-lump", c.args, &out), 1) << c.args[0] << " " << c.args[2];
    EXPECT_EQ(out, c.says);
  }
  EXPECT_EQ(dir.read("z/quest.gen"), Bytes(400, 1));
  EXPECT_FALSE(dir.exists("p.rpg"));
}

TEST_F(FoundationRun, HeadlessRunTakesTheShotAndRemovesItsFolder) {
  std::string shot = dir.file("shot.bmp");
  int pid = spawnbuilt("veltamor", {"--headless", "--run-for", "500", "--shot", "400:" + shot, game}, env(), cwd,
                       dir.file("out.txt"));
  ASSERT_GT(pid, 0);
  // The game has no master palette: the run ends on the fatal screen, a
  // failure.
  EXPECT_EQ(waitbuilt(pid), 1) << readtext(dir.file("out.txt"));
  EXPECT_TRUE(validbmp(dir.read("shot.bmp")));
  EXPECT_TRUE(ownfolders().empty());
}

// Waits (in real time, as a safety net only) until the run pid has made its
// working folder; returns it, or "" if the run ended first.
static std::string folderof(const FoundationRun& t, int pid) {
  for (int i = 0; i < 3000; i++) {
    for (const std::string& f : t.ownfolders())
      if (readtext(f + "/owner.pid") == std::to_string(pid) + "\n" && plat::isdir(f + "/playing.tmp")) return f;
    if (::kill(pid, 0) != 0) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

TEST_F(FoundationRun, RunsSideBySideKeepToTheirOwnFolders) {
  // A long run stays up while a short one comes and goes.
  int longrun = spawnbuilt("veltamor", {"--headless", "--run-for", "100000000", game}, env(), cwd);
  ASSERT_GT(longrun, 0);
  // Whatever happens below, the long run does not outlive the test.
  struct Reaper {
    int pid;
    ~Reaper() {
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) waitbuilt(pid);
    }
  } reaper{longrun};
  std::string folder = folderof(*this, longrun);
  ASSERT_FALSE(folder.empty());
  struct stat st;
  for (const std::string& f : {folder, folder + "/playing.tmp"}) {
    ASSERT_EQ(::lstat(f.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
    EXPECT_EQ(st.st_uid, ::getuid());
  }
  for (int i = 0; i < 200 && !plat::isfile(folder + "/playing.tmp/quest.gen"); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(plat::isfile(folder + "/playing.tmp/quest.gen"));

  std::string shot = dir.file("short.bmp");
  EXPECT_EQ(runbuilt("veltamor", {"--headless", "--run-for", "300", "--shot", "200:" + shot, game}, nullptr, env()), 0);
  EXPECT_TRUE(validbmp(dir.read("short.bmp")));
  EXPECT_EQ(ownfolders(), std::vector<std::string>{folder});  // the short run's own is gone, the other kept
  EXPECT_TRUE(plat::isfile(folder + "/playing.tmp/quest.gen"));

  // The long run is ended from outside: its folder stays behind, and the next
  // run removes it, since its owner is gone.
  ::kill(longrun, SIGKILL);
  EXPECT_EQ(waitbuilt(longrun), 128 + SIGKILL);
  reaper.pid = 0;
  EXPECT_TRUE(plat::isdir(folder));
  EXPECT_EQ(runbuilt("veltamor", {"--headless", "--run-for", "100", game}, nullptr, env()), 0);
  EXPECT_TRUE(ownfolders().empty());
}

TEST_F(FoundationRun, HostileArchiveCannotWriteOutside) {
  dir.write("victim", "precious");
  Bytes hostile = joinbytes({lumpentry("archinym.lmp", "quest\r\n"), lumpentry("quest.gen", "g"),
                             lumpentry("../escaped", "bad"), lumpentry("after", "never")});
  dir.write("hostile.rpg", hostile);
  int pid = spawnbuilt("veltamor", {"--headless", "--run-for", "200", dir.file("hostile.rpg")}, env(), cwd);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(waitbuilt(pid), 0);
  EXPECT_TRUE(ownfolders().empty());
  EXPECT_FALSE(plat::isfile(tmp + "escaped"));
  EXPECT_NE(readtext(cwd + "g_debug.txt").find("unsafe lump name ../escaped"), std::string::npos)
      << "the run writes its log in its current folder: " << cwd;

  // The lump tool: a link planted in the destination is replaced, and the
  // "../" name ends the extraction with an error.
  std::string x = dir.path() + "x/";
  ASSERT_TRUE(plat::makedir(x));
  ASSERT_EQ(::symlink(dir.file("victim").c_str(), (x + "quest.gen").c_str()), 0);
  std::string out;
  EXPECT_EQ(runbuilt("veltamor-lump", {"extract", dir.file("hostile.rpg"), "-o", x}, &out), 1);
  EXPECT_NE(out.find("unsafe lump name ../escaped"), std::string::npos) << out;
  EXPECT_EQ(readtext(dir.file("victim")), "precious");
  EXPECT_EQ(readtext(x + "quest.gen"), "g");
  EXPECT_FALSE(dir.exists("escaped"));
  EXPECT_FALSE(plat::isfile(x + "after"));
}

}  // namespace

// End to end: command-line mistakes end the program before anything opens,
// with one line on the error output naming the mistake and exit code 2; a
// plain name finds NAME.rpg in the current folder.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "testutil.h"

namespace {

// Each test gets a fresh scratch folder with two parts: cwd/, where the program runs and finds its
// sample files, and tmp/, handed over as TMPDIR. Keeping them apart lets a test list tmp/ to see
// whether a run left anything there.
struct CommandLine : ::testing::Test {
  ScratchDir dir;
  std::string cwd, tmp;
  void SetUp() override {
    cwd = dir.path() + "cwd/";
    tmp = dir.path() + "tmp/";
    ASSERT_TRUE(plat::makedir(cwd));
    ASSERT_TRUE(plat::makedir(tmp));
    // An empty folder, used both as a game folder without archinym.lmp and as an output path that
    // is already a folder.
    ASSERT_TRUE(plat::makedir(cwd + "nogame"));
    // The right ending but no lumps inside, so it is refused for its contents.
    dir.write("cwd/notes.rpg", "hi\n");
    // The reverse: real lumps under the wrong ending, so only the name can be the reason for
    // refusal.
    dir.write("cwd/notes.txt", joinbytes({lumpentry("archinym.lmp", "quest\r\n"), lumpentry("quest.gen", "g")}));
    dir.write("cwd/keys.txt", "100 esc\n");
    // Twenty digits, more than 64 bits can hold, so the time has to be caught while it is being
    // parsed.
    dir.write("cwd/late.txt", "99999999999999999999 esc\n");
    // The one good game here. The table's option cases name it so that the option is their only
    // mistake.
    dir.write("cwd/quest.rpg",
              joinbytes({lumpentry("archinym.lmp", "quest\r\n"), lumpentry("quest.gen", std::string(400, '\1'))}));
    // Neither a regular file nor a folder. Opening a pipe that has no writer blocks, so the
    // program must look at the file type first or the run would hang.
    ASSERT_EQ(::mkfifo((cwd + "fifo").c_str(), 0600), 0);
  }
  // Runs the program in cwd; returns the exit code and fills err with what
  // it printed.
  int run(const std::vector<std::string>& args, std::string& err) {
    std::string outfile = dir.file("out.txt");
    int pid = spawnbuilt("veltamor", args, {"TMPDIR=" + tmp}, cwd, outfile);
    int code = waitbuilt(pid);
    // Read only after the wait, when the output is complete.
    err = readtext(outfile);
    return code;
  }
};

TEST_F(CommandLine, MistakesAreNamedInOneLineWithExitCode2) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"missing.rpg"}, "veltamor: missing.rpg: no such file\n"},
      {{"missing"}, "veltamor: missing: no such file\n"},
      {{"notes.rpg"}, "veltamor: notes.rpg: not a game (no archinym.lmp)\n"},
      {{"nogame"}, "veltamor: nogame: not a game (no archinym.lmp)\n"},
      {{"notes.txt"}, "veltamor: notes.txt: not a game (a game file ends in .rpg)\n"},
      {{"fifo"}, "veltamor: fifo: not a game file\n"},
      {{"--bogus", "quest.rpg"}, "veltamor: unknown option --bogus (see --help)\n"},
      {{"-q", "quest.rpg"}, "veltamor: unknown option -q (see --help)\n"},
      {{"-W", "quest.rpg"}, "veltamor: unknown option -W (see --help)\n"},
      {{"-z", "9", "quest.rpg"}, "veltamor: -z 9: the value must be 1, 2 or 3\n"},
      {{"-zoom", "0", "quest.rpg"}, "veltamor: -zoom 0: the value must be 1, 2 or 3\n"},
      {{"-d", "7", "quest.rpg"}, "veltamor: -d 7: the value must be 8, 24 or 32\n"},
      {{"-b", "5", "quest.rpg"}, "veltamor: -b 5: the value must be 0 or 1\n"},
      {{"quest.rpg", "-z"}, "veltamor: -z needs a value: 1, 2 or 3\n"},
      {{"-z", "foo.rpg"}, "veltamor: -z needs a value: 1, 2 or 3\n"},
      {{"quest.rpg", "notes.rpg"}, "veltamor: more than one game given: quest.rpg and notes.rpg\n"},
      {{"--input", "/missing", "quest.rpg"}, "veltamor: --input /missing: no such file\n"},
      {{"--input", "late.txt", "quest.rpg"}, "veltamor: late.txt: line 1: the time 99999999999999999999 is out of range\n"},
      {{"--shot", "100:/missing/x.bmp", "quest.rpg"}, "veltamor: --shot 100:/missing/x.bmp: no such folder /missing/\n"},
      {{"--shot", "100:nogame", "quest.rpg"}, "veltamor: --shot 100:nogame: nogame is a folder\n"},
      {{"--dump-state", "/missing/d.json", "quest.rpg"}, "veltamor: --dump-state /missing/d.json: no such folder /missing/\n"},
      {{"--run-for", "-3", "quest.rpg"}, "veltamor: --run-for -3: not a time in milliseconds from 0 to 1099511627776\n"},
      {{"--soundfont", "fifo", "quest.rpg"}, "veltamor: --soundfont fifo: not a regular file\n"},
      {{"--save-path", "/missing", "quest.rpg"}, "veltamor: --save-path /missing: no such folder\n"},
      {{"--save-path", "notes.rpg", "quest.rpg"}, "veltamor: --save-path notes.rpg: no such folder\n"},
      {{"--log", "/missing/g.txt", "quest.rpg"}, "veltamor: --log /missing/g.txt: no such folder /missing/\n"},
      {{"--log", "nogame", "quest.rpg"}, "veltamor: --log nogame: nogame is a folder\n"},
  };
  for (const auto& c : cases) {
    // The time limit ends a run that wrongly accepts its arguments, so the case fails on its exit
    // code instead of waiting for a player.
    std::vector<std::string> args = {"--headless", "--run-for", "100"};
    // The --run-for case brings its own bad value, so the good one is left out.
    if (c.args[0] == "--run-for") args = {"--headless"};
    // The case's arguments go last, so a closing "-z" really has nothing after it.
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string err;
    EXPECT_EQ(run(args, err), 2) << c.args[0];
    EXPECT_EQ(err, c.message) << c.args[0];
  }
  // Nothing was started: no working folder was made.
  EXPECT_TRUE(plat::listdir(tmp).empty());
}

TEST_F(CommandLine, PlainNameFindsTheGameInTheCurrentFolder) {
  std::string err;
  EXPECT_EQ(run({"--headless", "--run-for", "200", "quest"}, err), 0) << err;
  // Values inside the ranges that the messages above name. "/w" must pass as an option: taken for
  // a second game it would give exit code 2.
  EXPECT_EQ(run({"--headless", "--run-for", "200", "-z", "3", "-b", "1", "-d", "32", "/w", "quest.rpg"}, err), 0)
      << err;
}

}  // namespace

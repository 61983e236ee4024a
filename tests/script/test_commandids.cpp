// The checked-in command-id header names exactly the commands of the
// command-name table, each with its number; every command of the table has
// a handler.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "script/commandids.h"
#include "script/commandnames.h"
#include "script/script.h"
#include "testutil.h"

// Reads the header as text and collects its names by number, then walks the command table and
// compares both ways: a command needs its name in upper case, and a number without a command must
// have none.
TEST(CommandIds, HeaderMatchesTheNameTable) {
  std::string text = readtext(sourcepath("src/script/commandids.h"));
  std::map<int, std::string> byid;
  std::regex entry(R"(  CMD_([A-Z0-9_]+) = (\d+),)");
  for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
    int id = std::stoi((*it)[2]);
    EXPECT_EQ(byid.count(id), 0u) << "number " << id << " named twice";
    byid[id] = (*it)[1];
  }
  std::set<std::string> seen;
  for (int id = 0; id < COMMANDCOUNT; id++) {
    const char* name = commandname(id);
    if (name == nullptr) {
      EXPECT_EQ(byid.count(id), 0u) << "CMD_" << byid[id] << " names a number without a command";
      continue;
    }
    std::string upper(name);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Enumerator names must be unique, so when a command's name was already seen at a lower
    // number, the later one carries its number as a suffix: a second "foo" at 12 becomes FOO_12.
    if (!seen.insert(upper).second) {
      upper += '_';
      upper += std::to_string(id);
    }
    ASSERT_EQ(byid.count(id), 1u) << name << " (" << id << ") has no CMD_ name; run scripts/gencommandids.py";
    EXPECT_EQ(byid[id], upper) << "command " << id;
  }
  EXPECT_EQ(CMD_WAITFORKEY, 9);
  EXPECT_EQ(CMD_EXPSET, 272);
}

// Commands of the name table that are left without a handler on purpose,
// each with its reason. None is: a new command in the table gets its
// handler, or an entry here saying why not.
const std::set<int> LEFTOUT = {};

class CommandTable : public EngineTest {};

TEST_F(CommandTable, EveryNamedCommandHasAHandlerAndEveryHandlerAName) {
  for (int id = 0; id < COMMANDCOUNT; id++) {
    const char* name = commandname(id);
    bool handled = scripts.commands[id] != nullptr;
    if (name == nullptr) {
      EXPECT_FALSE(handled) << "number " << id << " has a handler but no name in the command table";
    } else if (LEFTOUT.count(id)) {
      EXPECT_FALSE(handled) << name << " (" << id << ") is handled: take it out of LEFTOUT";
    } else {
      EXPECT_TRUE(handled) << name << " (" << id << ") has no handler; register one or list it in LEFTOUT";
    }
  }
}

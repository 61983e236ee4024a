// The browser's list built from prepared folder trees, checked as data; the
// title file reader; the mounted volumes and their labels.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "browser/browselist.h"
#include "browsertest.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Listing = std::vector<std::pair<int, std::string>>;  // kind, display

// Reduces the browser's shared entry array to kind and display, so a test can compare a whole list
// in one check. It reads just the first browser.count entries, because the array is larger than
// the list.
Listing listing() {
  Listing out;
  for (int i = 0; i < browser.count; i++) out.push_back({browser.entries[i].kind, browser.entries[i].display});
  return out;
}

// A title file is two records of 40 bytes: a two-byte length, low byte first, then up to 38 bytes
// of text. The title comes first and the caption starts at byte 40.
TEST(BrowseTitle, RecordsOfAnyBytes) {
  Bytes titleonly = titlefile("T", "");
  // Cut to exactly the title record, so that bytes appended to it later begin the caption record.
  titleonly.resize(40);
  struct Case {
    const char* what;
    Bytes data;
    std::string title, caption;
  };
  // In "length above 38" the length 200 is held to 38. Bytes 40 and 41 are then read as the
  // caption's length, 0x7878, which is held to 38 too, but just 20 of the 62 bytes remain. A
  // length of FF FF is read as -1 and gives no text.
  std::vector<Case> cases = {
      {"both records", titlefile("Quest", "A caption"), "Quest", "A caption"},
      {"nothing", {}, "", ""},
      {"one byte", {7}, "", ""},
      {"length past the end", {10, 0, 'a', 'b'}, "ab", ""},
      {"negative length", {0xFF, 0xFF, 'a', 'b'}, "", ""},
      {"length above 38", joinbytes({{200, 0}, Bytes(60, 'x')}), std::string(38, 'x'), std::string(20, 'x')},
      {"caption cut short", joinbytes({titleonly, {5, 0, 'c', 'a'}}),
       "T", "ca"},
      {"zero and high bytes kept", {3, 0, 0, 0xE9, 0xFF}, std::string("\0\xE9\xFF", 3), ""},
  };
  for (const Case& c : cases) {
    // Both strings start non-empty, so a parser that returned early without clearing its outputs
    // would fail the empty cases.
    std::string title = "old", caption = "old";
    parsebrowsetitle(c.data, title, caption);
    EXPECT_EQ(title, c.title) << c.what;
    EXPECT_EQ(caption, c.caption) << c.what;
  }
}

TEST(BrowseSort, NamesIgnoreCaseThenKindsStably) {
  EXPECT_LT(comparedisplay("alpha", "Beta"), 0);
  EXPECT_GT(comparedisplay("beta", "ALPHA"), 0);
  EXPECT_EQ(comparedisplay("ab", "abc"), 0);  // a prefix stays where it is
  BrowseEntry e[6];
  // "abc" stands before "ab" on purpose: the two compare as equal, so a stable sort must leave
  // them in this order.
  const std::pair<int, const char*> in[6] = {{BROWSE_GAME, "Beta"}, {BROWSE_SUBFOLDER, "zeta"},
                                             {BROWSE_GAME, "alpha"}, {BROWSE_GAME, "abc"},
                                             {BROWSE_GAME, "ab"}, {BROWSE_SUBFOLDER, "Sub"}};
  for (int i = 0; i < 6; i++) e[i] = BrowseEntry{in[i].second, in[i].second, "", in[i].first};
  sortbrowseentries(e, 0, 6);
  std::vector<std::string> names;
  for (const BrowseEntry& x : e) names.push_back(x.display);
  // Subfolders come before games although "Beta" was first in the input; names are compared within
  // one kind.
  EXPECT_EQ(names, (std::vector<std::string>{"Sub", "zeta", "abc", "ab", "alpha", "Beta"}));
}

TEST_F(BrowserTest, FolderTreeListsPlacesPathFoldersAndTitledGames) {
  maketree();
  browser.path = home + "games/";
  buildbrowselist(nullptr);
  // The checks below index into this order: places at 0 and 1, the path at 2 and 3, subfolders
  // from 4, games from 6 to 12 and the unusable folder at 13. Games without a readable title show
  // their file name, and "The Quest" sorts by its title, not by "Quest.rpgdir".
  Listing expected = {
      {BROWSE_DRIVE, "/"},
      {BROWSE_DRIVE, "~/"},
      {BROWSE_PATHFOLDER, "~/"},
      {BROWSE_PATHFOLDER, "games/"},
      {BROWSE_SUBFOLDER, "sub"},
      {BROWSE_SUBFOLDER, "zeta"},
      {BROWSE_GAME, "alpha"},
      {BROWSE_GAME, "Beta"},
      {BROWSE_GAME, "corrupt.rpg"},
      {BROWSE_GAME, "Cut short"},
      {BROWSE_GAME, "emptytitle.rpg"},
      {BROWSE_GAME, "plain.rpg"},
      {BROWSE_GAME, "The Quest"},
      {BROWSE_UNUSABLE, "bare.rpgdir"},  // a game folder without archinym.lmp
  };
  EXPECT_EQ(listing(), expected);
  EXPECT_EQ(browser.entries[6].caption, "First of all");
  EXPECT_EQ(browser.entries[6].name, "alpha.rpg");
  EXPECT_EQ(browser.entries[12].name, "Quest.rpgdir");
  EXPECT_EQ(browser.cursor, 6);  // the first game
  // A path entry displays one component, so its full folder has to be put together from the
  // entries before it.
  EXPECT_EQ(pathentryfolder(3), home + "games/");
  EXPECT_EQ(pathentryfolder(2), home);
  EXPECT_EQ(displaypath(browser.path), "~/games/");
}

TEST_F(BrowserTest, HiddenEntriesOnlyWhenAsked) {
  maketree();
  browser.path = home + "games/";
  browser.showhidden = true;
  buildbrowselist(nullptr);
  Listing l = listing();
  // A dot sorts before letters, so the hidden names lead their kinds: entry 4 is the first
  // subfolder, and with three subfolders the games start at 7. The two extra entries raise the
  // total from 14 to 16.
  EXPECT_EQ(l[4], (std::pair<int, std::string>{BROWSE_SUBFOLDER, ".hidden"}));
  EXPECT_EQ(l[7], (std::pair<int, std::string>{BROWSE_GAME, ".secret.rpg"}));
  EXPECT_EQ(l.size(), 16u);
}

TEST_F(BrowserTest, OutsideHomeThePathStartsAtTheRoot) {
  // The scratch folder does not lie under this home, so the path cannot be shortened to "~/".
  browser.home = "/nonexistent-home/";
  browser.path = dir.path();
  buildbrowselist(nullptr);
  ASSERT_GE(browser.count, 3);
  EXPECT_EQ(browser.entries[1].kind, BROWSE_DRIVE);  // the home folder is still a place
  EXPECT_EQ(browser.entries[2].kind, BROWSE_ROOT);
  EXPECT_EQ(browser.entries[2].display, "/");
  // The root and one entry a component: the last is the current folder.
  int last = 2;
  while (last + 1 < browser.count && browser.entries[last + 1].kind == BROWSE_PATHFOLDER) last++;
  EXPECT_EQ(pathentryfolder(last), dir.path());
  EXPECT_EQ(browser.cursor, last);  // no game: the current folder
}

TEST_F(BrowserTest, AtMost256EntriesFromAFolderOf300Games) {
  ASSERT_TRUE(plat::makedir(home + "many"));
  // The three-digit numbers make the order of names the order of creation, so the entries that
  // survive the cut are known.
  for (int i = 0; i < 300; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "many/g%03d.rpg", i);
    dir.write("home/" + std::string(name), "");
  }
  browser.path = home + "many/";
  buildbrowselist(nullptr);
  EXPECT_EQ(browser.count, BROWSEMAX);
  EXPECT_EQ(browser.entries[4].display, "g000.rpg");
  // Two places and two path entries take the first four positions, which leaves 252 for games:
  // g000 to g251. The last 48 are dropped.
  EXPECT_EQ(browser.entries[BROWSEMAX - 1].display, "g251.rpg");
}

TEST_F(BrowserTest, ANewListShowsTheCursorAmongTheVisibleRows) {
  // Twenty subfolders put the only game at entry 24, past the 17 rows shown
  // from the top the previous folder left.
  ASSERT_TRUE(plat::makedir(home + "deep"));
  for (int i = 0; i < 20; i++) ASSERT_TRUE(plat::makedir(home + "deep/f" + std::to_string(10 + i)));
  dir.write("home/deep/only.rpg", "");
  browser.path = home + "deep/";
  browser.top = 0;
  buildbrowselist(nullptr);
  ASSERT_EQ(browser.entries[browser.cursor].display, "only.rpg");
  // The cursor is at 24 and 17 rows are shown, so the top must have moved from 0 to 8.
  EXPECT_EQ(browser.cursor - browser.top, BROWSEROWS - 1);  // the last row shown
}

TEST_F(BrowserTest, LongPlaceNamesKeepTheirOwnFolderAndLabelOnTheBar) {
  const std::string longname(40, 'x');
  struct Case {
    std::string path, suffix, shown;
  } cases[] = {
      {"/media/u/CARD/", "", "/media/u/CARD/"},
      {home + "games/", " <Veltamor games>", "~/games/ <Veltamor games>"},
      {"/usr/local/share/veltamor/games/", " <Veltamor games>", ".../veltamor/games/ <Veltamor games>"},
      {"/media/veltamor-user/USB STICK/", " <My Games>", ".../USB STICK/ <My Games>"},
      {"/media/veltamor-user/USB STICK/", " (not ready)", ".../USB STICK/ (not ready)"},
      // A folder too long by itself is still shown whole, after ".../".
      {"/media/u/" + longname + "/", "", ".../" + longname + "/"},
      {"/" + longname + "/", "", "/" + longname + "/"},
  };
  // A long path loses whole folders from its front while the suffix stays complete. The last case
  // has no leading folder to drop, so it gets no ".../".
  for (const Case& c : cases) EXPECT_EQ(placename(c.path, c.suffix), c.shown) << c.path;
}

TEST_F(BrowserTest, HostileEntriesAreListedOrSkipped) {
  ASSERT_TRUE(plat::makedir(home + "odd"));
  std::string odd = home + "odd/";
  ASSERT_EQ(::symlink("loop", (odd + "loop").c_str()), 0);           // a link to itself
  ASSERT_EQ(::symlink("missing.rpg", (odd + "gone.rpg").c_str()), 0);  // dangling
  ASSERT_EQ(::symlink(".", (odd + "self").c_str()), 0);               // a folder loop
  // Opening a pipe for reading waits until something writes to it, so a browser that opened this
  // as a game file would hang the test.
  ASSERT_EQ(::mkfifo((odd + "pipe.rpg").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((odd + "pipe.rpgdir").c_str(), 0644), 0);
  // The literal is split because b, a and d are hex digits and would otherwise be taken into the
  // \xfe escape.
  dir.write("home/odd/\xff\xfe" "bad.rpg", "");
  ASSERT_TRUE(plat::makedir(odd + "piped.rpgdir"));
  // Here the pipe sits where a game folder's title file belongs. The folder must still be listed,
  // without waiting on the pipe.
  ASSERT_EQ(::mkfifo((odd + "piped.rpgdir/browse.txt").c_str(), 0644), 0);
  browser.path = odd;
  buildbrowselist(nullptr);
  Listing l = listing();
  // Skips the two places and the path entries "~/" and "odd/".
  Listing tail(l.begin() + 4, l.end());
  EXPECT_EQ(tail, (Listing{{BROWSE_SUBFOLDER, "self"},
                           {BROWSE_GAME, "\xff\xfe" "bad.rpg"},
                           {BROWSE_UNUSABLE, "piped.rpgdir"}}));
  // The folder loop can be entered again and again: each level lists the same.
  browser.path = odd + "self/self/self/";
  buildbrowselist(nullptr);
  // The path is longer now, so the entry is counted from the end: the unusable folder is last and
  // the game stands before it.
  EXPECT_EQ(browser.entries[browser.count - 2].display, "\xff\xfe" "bad.rpg");
}

TEST_F(BrowserTest, UnreadableFolderGivesAnEmptyListing) {
  // Permission bits do not stop root, so the folder would be listed normally and the test would
  // prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ASSERT_TRUE(plat::makedir(home + "locked"));
  dir.write("home/locked/a.rpg", "");
  ::chmod((home + "locked").c_str(), 0);
  browser.path = home + "locked/";
  buildbrowselist(nullptr);
  ::chmod((home + "locked").c_str(), 0755);
  // Two places, "~/" and "locked/" remain, so the user can still leave a folder that cannot be
  // read.
  EXPECT_EQ(browser.count, 4);
  EXPECT_EQ(browser.entries[3].display, "locked/");
}

TEST_F(BrowserTest, NearestFolderCollapsesAndClimbs) {
  maketree();
  EXPECT_EQ(nearestfolder(home + "games/../games/./"), home + "games/");
  // Both missing components are dropped, and the result ends in a slash like other folder paths.
  EXPECT_EQ(nearestfolder(home + "games/gone/deeper"), home + "games/");
  EXPECT_EQ(nearestfolder("/"), "/");
}

TEST(Volumes, FoldersUnderTheRootsWithTheirLabels) {
  ScratchDir d;
  ASSERT_TRUE(plat::makedir(d.file("media")));
  ASSERT_TRUE(plat::makedir(d.file("media/USB STICK")));
  ASSERT_TRUE(plat::makedir(d.file("media/CARD")));
  ASSERT_TRUE(plat::makedir(d.file("media/.hidden")));
  ASSERT_TRUE(plat::makedir(d.file("dev")));
  ASSERT_TRUE(plat::makedir(d.file("bylabel")));
  d.write("dev/sdb1", "");
  // The link's name holds a literal backslash and x20, the escape for a space in device label
  // names. Its target is relative to the bylabel folder.
  ASSERT_EQ(::symlink("../dev/sdb1", d.file("bylabel/My\\x20Games").c_str()), 0);
  // The mount table writes a space in a path as \040, so the path must be decoded before it can
  // match the folder.
  d.write("mounts", "/dev/sda1 / ext4 rw 0 0\n" + d.file("dev/sdb1") + " " + d.path() +
                        "media/USB\\040STICK vfat rw 0 0\n");
  // The second root does not exist and must add nothing, rather than make the whole call fail.
  std::vector<plat::Volume> v = plat::listvolumes({d.file("media"), d.file("none")}, d.file("mounts"),
                                                  d.file("bylabel/"));
  ASSERT_EQ(v.size(), 2u);
  // CARD comes first although it was made second. It has no line in the mount table, so it is
  // listed without a label.
  EXPECT_EQ(v[0].path, d.file("media/CARD/"));
  EXPECT_EQ(v[0].label, "");
  EXPECT_EQ(v[1].path, d.file("media/USB STICK/"));
  // The label is found by way of the device: the folder's mount line names dev/sdb1, the link
  // resolving to that device is looked up, and its name is decoded.
  EXPECT_EQ(v[1].label, "My Games");
}

}  // namespace

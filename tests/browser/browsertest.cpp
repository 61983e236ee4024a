/*
 * Gives the browser tests a scratch home folder and a known set of games, and builds the raw title
 * records that the tree and the title parser's test both use. SetUp has to run first, since
 * maketree builds on the home it fills in; the tree exists only in tests that call maketree. The
 * browser is reset both before and after a test.
 */
#include "browsertest.h"

#include "browser/browselist.h"
#include "platform/platform.h"

std::vector<uint8_t> titlefile(const std::string& title, const std::string& caption) {
  std::vector<uint8_t> out(80, 0);
  const std::string* texts[2] = {&title, &caption};
  for (int r = 0; r < 2; r++) {
    // The length byte takes the uncut size, while the text stops at 38, what a 40-byte record has
    // left after its 2 length bytes. "Quest" puts 5 at byte 0 and its text at 2 to 6.
    out[40 * r] = static_cast<uint8_t>(texts[r]->size());
    for (size_t i = 0; i < texts[r]->size() && i < 38; i++) out[40 * r + 2 + i] = static_cast<uint8_t>((*texts[r])[i]);
  }
  return out;
}

void BrowserTest::SetUp() {
  EngineTest::SetUp();
  resetbrowser();
  // No volumes: nobody of this name has folders under /media.
  ::setenv("USER", "veltamor-test-nobody", 1);
  home = dir.file("home/");
  ASSERT_TRUE(plat::makedir(home));
  browser.home = home;
  browser.placesset = true;
}

void BrowserTest::TearDown() {
  resetbrowser();
  EngineTest::TearDown();
}

void BrowserTest::maketree() {
  auto game = [&](const std::string& name, const std::vector<std::vector<uint8_t>>& lumps) {
    dir.write("home/games/" + name, joinbytes(lumps));
  };
  ASSERT_TRUE(plat::makedir(home + "games"));
  for (const char* f : {"sub", "zeta", "work.tmp", ".hidden", "Quest.rpgdir", "bare.rpgdir"})
    ASSERT_TRUE(plat::makedir(home + "games/" + f));
  std::vector<uint8_t> arch = lumpentry("archinym.lmp", "game\r\n");
  game("alpha.rpg", {arch, lumpentry("browse.txt", 80, titlefile("alpha", "First of all"))});
  game("Beta.rpg", {lumpentry("BROWSE.TXT", 80, titlefile("Beta", ""))});
  game("plain.rpg", {arch});
  game("emptytitle.rpg", {lumpentry("browse.txt", 80, titlefile("", "cap"))});
  // The title lump runs past the end of the file: what is there counts.
  std::vector<uint8_t> cut = {9, 0, 'C', 'u', 't', ' ', 's', 'h', 'o', 'r', 't'};
  // The 100-byte lump in front makes the file longer than the 80 bytes stated for browse.txt, so
  // only the lump's tail is missing; in corrupt.rpg the stated 1000 exceeds the whole file.
  game("cut.rpg", {lumpentry("archinym.lmp", 100, std::vector<uint8_t>(100, 'a')), lumpentry("browse.txt", 80, cut)});
  // A size beyond the whole file: a damaged archive, shown by its name.
  game("corrupt.rpg", {lumpentry("browse.txt", 1000, titlefile("Never", ""))});
  dir.write("home/games/Quest.rpgdir/browse.txt", titlefile("The Quest", "Folder game"));
  dir.write("home/games/Quest.rpgdir/archinym.lmp", "quest\r\n");
  dir.write("home/games/.secret.rpg", "");
  dir.write("home/games/notes.txt", "not a game");
}

// The browser tests' fixture: a fresh engine and browser, a home folder in
// a scratch folder, no volumes, and a prepared tree of games.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "testutil.h"

// A title file holding title and caption.
std::vector<uint8_t> titlefile(const std::string& title, const std::string& caption);

class BrowserTest : public EngineTest {
 protected:
  std::string home;
  void SetUp() override;
  void TearDown() override;
  // home/games/: titled, untitled, damaged and folder games, subfolders, a
  // ".tmp" folder, hidden entries and a file that is no game.
  void maketree();
};

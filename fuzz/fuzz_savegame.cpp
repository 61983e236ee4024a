// Fuzzes the save slot reader: the input is the save file of a small game
// (general data, two maps with their origins, two heroes). The bytes of
// slots 0, 1 and the quick-save slot go straight to the slot decoder and
// are loaded; each loaded game is saved and loaded again, which must give
// back the very same slot, and its walkabouts, the screen's lines of the
// slot and the state dump are made from it. Written as the save file, the
// input must read back as the same slots.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "game/game.h"
#include "game/records.h"
#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/video.h"
#include "scratch.h"
#include "session/dumpstate.h"
#include "session/gamestate.h"
#include "world/heroes.h"
#include "world/savegame.h"
#include "game/genwords.h"
#include "world/world.h"

namespace {

struct FuzzSave {
  bool made = false;  // the game's lumps are written once
};

FuzzSave fuzz;

void writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The game's lumps, written once.
void makegame(const std::string& folder) {
  IntArray sizes(5, 0);
  sizes[4] = 44;  // map general data records of 22 words
  writefile(folder + "binsize.bin", storedwordbytes(sizes));
  setbinsizefile(folder + "binsize.bin");
  IntArray maps(44, 0);
  maps[22 + 20] = 3;
  maps[22 + 21] = 2;
  writefile(folder + "game.map", storedwordbytes(maps));
  IntArray gen(GENWORDS, 0);
  gen[GEN_MAXMAP] = 1;
  gen[GEN_VERSION] = 6;
  writefile(folder + "game.gen", encodememoryimage(gen, GENWORDS * 2));
  IntArray heroes(HeroRecord::WORDS * 2, 0);
  heroes[HeroRecord::WORDS + HeroRecord::BATTLEPICTURE] = 30000;
  heroes[HeroRecord::WORDS + HeroRecord::BATTLEPALETTE] = -5;
  writefile(folder + "game.dt0", storedwordbytes(heroes));
  IntArray palettes(PAL16WORDS * 5, 0);  // four 16-colour palettes
  palettes[0] = PAL16MAGIC;
  palettes[1] = 3;
  writefile(folder + "game.pal", storedwordbytes(palettes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = scratchfolder();
  resetplaythrough();
  if (!eng.video.pages) allocpages();
  world.session.workingfolder = folder;
  world.session.gamebase = folder + "game";
  world.session.savefile = folder + "game.sav";
  game.paths.gamebase = folder + "game";
  setpalettegame(folder + "game");
  if (!fuzz.made) {
    makegame(folder);
    fuzz.made = true;
  }
  const std::span<const uint8_t> file(data, size);
  writefile(world.session.savefile, std::vector<uint8_t>(data, data + size));
  for (int slot : {0, 1, QUICKSAVESLOT}) {
    IntArray stored, fromfile;
    decodesaveslotwords(saveslotbytes(file, slot), stored);
    // The file reader around the decoder gives the same words.
    bool infile = readsaveslotwords(slot, fromfile);
    if (fromfile != stored || infile != !saveslotbytes(file, slot).empty()) std::abort();
    std::string lines[4];
    saveslotlines(stored, lines);
    loadgeneraldata(world.session.gamebase);
    if (!decodesaveslot(stored)) continue;
    IntArray once, twice;
    encodesaveslot(once);
    decodesaveslot(once);
    encodesaveslot(twice);
    if (once != twice) std::abort();
    loadherowalkabouts();
    dumpstate();
  }
  return 0;
}

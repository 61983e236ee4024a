// A save against the floor of an atomic replace: writesaveslot(0) of a small
// game's state into a save file of one slot, against writing the same bytes
// to a new file with write and fsync, renaming it over the old one and
// syncing the folder. Rounds of each alternate (the file system's cost of a
// sync drifts); the median of the rounds' ratios is printed (goal at most
// 1.3). Everything is made in one private folder, removed at the end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/records.h"
#include "engine/workfolder.h"
#include "game/game.h"
#include "platform/platform.h"
#include "session/gamestate.h"
#include "game/genwords.h"
#include "world/savegame.h"
#include "world/world.h"

namespace {

constexpr int ROUNDS = 9;
constexpr int SAVESAROUND = 40;
constexpr double GOAL = 1.3;

std::string folder;  // ends in "/"

bool writebytes(const std::string& path, const std::vector<uint8_t>& bytes) { return writewholefile(path, bytes); }

// A game of one map with an origin, general data and record sizes, as the
// save reads them.
bool makegame() {
  std::string made = plat::makeprivatedir(tempfolder() + "veltamor-bench-save-");
  if (made.empty()) return false;
  folder = made + "/";
  IntArray sizes(5, 0);
  sizes[4] = 44;
  IntArray maps(44, 0);
  maps[22 + 20] = 3;
  maps[22 + 21] = 2;
  IntArray gen(GENWORDS, 0);
  for (int k = 0; k < GENWORDS; k++) gen[k] = k;
  gen[0] = 1;
  if (!writebytes(folder + "binsize.bin", storedwordbytes(sizes)) ||
      !writebytes(folder + "game.map", storedwordbytes(maps)) ||
      !writebytes(folder + "game.gen", encodememoryimage(gen, GENWORDS * 2)))
    return false;
  resetprogram();
  setdebuglogpath("/dev/null");
  world.session.savefile = folder + "game.sav";
  world.session.gamefile = folder + "game.rpg";
  world.session.gamebase = folder + "game";
  game.paths.gamebase = folder + "game";
  setbinsizefile(folder + "binsize.bin");
  world.loop.curmap = 1;
  world.loop.money = 123456;
  game.party.hero[0] = 1;
  game.party.names[0] = "Bench";
  return true;
}

// The floor: the same bytes to a new file, synced, renamed over the old
// one, and the folder synced.
bool atomicreplace(const std::string& target, const std::vector<uint8_t>& bytes) {
  std::string temp = target + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  if (!makegame()) {
    std::fprintf(stderr, "bench_savegame: cannot make the game in %s\n", tempfolder().c_str());
    return 1;
  }
  bool ok = writesaveslot(0);
  std::vector<uint8_t> bytes;
  ok = ok && readwholefile(world.session.savefile, bytes);
  std::string reference = folder + "reference.sav";
  ok = ok && atomicreplace(reference, bytes);
  std::vector<double> ratios;
  double saves = 0, floors = 0;
  for (int round = 0; ok && round < ROUNDS; round++) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < SAVESAROUND && ok; i++) ok = writesaveslot(0);
    double s = seconds(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < SAVESAROUND && ok; i++) ok = atomicreplace(reference, bytes);
    double f = seconds(start);
    saves += s;
    floors += f;
    ratios.push_back(s / f);
  }
  removetree(folder.substr(0, folder.size() - 1));
  if (!ok) {
    std::fprintf(stderr, "bench_savegame: a save failed: %s\n", world.save.failure.c_str());
    return 1;
  }
  std::sort(ratios.begin(), ratios.end());
  double median = ratios[ratios.size() / 2];
  int n = ROUNDS * SAVESAROUND;
  std::printf("save of one slot (%zu bytes): %.3f ms; write + fsync + rename + folder sync: %.3f ms\n", bytes.size(),
              1000 * saves / n, 1000 * floors / n);
  std::printf("save / atomic replace of the same bytes: %.2f, median of %d rounds (goal at most %.1f)%s\n", median,
              ROUNDS, GOAL, median <= GOAL ? "" : "  MISSED");
  return 0;
}

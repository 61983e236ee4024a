// The walking game's main loop, played headless (the virtual clock never
// sleeps, so frames run as fast as they can be made) by the built program:
//   (a) frames per second on the demo's field map, the leader walking to and
//       fro (goal: over 5000);
//   (b) frames per second with 300 wandering NPCs on a 200x200 map (goal:
//       over 2000);
//   (c) the real time from the program's start to the first frame of a
//       20 MB game's own picture, its title screen (goal: within 100 ms).
// Frames per second come from two runs of different lengths of the same game
// and input: the extra frames over the extra processor time, so that start-up and
// clean-up cancel out. Each number is the best of a few tries.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "gamesource.h"
#include "gamewriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int FRAMEMS = 55;         // one frame of the main loop at the default game speed
constexpr int SHORTRUN = 5000;      // virtual ms of the short run: start-up, fade-in, a few frames
constexpr int FIELDFRAMES = 20000;  // extra frames of the long runs
constexpr int CROWDFRAMES = 8000;
constexpr int BATTLETICKS = 4000;  // extra battle ticks (at most) of the long runs
constexpr int TRIES = 3;
constexpr int SWEEPROUNDS = 5;  // rounds of the NPC sweep
constexpr double FIELDGOAL = 5000, CROWDGOAL = 2000, FIRSTFRAMEGOAL = 100;
constexpr size_t BIGGAME = 20u << 20;  // bytes of the padded game
// The demo's title screen is first shown at virtual 537 ms (the "Loading..."
// page, a fade of 32 steps to black, a first title frame of the blank page);
// a shot due just after it is written at the next page shown.
constexpr int TITLESHOWNMS = 538;

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writefile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct Scratch {
  std::string path;  // ends in "/"
  bool keep = false;
  explicit Scratch(const std::string& folder) {
    keep = !folder.empty();
    if (keep) {
      std::error_code ec;
      fs::create_directories(folder, ec);
      path = folder;
      return;
    }
    char name[] = "/tmp/veltamor-bench-XXXXXX";
    if (mkdtemp(name)) path = std::string(name) + "/";
  }
  ~Scratch() {
    std::error_code ec;
    if (!path.empty() && !keep) fs::remove_all(path, ec);
  }
};

std::string programpath() { return std::string(VELTAMOR_BUILD_DIR) + "/veltamor"; }

// Starts the built program headless in folder dir (its debug log and its
// working folder go there, its output replaces the last run's); returns the
// process id or -1.
pid_t startprogram(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {programpath(), "--headless", "--seed", "1"};
  all.insert(all.end(), args.begin(), args.end());
  return startprocess(all, dir, false);
}

struct Run {
  bool ok = false;
  double seconds = 0;
  long frames = 0;
  long battleticks = -1;  // the battle's ticks when one is on at the end
  std::string error;
};

// One headless run of game for runfor virtual ms with the input file.
Run runfor(const std::string& dir, const std::string& game, const std::string& input, int ms) {
  Run r;
  const std::string dump = dir + "state.json";
  std::remove(dump.c_str());
  pid_t pid = startprogram(dir, {"--input", input, "--run-for", std::to_string(ms), "--dump-state", dump, game});
  // The processor time the run took.
  const int code = finishprocess(pid, &r.seconds);
  if (code != 0) {
    r.error = "exit code " + std::to_string(code) + ": " + readfile(dir + "output.txt");
    return r;
  }
  try {
    auto state = nlohmann::json::parse(readfile(dump));
    r.frames = state["frames"].get<long>();
    if (state.contains("battle") && state["battle"].is_object()) r.battleticks = state["battle"]["ticks"].get<long>();
    r.ok = true;
  } catch (const std::exception& e) {
    r.error = std::string("no state dump: ") + e.what();
  }
  return r;
}

// Frames per second of one pair of runs (the extra frames of the long one
// over its extra time); 0 on failure.
double pairframespersecond(const char* what, const std::string& dir, const std::string& game,
                           const std::string& input, int frames) {
  Run a = runfor(dir, game, input, SHORTRUN);
  Run b = runfor(dir, game, input, SHORTRUN + frames * FRAMEMS);
  if (!a.ok || !b.ok) {
    std::printf("%s: the run failed: %s\n", what, (a.ok ? b : a).error.c_str());
    return 0;
  }
  const double dt = b.seconds - a.seconds;
  const long df = b.frames - a.frames;
  if (df < frames / 2) {
    std::printf("%s: only %ld extra frames were shown (expected about %d)\n", what, df, frames);
    return 0;
  }
  return dt > 0 ? double(df) / dt : 0;
}

// Frames per second of the main loop: the best of TRIES pairs of runs.
double framespersecond(const char* what, const std::string& dir, const std::string& game, const std::string& input,
                       int frames) {
  double best = 0;
  for (int t = 0; t < TRIES; t++) {
    const double fps = pairframespersecond(what, dir, game, input, frames);
    if (fps <= 0) return 0;
    best = std::max(best, fps);
  }
  return best;
}

// Key events holding right and left by turns for half a second each, from
// the time the walking game takes keys until until ms.
std::string walkingtoandfro(int until) {
  std::string s;
  bool right = true;
  for (int t = 2000; t + 600 < until; t += 1200, right = !right) {
    const char* key = right ? "right" : "left";
    s += std::to_string(t) + " " + key + " down\n" + std::to_string(t + 500) + " " + key + " up\n";
  }
  return s;
}

bool build(const std::string& source, const std::string& output) {
  std::vector<std::string> warnings;
  std::string error;
  if (!buildgame(source, output, warnings, error)) {
    std::printf("cannot build %s: %s\n", source.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool replaceonce(std::string& text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  return true;
}

// The demo, started on the field map without the title, the load screen or
// the new-game script's greeting.
bool makefieldgame(const Scratch& s, std::string& game) {
  const std::string src = s.path + "field/";
  std::error_code ec;
  fs::copy(std::string(VELTAMOR_SOURCE_DIR) + "/demo", src, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::printf("cannot copy the demo's source: %s\n", ec.message().c_str());
    return false;
  }
  std::string yaml = readfile(src + "game.yaml");
  // Row 6 of the field is open grass and path from column 1 to 16.
  if (!replaceonce(yaml, "start: {map: town, x: 10, y: 11}", "start: {map: field, x: 11, y: 6}") ||
      !replaceonce(yaml, "options: [caravan", "options: [skiptitle, skipload, caravan") ||
      !replaceonce(yaml, "newgame: newgame\n", "")) {
    std::printf("the demo's game.yaml no longer has the start, options and newgame lines this bench replaces\n");
    return false;
  }
  writefile(src + "game.yaml", yaml);
  // Only the tall grass starts battles: in the field's foes legend a 0 is
  // formation set 0, so the other characters are made "none".
  std::string field = readfile(src + "maps/field.yaml");
  const size_t foes = field.find("\nfoes: {");
  if (foes != std::string::npos) {
    const size_t end = field.find('\n', foes + 1);
    std::string line = field.substr(foes, end - foes);
    for (size_t at; (at = line.find(": 0")) != std::string::npos;) line.replace(at, 3, ": none");
    field.replace(foes, end - foes, line);
    writefile(src + "maps/field.yaml", field);
  }
  game = s.path + "field.rpg";
  return build(src, game);
}

// One 200x200 map with walls round the edge, 36 NPC definitions that wander
// at different speeds and `npcs` NPCs (300 by default), 40 of them round the
// leader's start.
// The builder takes maps of at most 64000 tile bytes, so the source holds the
// top half; the bottom half is its copy, and every other NPC away from the
// leader is moved down into it.
bool makecrowdgame(const Scratch& s, std::string& game, int npcs = 300) {
  constexpr int W = 200, H = 200, HALF = 100, DEFS = 36, HX = 100, HY = 50;
  const int NPCS = npcs, NEAR = std::min(npcs, 40);
  const std::string name = "crowd" + std::to_string(npcs);
  const std::string src = s.path + name + "/";
  fs::create_directories(src + "art");
  const std::string art = std::string(VELTAMOR_SOURCE_DIR) + "/demo/art/";
  std::error_code ec;
  for (const char* f : {"palette.png", "tiles.png", "walkabouts.png"}) fs::copy_file(art + f, src + "art/" + f, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::printf("cannot copy the demo's pictures: %s\n", ec.message().c_str());
    return false;
  }
  writefile(src + "game.yaml",
            "title: Crowd\n"
            "palette: art/palette.png\n"
            "start: {map: crowd, x: " + std::to_string(HX) + ", y: " + std::to_string(HY) + "}\n"
            "options: [skiptitle, skipload]\n"
            "tilesets: [{id: world, picture: art/tiles.png, walls: {1: all, 12: all}}]\n"
            "sprites:\n"
            "  pt4: [{picture: art/walkabouts.png,\n"
            "         names: [knight, mage, villager, guard, elder, innkeeper, boat, dragon, crystal]}]\n"
            "heroes: [{name: Ann, picture: knight, stats: {hp: 30}}]\n"
            "maps: [crowd.yaml]\n");
  auto tree = [](int x, int y) { return (x * 7 + y * 13) % 31 == 0; };
  std::string map = "name: The Crowd\ntileset: world\nlegend: {'.': 0, '#': 1, '*': 8, '=': 5, T: 12}\ntiles: |\n";
  for (int y = 0; y < HALF; y++) {
    std::string row(W, '.');
    for (int x = 0; x < W; x++) {
      if (x == 0 || y == 0 || x == W - 1)
        row[size_t(x)] = '#';
      else if (tree(x, y))
        row[size_t(x)] = 'T';
      else if ((x + y) % 11 == 0)
        row[size_t(x)] = '*';
      else if (y == HY)
        row[size_t(x)] = '=';
    }
    map += "  " + row + "\n";
  }
  const char* pictures[] = {"villager", "guard", "elder", "innkeeper", "mage", "knight"};
  const int speeds[] = {1, 2, 4, 5};
  map += "npcdefs:\n";
  for (int d = 0; d < DEFS; d++)
    map += "  - {id: d" + std::to_string(d) + ", picture: " + pictures[d % 6] + ", move: wander, speed: " +
           std::to_string(speeds[d % 4]) + "}\n";
  map += NPCS > 0 ? "npcs:\n" : "npcs: []\n";
  std::set<std::pair<int, int>> taken = {{HX, HY}};
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(n));
  };
  for (int i = 0; i < NPCS;) {
    int x, y;
    if (i < NEAR) {  // on the screen round the leader
      x = HX - 8 + next(17);
      y = HY - 5 + next(11);
    } else {
      x = 1 + next(W - 2);
      y = 1 + next(HALF - 2);
    }
    if (tree(x, y) || !taken.insert({x, y}).second) continue;
    map += "  - {def: d" + std::to_string(i % DEFS) + ", x: " + std::to_string(x) + ", y: " + std::to_string(y) +
           "}\n";
    i++;
  }
  writefile(src + "crowd.yaml", map);

  GameData data;
  std::vector<std::string> warnings;
  std::string error;
  if (!readgamesource(src, data, warnings, error) || data.maps.size() != 1) {
    std::printf("cannot read the crowd game's source: %s\n", error.c_str());
    return false;
  }
  MapData& m = data.maps[0];
  // Row y of the bottom half is a copy of source row y - HALF + 1; the last
  // row copies the wall row 0.
  auto grow = [&](const std::vector<uint8_t>& half, int layers) {
    std::vector<uint8_t> out(size_t(W) * H * size_t(layers), 0);
    for (int l = 0; l < layers; l++)
      for (int y = 0; y < H; y++) {
        const int from = y < HALF ? y : y == H - 1 ? 0 : y - HALF + 1;
        for (int x = 0; x < W; x++) {
          const size_t at = size_t(l) * W * HALF + size_t(from) * W + size_t(x);
          out[size_t(l) * W * H + size_t(y) * W + size_t(x)] = at < half.size() ? half[at] : 0;
        }
      }
    return out;
  };
  m.tiles = grow(m.tiles, 3);
  m.pass = grow(m.pass, 1);
  m.foe = grow(m.foe, 1);
  m.height = H;
  for (int i = NEAR; i < NPCS; i += 2) m.npcs[size_t(300 + i)] += HALF - 1;  // y + 1 of instance i
  game = s.path + name + ".rpg";
  if (!writegame(data, game, error)) {
    std::printf("cannot write %s: %s\n", game.c_str(), error.c_str());
    return false;
  }
  return true;
}

// The demo with a song of incompressible bytes that brings the archive to
// 20 MB; the song is never played.
// Four heroes against eight enemies, all attacking with animated attacks;
// both sides have so many HP and hit so softly that the battle outlasts the
// runs. The new-game script starts it at once.
bool makebattlegame(const Scratch& s, std::string& game) {
  const std::string src = s.path + "battle/";
  fs::create_directories(src + "art");
  std::error_code ec;
  for (const char* f : {"palette.png", "tiles.png", "walkabouts.png", "battle.png", "heroes_battle.png",
                        "enemies_small.png", "weapons.png", "attacks.png"})
    fs::copy_file(std::string(VELTAMOR_SOURCE_DIR) + "/demo/art/" + f, src + "art/" + f,
                  fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::printf("cannot copy the demo's pictures: %s\n", ec.message().c_str());
    return false;
  }
  std::string heroes, enemies;
  const char* names[] = {"Ann", "Bea", "Cid", "Dot"};
  for (int h = 0; h < 4; h++)
    heroes += std::string("  - {name: ") + names[h] + ", weapon: Stick, battlepicture: " + (h % 2 ? "mage" : "knight") +
              ", stats: {hp: 9999, attack: 1, speed: " + std::to_string(20 + 5 * h) + "}}\n";
  for (int e = 0; e < 8; e++)
    enemies += "{enemy: " + std::string(e % 2 ? "bat" : "slime") + ", x: " + std::to_string(20 + (e % 4) * 35) +
               ", y: " + std::to_string(50 + (e / 4) * 50) + "}" + (e < 7 ? ", " : "");
  writefile(src + "game.yaml",
            "title: Battle\npalette: art/palette.png\nstart: {map: a, x: 1, y: 1}\noptions: [skiptitle, skipload]\n"
            "newgame: start\nscripts: [plot.vsc]\n"
            "tilesets: [{id: world, picture: art/tiles.png}]\n"
            "backdrops: [{id: field, picture: art/battle.png}]\n"
            "sprites:\n"
            "  pt0: [{picture: art/heroes_battle.png, names: [knight, mage]}]\n"
            "  pt1: [{picture: art/enemies_small.png, names: [slime, bat]}]\n"
            "  pt4: [{picture: art/walkabouts.png, names: [walker]}]\n"
            "  pt5: [{picture: art/weapons.png, names: [sword, staff]}]\n"
            "  pt6: [{picture: art/attacks.png, names: [slash, fire]}]\n"
            "items: [{name: Stick, slot: weapon, weaponattack: whack, weaponpicture: sword}]\n"
            "attacks: [{id: whack, name: Whack, target: enemy, aim: sure, picture: slash}]\n"
            "heroes:\n" + heroes +
            "enemies:\n"
            "  - {id: slime, name: Slime, picture: slime, stats: {hp: 30000, attack: 1, speed: 30}, attacks: [whack]}\n"
            "  - {id: bat, name: Bat, picture: bat, stats: {hp: 30000, attack: 1, speed: 35}, attacks: [whack]}\n"
            "formations: [{id: eight, backdrop: field, enemies: [" + enemies + "]}]\n"
            "maps: [a.yaml]\n");
  writefile(src + "a.yaml", "tileset: world\nlegend: {'.': 0}\ntiles: |\n  ....\n  ....\n");
  writefile(src + "plot.vsc",
            "script start {\n  partyadd(hero_bea)\n  partyadd(hero_cid)\n  partyadd(hero_dot)\n"
            "  battlerequest(formation_eight)\n}\n");
  GameData data;
  std::vector<std::string> warnings;
  std::string error;
  if (!readgamesource(src, data, warnings, error)) {
    std::printf("cannot read the battle game's source: %s\n", error.c_str());
    return false;
  }
  game = s.path + "battle.rpg";
  if (!writegame(data, game, error)) {
    std::printf("cannot write %s: %s\n", game.c_str(), error.c_str());
    return false;
  }
  return true;
}

// Battle ticks a second of processor time: the best of TRIES pairs of runs,
// the use key tapped all along so that the heroes attack too; 0 on failure.
double battleticksper(const std::string& dir, const std::string& game, const std::string& input) {
  double best = 0;
  for (int t = 0; t < TRIES; t++) {
    Run a = runfor(dir, game, input, SHORTRUN);
    Run b = runfor(dir, game, input, SHORTRUN + BATTLETICKS * FRAMEMS);
    if (!a.ok || !b.ok || a.battleticks < 0 || b.battleticks < 0) {
      std::printf("battle: the run failed or the battle was over: %s\n", (a.ok ? b : a).error.c_str());
      return 0;
    }
    const double dt = b.seconds - a.seconds;
    if (dt > 0) best = std::max(best, double(b.battleticks - a.battleticks) / dt);
  }
  return best;
}

bool makebiggame(const Scratch& s, std::string& game) {
  GameData data;
  std::vector<std::string> warnings;
  std::string error;
  if (!readgamesource(std::string(VELTAMOR_SOURCE_DIR) + "/demo", data, warnings, error)) {
    std::printf("cannot read the demo's source: %s\n", error.c_str());
    return false;
  }
  game = s.path + "big.rpg";
  if (!writegame(data, game, error)) {
    std::printf("cannot write %s: %s\n", game.c_str(), error.c_str());
    return false;
  }
  const size_t have = size_t(fs::file_size(game));
  FileData pad;
  pad.name = "Padding";
  pad.ext = "ogg";
  pad.bytes.resize(BIGGAME > have ? BIGGAME - have : 0);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint8_t& b : pad.bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = uint8_t(x >> 24);
  }
  data.songs.push_back(std::move(pad));
  if (!writegame(data, game, error)) {
    std::printf("cannot write %s: %s\n", game.c_str(), error.c_str());
    return false;
  }
  return true;
}

// Real seconds from starting the program to the shot just after the title's
// first frame; -1 on failure. The shot must hold the title's picture.
double firstframeseconds(const std::string& dir, const std::string& game) {
  const std::string shot = dir + "first.bmp";
  std::remove(shot.c_str());
  const double t0 = nowseconds();
  pid_t pid = startprogram(
      dir, {"--shot", std::to_string(TITLESHOWNMS) + ":" + shot, "--run-for", std::to_string(TITLESHOWNMS + 200), game});
  double seen = secondsuntilfile(pid, shot, t0);
  if (pid > 0 && finishprocess(pid) != 0) return -1;
  struct stat st;
  if (seen < 0 && stat(shot.c_str(), &st) == 0) seen = nowseconds() - t0;
  const std::string bmp = readfile(shot);
  if (bmp.size() < 54 + 1024 + 64000) return -1;
  const size_t offset = uint8_t(bmp[10]) | uint8_t(bmp[11]) << 8 | uint8_t(bmp[12]) << 16;
  size_t inked = 0;
  for (size_t i = offset; i < bmp.size(); i++) inked += bmp[i] != 0;
  if (inked < 32000) {
    std::printf("the shot at %d ms is not the title screen (%zu of 64000 pixels drawn)\n", TITLESHOWNMS, inked);
    return -1;
  }
  return seen;
}

// Prints the median, best and worst of five runs of seconds(dir, game) in ms.
void reportmedian(const char* what, const std::string& dir, const std::string& game,
                  double (*seconds)(const std::string&, const std::string&)) {
  std::vector<double> times;
  for (int t = 0; t < 5; t++) {
    double s = seconds(dir, game);
    if (s < 0) {
      std::printf("%s: the run failed: %s\n", what, readfile(dir + "output.txt").c_str());
      return;
    }
    times.push_back(s * 1000);
  }
  std::sort(times.begin(), times.end());
  std::printf("%-44s %8.1f ms (median of 5; best %.1f, worst %.1f)\n", what, times[2], times[0], times[4]);
}

// Real seconds from the state dump (written when the run has ended, after
// its last frame) to the end of the process; -1 on failure.
double exitseconds(const std::string& dir, const std::string& game) {
  const std::string dump = dir + "exit.json";
  std::remove(dump.c_str());
  pid_t pid = startprogram(dir, {"--run-for", "3000", "--dump-state", dump, game});
  double seen = -1;
  struct stat st;
  int status = 0;
  while (true) {
    if (seen < 0 && stat(dump.c_str(), &st) == 0) seen = nowseconds();
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    usleep(20);
  }
  const double ended = nowseconds();
  if (seen < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return ended - seen;
}

}  // namespace

int main(int argc, char** argv) {
  // --games FOLDER: only build the games and their input files into FOLDER
  // and keep them there (for profiling the program on them).
  const std::string keep = argc == 3 && std::string(argv[1]) == "--games" ? std::string(argv[2]) + "/" : "";
  if (access(programpath().c_str(), X_OK) != 0) {
    std::printf("%s is not built\n", programpath().c_str());
    return 1;
  }
  Scratch s(keep);
  if (s.path.empty()) {
    std::printf("cannot make a scratch folder\n");
    return 1;
  }
  std::string field, crowd, big;
  if (!makefieldgame(s, field) || !makecrowdgame(s, crowd) || !makebiggame(s, big)) return 1;

  const std::string fieldinput = s.path + "field-input.txt", crowdinput = s.path + "crowd-input.txt";
  writefile(fieldinput, walkingtoandfro(SHORTRUN + FIELDFRAMES * FRAMEMS));
  writefile(crowdinput, walkingtoandfro(SHORTRUN + CROWDFRAMES * FRAMEMS));
  if (!keep.empty()) {
    std::string empty, battle;
    if (!makecrowdgame(s, empty, 0) || !makebattlegame(s, battle)) return 1;
    std::printf("games and input files in %s\n", keep.c_str());
    return 0;
  }

  std::printf("Main loop, headless and uncapped, frames a second of processor time (best of %d):\n", TRIES);
  const double fieldfps = framespersecond("field map", s.path, field, fieldinput, FIELDFRAMES);
  std::printf("  %-42s %8.0f frames/s (goal over %.0f)%s\n", "demo field map, leader walking", fieldfps, FIELDGOAL,
              fieldfps > FIELDGOAL ? "" : "  MISSED");
  const double crowdfps = framespersecond("crowd map", s.path, crowd, crowdinput, CROWDFRAMES);
  std::printf("  %-42s %8.0f frames/s (goal over %.0f)%s\n", "300 wandering NPCs on a 200x200 map", crowdfps,
              CROWDGOAL, crowdfps > CROWDGOAL ? "" : "  MISSED");

  {
    std::string battle;
    const std::string battleinput = s.path + "battle-input.txt";
    std::string taps;
    for (int t = 1000; t < SHORTRUN + BATTLETICKS * FRAMEMS; t += 150) taps += std::to_string(t) + " space\n";
    writefile(battleinput, taps);
    if (!makebattlegame(s, battle)) return 1;
    const double tps = battleticksper(s.path, battle, battleinput);
    if (tps > 0)
      std::printf("  %-42s %8.0f ticks/s: %.2f walking frames a tick (goal at most 2)%s\n",
                  "4 heroes against 8 enemies, all attacking", tps, fieldfps / tps, fieldfps / tps <= 2 ? "" : "  MISSED");
  }

  // Each round runs every crowd once, so that the ratios compare crowds run
  // under the same load of the machine; the best of the rounds counts.
  std::printf("\nNPCs on the 200x200 map, time a frame as a ratio to the map without NPCs (best of %d rounds; goal: 300 "
              "under 1.5x):\n", SWEEPROUNDS);
  const int counts[] = {0, 50, 100, 200, 300};
  std::string games[5];
  double bestfps[5] = {};
  for (int k = 0; k < 5; k++)
    if (!makecrowdgame(s, games[k], counts[k])) return 1;
  for (int round = 0; round < SWEEPROUNDS; round++)
    for (int k = 0; k < 5; k++) {
      const double fps = pairframespersecond("crowd sweep", s.path, games[k], crowdinput, CROWDFRAMES);
      if (fps <= 0) return 1;
      bestfps[k] = std::max(bestfps[k], fps);
    }
  const double emptyus = 1e6 / bestfps[0];
  for (int k = 0; k < 5; k++) {
    const double us = 1e6 / bestfps[k];
    std::printf("  %3d NPCs %32s %8.1f us a frame  %5.2fx%s\n", counts[k], "", us, us / emptyus,
                counts[k] == 300 && us / emptyus >= 1.5 ? "  MISSED" : "");
  }

  std::printf("\nReal time from start to the first title frame (goal within %.0f ms):\n", FIRSTFRAMEGOAL);
  const double mb = double(fs::file_size(big)) / (1 << 20);
  char label[64];
  std::snprintf(label, sizeof label, "  the demo padded to %.1f MB", mb);
  reportmedian(label, s.path, big, firstframeseconds);
  const std::string demo = std::string(VELTAMOR_BUILD_DIR) + "/demo.rpg";
  std::snprintf(label, sizeof label, "  the demo as built (%.2f MB)", double(fs::file_size(demo)) / (1 << 20));
  reportmedian(label, s.path, demo, firstframeseconds);

  std::printf("\nReal time from the end of a run (its state dump) to the end of the process (goal under 10 ms):\n");
  reportmedian("  the demo, with its music playing", s.path, demo, exitseconds);
  return 0;
}

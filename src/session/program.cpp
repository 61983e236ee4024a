/*
 * Runs the program from its arguments to its exit code. parseprogramoptions turns the arguments
 * into a ProgramOptions and checks files and numbers before anything opens; veltamormain then
 * starts the platform, resets the state, applies the settings file and after it the command line,
 * and calls runprogram. However that call ends, control comes back for the clean-up: changed
 * settings are kept, the recording and dump are written, and the window, session and platform are
 * closed in that order. The steps share opt and the globals world, eng and audio, so their order
 * decides which choice wins.
 */
#include "session/program.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "audio/audio.h"
#include "audio/music.h"
#include "audio/options.h"
#include "audio/sound.h"
#include "browser/browser.h"
#include "engine/archive.h"
#include "engine/automation.h"
#include "engine/debuglog.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "engine/workfolder.h"
#include "platform/platform.h"
#include "session/dumpstate.h"
#include "session/gamestate.h"
#include "session/session.h"
#include "world/world.h"



namespace {

// The one usage block of --help, in place of the library's own line.
const char* USAGE =
    "Usage: veltamor [display options] [--headless] [--seed N] [--input FILE] [--run-for MS]\n"
    "                [--shot MS:FILE.bmp]... [--dump-state FILE.json] [options] [GAME]\n";

struct UsageFormatter : CLI::Formatter {
  // The library calls this when it builds the help text, so both of its arguments can be ignored.
  std::string make_usage(const CLI::App*, std::string) const override { return USAGE; }
};

const char* USAGE_FOOTER =
    "\nDisplay options (one dash or a slash):\n"
    "  -w, -windowed        play in a window (the default)\n"
    "  -f, -fullscreen      play full screen (Alt+Enter switches)\n"
    "  -z, -zoom N          pixel scale 1, 2 or 3 (default 2)\n"
    "  -b, -border N        1 adds blank rows above and below the picture\n"
    "  -d, -depth N         output depth 8, 24 or 32 bits (default 8)\n"
    "\nGAME is a .rpg file or an unpacked game folder holding archinym.lmp; without\n"
    "one the file browser opens. Keys: Ctrl+F1 the settings screen (display, sound,\n"
    "keys, game pad), F12 screenshot, Tab fast-forward (held, or toggled: set on the\n"
    "settings screen). docs/keys.md has them all.\n"
    "Input files hold one event a line: \"MS KEY down\", \"MS KEY up\" or \"MS KEY\"\n"
    "(a 60 ms tap), \"MS close\" (the window's close button), \"MS focus out\" or\n"
    "\"MS focus in\" (the window loses or gets back the focus), or \"MS pad0 BUTTON\"\n"
    "with down, up or nothing (a game pad's a, b, x, y, start, up, ...); KEY is a\n"
    "scan code or a name such as esc, enter, space, up, a.\n";

// Rejects a file that cannot be written, before the run starts: its folder
// must exist and be writable, and the file itself, when it is there.
bool writable(const std::string& file, std::string& why) {
  // The part up to the last slash: "a/b.json" gives "a/", "/b.json" gives "/" and a bare name
  // gives ".".
  std::string folder = file.find('/') == std::string::npos ? "." : file.substr(0, file.rfind('/') + 1);
  if (folder.empty()) folder = "/";
  if (plat::isdir(file)) {
    why = file + " is a folder";
    return false;
  }
  if (!plat::isdir(folder)) {
    why = "no such folder " + folder;
    return false;
  }
  // A file that exists is tested itself; for a new one it is the folder that must allow writing.
  if (::access(file.c_str(), F_OK) == 0 ? ::access(file.c_str(), W_OK) != 0 : ::access(folder.c_str(), W_OK) != 0) {
    why = file + " cannot be written";
    return false;
  }
  return true;
}

// A decimal number 0..most, digits only.
bool readnumber(const std::string& text, uint64_t most, uint64_t& out) {
  // The largest 64-bit number has 20 digits, and any 20 digits fit in 128 bits. The sum therefore
  // cannot overflow, and 99999999999999999999 is turned down by the comparison with most.
  if (text.empty() || text.size() > 20) return false;
  unsigned __int128 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > most) return false;
  out = static_cast<uint64_t>(v);
  return true;
}

int usageerror(const std::string& message) {
  std::fprintf(stderr, "veltamor: %s\n", message.c_str());
  return 2;
}

}  // namespace

// Returns -1 when the run should go on. Any other value is the exit code to end with: the
// library's own for help and version, or 2 for a usage error.
int parseprogramoptions(int argc, char** argv, ProgramOptions& out) {
  CLI::App app{"Veltamor plays the games of a tile-based RPG construction engine.", "veltamor"};
  // Arguments the library does not know, such as the display options and the game, are collected
  // for out.rest and checked below by checkcommandarguments.
  app.allow_extras();
  app.set_version_flag("--version", std::string("veltamor ") + VELTAMOR_VERSION);
  app.formatter(std::make_shared<UsageFormatter>());
  app.footer(USAGE_FOOTER);
  app.add_flag("--headless", out.headless, "Run without a window or sound, on a virtual clock");
  // Taken as text so that readnumber sets the rules: digits only, with no sign.
  std::string seedtext, runfortext;
  auto seed = app.add_option("--seed", seedtext, "Seed of the random generator (default: from the clock)")
                  ->option_text("N");
  app.add_option("--input", out.inputfile, "Play the key events of FILE")->option_text("FILE");
  auto runfor = app.add_option("--run-for", runfortext, "End cleanly after MS milliseconds")->option_text("MS");
  // Each --shot takes exactly one value, so a game named after it is not swallowed, and repeated
  // ones are all kept.
  app.add_option("--shot", out.shots, "Write the page shown at MS milliseconds as a BMP (a PNG when FILE ends in .png)")
      ->option_text("MS:FILE")
      ->type_size(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--dump-state", out.dumpfile, "Write the play-through state as JSON at exit")->option_text("FILE");
  app.add_option("--record", out.recordfile, "Write every key event of the run to FILE, for --input")
      ->option_text("FILE");
  app.add_option("--scaling", out.scaling,
                 "Fill the window by whole multiples (integer), as large as fits (stretch), or at 4:3 (aspect)")
      ->check(CLI::IsMember({"integer", "stretch", "aspect"}))
      ->option_text("MODE");
  app.add_option("--config", out.configfile,
                 "Settings file to use (default $XDG_CONFIG_HOME/veltamor/veltamor.ini; headless runs use "
                 "one only when named)")
      ->option_text("FILE");
  app.add_option("--save-path", out.savepath,
                 "Keep the game's saves in DIR, as GAME.sav (default beside the game, or under "
                 "$XDG_DATA_HOME/veltamor/saves/ when the game's folder is read-only)")
      ->option_text("DIR");
  app.add_option("--log", out.logfile,
                 "Append the debug log to FILE (default $XDG_STATE_HOME/veltamor/g_debug.txt; headless runs: "
                 "g_debug.txt in the current folder)")
      ->option_text("FILE");
  addaudiooptions(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The message loses its final dots and line breaks, so that the hint can follow in the same
    // sentence.
    std::string what = e.what();
    while (!what.empty() && (what.back() == '\n' || what.back() == '.')) what.pop_back();
    return usageerror(what + " (see --help)");
  }
  out.seedgiven = seed->count() > 0;
  if (out.seedgiven && !readnumber(seedtext, UINT64_MAX, out.seed))
    return usageerror("--seed " + seedtext + ": not a number from 0 to " + std::to_string(UINT64_MAX));
  uint64_t ms = 0;
  if (runfor->count() > 0) {
    if (!readnumber(runfortext, uint64_t(plat::MAXINPUTMS), ms))
      return usageerror("--run-for " + runfortext + ": not a time in milliseconds from 0 to " +
                        std::to_string(plat::MAXINPUTMS));
    out.runfor = static_cast<int64_t>(ms);
  }
  out.rest = app.remaining();

  std::string error;
  if (!checkcommandarguments(out.rest, error)) return usageerror(error);
  if (!out.inputfile.empty()) {
    if (!plat::isfile(out.inputfile)) {
      return usageerror("--input " + out.inputfile +
                        (plat::isdir(out.inputfile) ? ": is a folder" : ": no such file"));
    }
    if (::access(out.inputfile.c_str(), R_OK) != 0) return usageerror("--input " + out.inputfile + ": cannot be read");
  }
  for (const std::string& s : out.shots) {
    // Split at the first colon, so the file name may contain more of them: "500:a:b.png" writes
    // a:b.png. A shot without a colon passes here and is left to addshot.
    auto colon = s.find(':');
    std::string why;
    if (colon != std::string::npos && !writable(s.substr(colon + 1), why))
      return usageerror("--shot " + s + ": " + why);
  }
  if (!out.dumpfile.empty()) {
    std::string why;
    if (!writable(out.dumpfile, why)) return usageerror("--dump-state " + out.dumpfile + ": " + why);
  }
  if (!out.recordfile.empty()) {
    std::string why;
    if (!writable(out.recordfile, why)) return usageerror("--record " + out.recordfile + ": " + why);
  }
  if (!out.savepath.empty()) {
    if (!plat::isdir(out.savepath)) return usageerror("--save-path " + out.savepath + ": no such folder");
    // Made a full path with a final slash, so that a file name can be appended to it directly:
    // "saves" in /home/u/ becomes /home/u/saves/.
    if (out.savepath[0] != '/') out.savepath = plat::currentfolder() + out.savepath;
    if (out.savepath.back() != '/') out.savepath += '/';
  }
  if (!out.logfile.empty()) {
    std::string why;
    if (!writable(out.logfile, why)) return usageerror("--log " + out.logfile + ": " + why);
  }
  std::string why;
  if (!checkaudiooptions(why)) return usageerror(why);
  return -1;
}

// Where the debug log goes: --log, else the user's state folder for a real
// run (a desktop launch has no useful current folder), else the current
// folder, as automation expects.
static void chooselog(const ProgramOptions& opt) {
  // A headless run without --log matches neither branch and leaves the log path as it is.
  if (!opt.logfile.empty())
    setdebuglogpath(opt.logfile);
  else if (!opt.headless)
    setdebuglogpath(plat::statefolder() + "g_debug.txt", true);
}

// The folder saves go to: --save-path, else the settings file's savepath
// (a full path; another is ignored and logged).
static void choosesavefolder(const ProgramOptions& opt) {
  std::string folder = opt.savepath;
  if (folder.empty() && opt.usesettings) {
    folder = eng.settings.file.savepath;
    if (!folder.empty() && folder[0] != '/') {
      logdebug("savepath=" + folder + " in " + settingspath() + " is not a full path (ignored)");
      folder.clear();
    }
  }
  world.session.savefolder = folder;
}

// The settings file's display and sound choices; the command line, parsed
// after them, overrides them for this run.
static void applysettings() {
  const Settings& s = eng.settings.file;
  setwindowed(s.windowed);
  setdisplayoption("zoom", s.zoom);
  // Aspect wins when both settings are on, and stretch is what remains when neither is.
  setscaling(s.aspect ? SCALING_ASPECT : s.integerscale ? SCALING_INTEGER : SCALING_STRETCH, s.smooth != 0);
  eng.input.fastforwardmode = s.fastforward;
  eng.input.fastforwardspeed = s.fastforwardspeed;
  eng.input.focuspause = s.focuspause != 0;
  setvolume(s.musicvolume);
  setsfxvolume(s.effectsvolume);
  for (int i = 0; i < ASSIGNABLE; i++) {
    assignkeys(i, s.keys[i]);
    assignpadkeys(i, s.pad[i]);
  }
  AudioOptions& a = audio.options;
  // Only an empty choice is filled in, so one made earlier stays. A sound font that is not there
  // is passed over.
  if (a.soundfont.empty() && !s.soundfont.empty() && plat::isfile(s.soundfont)) a.soundfont = s.soundfont;
  if (a.midiport.empty()) a.midiport = s.midiport;
}

// What the player changed during the run (not what the command line chose)
// goes back into the settings file.
struct RunStart {
  int windowed = 1;
  int musicvolume = 8;
  int effectsvolume = 100;
};

static void keepsettings(const ProgramOptions& opt, const RunStart& start) {
  if (!opt.usesettings) return;
  Settings& s = eng.settings.file;
  if (eng.display.windowed != start.windowed) s.windowed = eng.display.windowed;
  // Once a game has started, its volume is kept in the session; before that, only the audio side
  // knows it.
  int volume = world.session.started ? world.session.musicvolume : getvolume();
  if (volume != start.musicvolume) s.musicvolume = volume;
  if (getsfxvolume() != start.effectsvolume) s.effectsvolume = getsfxvolume();
  savesettingsifchanged();
}

// The key events of the run, for --input.
static void writerecording(const ProgramOptions& opt) {
  std::string text = "# veltamor --record; replay with: veltamor --headless --seed " + std::to_string(opt.seed) +
                     " --input FILE\n" + plat::inputscripttext(plat::recordedinput());
  // Written beside the target and then renamed over it, so that a failed write leaves an older
  // recording untouched. The file is closed before the test because the last bytes may fail only
  // when they are flushed.
  std::string tmp = opt.recordfile + ".tmp";
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out || std::rename(tmp.c_str(), opt.recordfile.c_str()) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "veltamor: cannot write %s\n", opt.recordfile.c_str());
  }
}

static void reportinternalerror(const char* what) {
  std::fprintf(stderr, "veltamor: internal error: %s; the run ends\n", what);
  // This is called from catch blocks, where a second exception from logging would get out and skip
  // the remaining clean-up.
  try {
    logdebug(std::string("internal error: ") + what);
  } catch (...) {
  }
}

// Runs one step of the clean-up; a fault in it is reported and the steps
// after it still run.
template <typename F>
static void cleanupstep(F step) {
  try {
    step();
  } catch (const std::exception& e) {
    reportinternalerror(e.what());
  } catch (...) {
    reportinternalerror("unknown exception");
  }
}

static void writedump(const ProgramOptions& opt) {
  nlohmann::json state = dumpstate();
  // The browser is not part of dumpstate, so its fields are added here, before makeutf8, to have
  // their texts repaired too.
  dumpbrowserstate(state);
  makeutf8(state);
  std::string text = state.dump(2) + "\n";
  std::ofstream out(opt.dumpfile, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "veltamor: cannot write %s\n", opt.dumpfile.c_str());
}

// Everything a run does at its end, whichever way it ends.
static void finishrun(const ProgramOptions& opt) {
  // The recording and the dump are written while the platform and the session still hold what they
  // read; endsession and shutdown come last.
  if (!opt.recordfile.empty()) cleanupstep([&] { writerecording(opt); });
  cleanupstep([] {
    for (const Shot& s : automationfinish())
      std::fprintf(stderr, "veltamor: the shot at %lld ms (%s) was not taken: the run ended at %lld ms\n",
                   static_cast<long long>(s.ms), s.file.c_str(), static_cast<long long>(plat::ticksms()));
  });
  if (!opt.dumpfile.empty()) cleanupstep([&] { writedump(opt); });
  // The window goes first, so that quitting looks instant however long the
  // working folder takes to remove.
  closevideo();
  endsession();
  plat::shutdown();
}

int veltamormain(int argc, char** argv) {
  ProgramOptions opt;
  int code = parseprogramoptions(argc, argv, opt);
  if (code >= 0) return code;

  plat::setprogrampath(argc > 0 ? argv[0] : "veltamor");
  // The game is checked before anything opens; the tables are reset once
  // the platform is up, and the choice is carried over the reset (the
  // command line is parsed again below, after the settings file).
  chooselog(opt);
  parsecommandline(opt.rest);
  // An empty answer means the game was accepted; otherwise it is the reason to print.
  std::string refused = choosegame();
  if (!refused.empty()) return usageerror(refused);
  if (!plat::init(opt.headless ? plat::BACKEND_HEADLESS : plat::BACKEND_SDL)) {
    std::fprintf(stderr, "veltamor: no display could be opened; --headless runs without one\n");
    return 1;
  }
  // Copied by value, since resetprogram resets the world that holds them.
  const std::string gamefile = world.session.gamefile;
  const bool gameisfolder = world.session.gameisfolder, gamegiven = world.session.gamegiven;
  resetprogram();
  chooselog(opt);
  world.session.gamefile = gamefile;
  world.session.gameisfolder = gameisfolder;
  world.session.gamegiven = gamegiven;
  // The seed from the clock is stored in opt as well, so that a recording can name the seed the
  // run really used.
  if (!opt.seedgiven) opt.seed = plat::randomseedfromclock();
  plat::seedrandom(opt.seed);
  if (!opt.recordfile.empty()) plat::startrecording();
  for (const std::string& s : opt.shots) {
    std::string error;
    if (!addshot(s, error)) {
      std::fprintf(stderr, "veltamor: %s\n", error.c_str());
      // The platform is up from here on, so an early return has to shut it down first.
      plat::shutdown();
      return 2;
    }
  }
  if (!opt.inputfile.empty()) {
    std::ifstream in(opt.inputfile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<plat::InputEvent> events;
    std::string error;
    if (!plat::parseinputscript(text.str(), events, error)) {
      std::fprintf(stderr, "veltamor: %s: %s\n", opt.inputfile.c_str(), error.c_str());
      plat::shutdown();
      return 2;
    }
    plat::setscriptedinput(std::move(events));
  }
  plat::setrunlimit(opt.runfor);

  // A headless run reads a settings file only when one is named, so that its result does not
  // depend on the user's own settings.
  opt.usesettings = !opt.headless || !opt.configfile.empty();
  if (!opt.configfile.empty()) eng.settings.path = opt.configfile;
  eng.settings.inuse = opt.usesettings;
  if (opt.usesettings) {
    loadsettings();
    applysettings();
  }
  choosesavefolder(opt);
  parsecommandline(opt.rest);  // the command line overrides the settings file
  // Comes after applysettings, so that the option beats the file. Without it the file's mode
  // stands, and smoothing keeps its current value either way.
  if (!opt.scaling.empty())
    setscaling(opt.scaling == "aspect" ? SCALING_ASPECT : opt.scaling == "stretch" ? SCALING_STRETCH : SCALING_INTEGER,
               eng.display.smooth != 0);
  eng.input.fastforward = true;
  if (!opt.headless) {
    // F12 pictures go to the user's pictures folder.
    std::string pictures = plat::picturesfolder();
    eng.input.shotfolder = pictures.empty() ? plat::currentfolder() : pictures + "veltamor/";
  }
  RunStart start{eng.display.windowed, getvolume(), getsfxvolume()};
  world.session.browsehook = browseforgame;
  try {
    // The run may end by returning or by throwing RunEnded or ProgramExit from deep inside, both
    // of which carry an exit code. They are caught ahead of std::exception, so that a normal end
    // cannot be taken for a fault.
    code = runprogram();
  } catch (const plat::RunEnded& e) {
    code = e.code;
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    // A fault nothing below could handle (memory running out): the run
    // still ends through its clean-up, and says why.
    code = INTERNALERROR;
    reportinternalerror(e.what());
  } catch (...) {
    code = INTERNALERROR;
    reportinternalerror("unknown exception");
  }
  // The clean-up itself must not be cut short by the run limit or a signal.
  plat::setrunlimit(-1);
  // A signal overrides the run's own code with 128 plus its number, as shells do: signal 15 gives
  // 143.
  if (int sig = plat::holdsignals()) code = 128 + sig;
  // Must come before finishrun, while the display and the volumes still have the values the player
  // left.
  cleanupstep([&] { keepsettings(opt, start); });
  finishrun(opt);
  return code;
}

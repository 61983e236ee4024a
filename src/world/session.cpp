#include "world/session.h"

#include <cctype>
#include <cstdio>

#include "audio/music.h"
#include "engine/archive.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/records.h"
#include "engine/video.h"
#include "engine/workfolder.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

// A plain argument names a file relative to the current folder unless it
// starts with "/".
std::string absolutepath(const std::string& arg) {
  if (!arg.empty() && arg[0] == '/') return arg;
  return plat::currentfolder() + arg;
}

void choosegame() {
  SessionState& s = world.session;
  for (int n = 1; !commandargument(n).empty(); n++) {
    std::string path = absolutepath(commandargument(n));
    std::string ext = extensionof(path);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "rpg" && fileexists(path)) {
      s.gamefile = path;
      s.gamegiven = true;
      return;
    }
    if (direxists(path)) {
      if (path.back() != '/') path += '/';
      if (fileexists(path + "archinym.lmp")) {
        s.gamefile = path;
        s.gameisfolder = true;
        s.gamegiven = true;
      }
      return;
    }
  }
}

}  // namespace

int runprogram() {
  SessionState& s = world.session;
  s.tempfolder = tempfolder();
  s.exename = plat::programname();
  choosegame();
  if (s.gameisfolder) {
    s.workingfolder = s.gamefile;
  } else {
    s.workingfolder = makeworkingfolder(s.tempfolder);
    if (s.workingfolder.empty()) {
      std::fprintf(stderr, "veltamor: cannot make a working folder in %s\n", s.tempfolder.c_str());
      return 1;
    }
    s.ownworkingfolder = true;
  }
  eng.video.workingfolder = s.workingfolder;
  initvideo();
  musicinit();  // audio: music and sound start with the display
  windowcaption("V.E.L.TAM.O.R");
  if (!s.gamefile.empty() && !s.gameisfolder) unpackarchive(s.gamefile, "", s.workingfolder);

  // Until the walking game lands the program shows an empty screen and
  // waits for Esc or the window's close button.
  int drawpage = 1, showpage = 0;
  pollkeys();
  while (true) {
    setwait(80);
    pollkeys();
    if (keystate(-1) || keystate(1) > 1) break;
    pageclear(drawpage);
    std::swap(drawpage, showpage);
    pageshow(showpage);
    dowait();
  }
  return 0;
}

void endsession() {
  SessionState& s = world.session;
  musicclose();  // audio: safe when musicinit was never called
  if (s.ownworkingfolder) removeworkingfolder(s.workingfolder);
  s.ownworkingfolder = false;
}

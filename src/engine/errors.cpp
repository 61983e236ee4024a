// The fatal-error screen and the debug word editor.
#include "engine/errors.h"

#include <algorithm>
#include <cstdio>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/screenkit.h"
#include "engine/text.h"
#include "engine/video.h"
#include "engine/workfolder.h"
#include "platform/platform.h"

namespace {

// Where the second fatal screen asks the user to write: the maintainers'
// address belongs here once the project has one.
constexpr const char* CONTACT = "the maintainers (see README)";

// Scan codes of the keys 0..9 and A..F, which toggle bits 0..15.
constexpr int BITKEYS[16] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30, 48, 46, 32, 18, 33};

void stopmusic() {
  if (eng.input.stopmusichook) eng.input.stopmusichook();
}

// Deletes the working folder's files and the folder itself, or, should it
// be a game's own folder, only the temporary files the program made there.
void removeworkfiles() {
  const std::string& work = eng.video.workingfolder;
  if (work.empty()) return;
  bool gamesown = work == eng.input.gamefile;
  cleanfolderfiles(work, gamesown);
  if (!gamesown) removeworkingfolder(work);
}

int brightness(const RGB& c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

// True when the fatal screens' texts stand out on their backgrounds.
bool readable(const Palette& p) {
  auto apart = [&](int a, int b) { return std::abs(brightness(p[a & 255]) - brightness(p[b & 255])) >= 64; };
  int fill = uiboxfill(3);
  return apart(uicolour(UI_TEXT), fill) && apart(uicolour(UI_MENU), fill) && apart(15, 0);
}

// Puts a palette in effect that can show the fatal screens.
void readablepalette() {
  if (readable(eng.palette.shown)) return;
  Palette p;
  if (readable(eng.palette.master))
    p = eng.palette.master;
  else
    defaultinterfacepalette(p);
  setpalettepending(p);
}

// Waits for the key that answers a fatal screen. Whatever ends the run
// meanwhile (the close button, the end of --run-for) ends it as a failure,
// with the message on the console: the error was never got past.
int fatalkey(const std::string& message) {
  try {
    return waitanykey();
  } catch (const plat::RunEnded& e) {
    std::fprintf(stderr, "%s\n", message.c_str());
    throw plat::RunEnded{e.code != 0 ? e.code : FATALEXITCODE};
  } catch (const ProgramExit& e) {
    std::fprintf(stderr, "%s\n", message.c_str());
    throw ProgramExit{e.code != 0 ? e.code : FATALEXITCODE};
  }
}

}  // namespace

void defaultinterfacepalette(Palette& p) {
  for (int i = 0; i < 256; i++) {
    uint8_t v = static_cast<uint8_t>((i % 16) * 17);
    p[i] = RGB{v, v, v};
  }
  for (int i = 0; i < 16; i++) {
    int add = (i & 8) ? 87 : 0;
    p[i] = RGB{static_cast<uint8_t>(((i & 4) ? 168 : 0) + add), static_cast<uint8_t>(((i & 2) ? 168 : 0) + add),
               static_cast<uint8_t>(((i & 1) ? 168 : 0) + add)};
  }
}

void fatalscreen(const std::string& rawmessage) {
  const std::string message = publicpaths(rawmessage);
  if (!eng.video.pages) {  // no screen yet: the log and the console are all there is
    logdebug("fatal error:" + message);
    std::fprintf(stderr, "fatal error:%s\n", message.c_str());
    return;
  }
  std::vector<std::string>& goneon = eng.errors.goneon;
  if (std::find(goneon.begin(), goneon.end(), message) != goneon.end()) {
    logdebug("fatal error:" + message);  // the user has gone on after it once
    return;
  }
  // Drawn on the page on screen, cleared first: what it showed would peek
  // out above the box (the "Loading..." line as glyph fragments). The frame
  // loop it interrupts keeps its page pair and draws its next frame whole.
  readablepalette();
  const int page = shownpage();
  pageclear(page);
  pageshow(page);
  drawcenteredbox(160, 100, 300, 180, 3, page);
  drawtextedged(message, centertextx(message, 160), 20, uicolour(UI_TEXT), page);
  drawtextedged("Press ESC to cleanly close the program", 15, 40, uicolour(UI_MENU), page);
  drawtextedged("or any other key to ignore the", 15, 50, uicolour(UI_MENU), page);
  drawtextedged("error and try to continue playing.", 15, 60, uicolour(UI_MENU), page);
  pageshow(page);
  if (fatalkey(message) == SC_ESC) {
    stopmusic();
    closevideo();
    std::fprintf(stderr, "%s\n", message.c_str());
    throw ProgramExit{FATALEXITCODE};
  }

  logdebug("fatal error:" + message);
  std::string program = plat::programname();
  if (program.empty()) program = "veltamor";
  settextcolors(15, 0);
  for (int page = 0; page < 2; page++) {
    pageclear(page);
    drawtext(message, 0, 0, page);
    drawtext("an error has occured. Press ESC to", 0, 16, page);
    drawtext("close " + program + " or press any other", 0, 24, page);
    drawtext("key to try to continue. If the", 0, 32, page);
    drawtext("error keeps happening, send e-mail to", 0, 40, page);
    drawtext(CONTACT, 0, 48, page);
  }
  pageshow(shownpage());
  if (fatalkey(message) == SC_ESC) {
    stopmusic();
    closevideo();
    const std::string& work = eng.video.workingfolder;
    if (!work.empty()) writewholefile(work + "__danger.tmp", {});
    std::fprintf(stderr, "fatal error:\n%s\n", message.c_str());
    removeworkfiles();
    throw ProgramExit{FATALEXITCODE};
  }
  goneon.push_back(message);
}

void debugwordeditor(IntArray& array, const std::string& name, int lastindex) {
  if (array.empty() || !eng.video.pages) return;
  lastindex = clampint(lastindex, 0, static_cast<int>(array.size()) - 1);
  pageclear(shownpage());
  pageclear(drawpage());
  ModalScreen s;
  s.background = -1;
  s.keysonly = true;
  beginscreen(s, false);
  int row = 0, index = 0;
  while (true) {
    startframe(s);
    if (keystate(SC_ESC) > 1) break;
    if (keystate(SC_UP) > 1 && row > 0) row--;
    if (keystate(SC_DOWN) > 1 && row < 2) row++;
    int32_t& word = array[static_cast<size_t>(index)];
    if (row == 0) {
      editnumber(index, 0, lastindex);
    } else if (row == 1) {
      int v = storedword(word);
      if (editnumber(v, -32768, 32767)) word = v;
    } else {
      for (int b = 0; b < 16; b++)
        if (keystate(BITKEYS[b]) > 1) {
          setbit(array, index, b, testbit(array, index, b) ? 0 : 1);
          word = storedword(word);  // bit 15 is the sign of a stored word
        }
    }

    const int32_t shown = array[static_cast<size_t>(index)];
    std::string bits;
    for (int b = 0; b < 16; b++) bits += ((shown >> b) & 1) ? '1' : '0';
    const std::string rows[3] = {name + "(" + std::to_string(index) + ")", "value =" + spacednumber(shown), bits};
    const int page = drawpage();
    drawtextedged("DEBUG MODE", 120, 50, uicolour(UI_TEXT), page);
    drawcenteredbox(160, 100, 140, 60, 1, page);
    for (int r = 0; r < 3; r++) {
      int colour = r == row ? blinkcolour(s) : uicolour(UI_MENU);
      drawtextedged(rows[r], centertextx(rows[r], 160), 80 + 10 * r, colour, page);
    }
    drawtextedged("0123456789ABCDEF", 96, 110, uicolour(UI_MENU), page);
    showframe(s);
  }
  endscreen(s);
}

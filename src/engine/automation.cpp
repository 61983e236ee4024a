/*
 * Takes screenshots at set times and writes them to files. addshot queues them,
 * automationaftershow keeps a copy of the page and palette just shown, and automationbeforeshow
 * writes the due shots from that copy. A shot thus holds the picture that was up until the next
 * show, which needs the two calls made around each show. automationfinish makes a last attempt and
 * returns the shots still not due.
 */
#include "engine/automation.h"

#include <cstring>

#include "engine/archive.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/pngfile.h"
#include "platform/platform.h"

bool addshot(const std::string& arg, std::string& error) {
  // The first colon splits the argument, so "1500:a:b.png" means 1500 ms and the file "a:b.png".
  auto colon = arg.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= arg.size()) {
    error = "--shot takes MS:FILE.bmp (or MS:FILE.png), not \"" + arg + "\"";
    return false;
  }
  int64_t ms = 0;
  for (size_t i = 0; i < colon; i++) {
    char c = arg[i];
    if (c < '0' || c > '9') {
      error = "--shot: \"" + arg.substr(0, colon) + "\" is not a time in milliseconds";
      return false;
    }
    ms = ms * 10 + (c - '0');
    // Tested after each digit, so ms is at most 2^50 before the next multiplication by 10 and
    // cannot overflow.
    if (ms > (int64_t(1) << 50)) {
      error = "--shot: time too large";
      return false;
    }
  }
  eng.automation.shots.push_back({ms, arg.substr(colon + 1), false});
  return true;
}

static void takeshot(Shot& s) {
  std::vector<uint8_t> bytes(BMPSIZE);
  std::vector<uint8_t> black(PAGESIZE, 0);
  const uint8_t* px = eng.automation.anyshown ? eng.automation.lastshown.data() : black.data();
  // Set before writing, so a failed save is not repeated at every later show.
  s.taken = true;
  if (ispngname(s.file)) {
    std::string error;
    if (!savepng(s.file, px, eng.automation.lastpalette, false, error)) logdebug(error);
    return;
  }
  encodebmp(px, eng.automation.lastpalette, bytes.data());
  writewholefile(s.file, bytes);
}

static bool shotswaiting() {
  for (const Shot& s : eng.automation.shots)
    if (!s.taken) return true;
  return false;
}

void automationbeforeshow() {
  if (eng.automation.shots.empty()) return;
  int64_t now = plat::ticksms();
  for (Shot& s : eng.automation.shots)
    if (!s.taken && s.ms <= now) takeshot(s);
}

void automationaftershow(int page) {
  if (!shotswaiting()) return;
  const uint8_t* px = pagepixels(page);
  if (!px) return;
  eng.automation.lastshown.assign(px, px + PAGESIZE);
  eng.automation.lastpalette = eng.palette.shown;
  eng.automation.anyshown = true;
}

std::vector<Shot> automationfinish() {
  automationbeforeshow();
  std::vector<Shot> missed;
  for (const Shot& s : eng.automation.shots)
    if (!s.taken) missed.push_back(s);
  return missed;
}

void resetautomation() { eng.automation = AutomationState{}; }

// Music, sound effects and sound slots; the master palette and its fades;
// keys, joysticks and the mouse; play time and the clock; the script timers;
// enemy and formation records.
#include "commands/mediacommands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "audio/music.h"
#include "audio/sound.h"
#include "battle/battle.h"
#include "commands/commandkit.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "game/game.h"
#include "game/records.h"
#include "platform/platform.h"
#include "script/commandids.h"
#include "script/script.h"
#include "world/world.h"

namespace {

// Gives scripts access to sound, palette, input, time, timers and battle records through handlers
// that check or clamp their arguments and answer through result. Where a handler returns without
// calling result, the earlier script result stays. The sound handlers share a slot table through
// namedsound, which decides whether a number means an effect or a slot. The colour handlers edit
// the master palette in memory, and a separate apply or fade-in command passes it on for display.
// Record handlers load a whole record, change one word and write it back.
bool colourindex(int32_t c) { return c >= 0 && c <= 255; }
int32_t roundto32(double v) {
  if (std::isnan(v)) return 0;
  // The clamp comes before the cast because converting a double outside the integer's range is
  // undefined. In the default rounding mode halves go to the even neighbour, so 2.5 gives 2.
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// ---- Music and sound ----

void cmdsongplay(int) { playsong(arg(0)); }
void cmdsongpause(int) { stopsong(); }
void cmdsongcurrent(int) { result(currentsong()); }
void cmdvolumeget(int) { result(getvolume() * 17); }
void cmdvolumeset(int) {
  // Scripts use 0..255, the player 0..15: 200 / 16 gives level 12, which the factor 17 in
  // cmdvolumeget would report as 204.
  int v = clampint(arg(0), 0, 255) / 16;
  setvolume(v);
  // The volume the map's fade-ins return to.
  world.session.musicvolume = v;
}

void cmdsoundslotload(int) {
  if (arg(0) < 0 || arg(0) >= SOUNDSLOTCOUNT) return;
  // The first load switches every later sound argument from effect numbers to slot numbers, until
  // resetsoundslots.
  scripts.soundslotson = true;
  // Effects are stored plus one so that 0 can mean an empty slot. The sum is made in 64 bits
  // because the largest argument would overflow.
  scripts.soundslots[arg(0)] = static_cast<int>(std::min<int64_t>(int64_t(arg(1)) + 1, INT32_MAX));
}

void cmdsoundslotfree(int) {
  // Only the slot is emptied; slot numbering stays on.
  if (arg(0) >= 0 && arg(0) < SOUNDSLOTCOUNT) scripts.soundslots[arg(0)] = 0;
}

// The sound effect a sound argument names; -1 when it names none in range.
int namedsound(int32_t a) {
  int s = a;
  // A slot holding 6 names effect 5, while an empty slot gives -1 and so no sound.
  if (scripts.soundslotson) s = a >= 0 && a < SOUNDSLOTCOUNT ? scripts.soundslots[a] - 1 : 0;
  return s >= 0 && s <= genword(77) ? s : -1;
}

void cmdsoundplay(int) {
  int s = namedsound(arg(0));
  if (s >= 0) {
    // Stopping first makes an effect that is already playing start over.
    if (arg(2) != 0) stopsfx(s);
    playsfx(s, arg(1) != 0 ? 1 : 0);
  }
  result(-1);
}

void cmdsoundpause(int) {
  int s = namedsound(arg(0));
  if (s >= 0) pausesfx(s);
  result(-1);
}

void cmdsoundstop(int) {
  int s = namedsound(arg(0));
  if (s >= 0) stopsfx(s);
  result(-1);
}

void cmdsoundbusy(int) {
  int s = namedsound(arg(0));
  if (s >= 0) result(truthof(issfxplaying(s) != 0));
}

// Reports 0 until a slot has been loaded, as plain effect numbers apply until then.
void cmdsoundslotcount(int) { result(scripts.soundslotson ? SOUNDSLOTCOUNT : 0); }

// ---- Palette ----

Palette& master() { return eng.palette.master; }
// Returns a reference so that callers can write through it. Any k other than 0 or 1 selects blue,
// so the range must be checked beforehand.
uint8_t& component(RGB& c, int k) { return k == 0 ? c.r : (k == 1 ? c.g : c.b); }
// A script's 0..63 component on the 0..255 scale.
int widen(int32_t c) { return c == 0 ? 0 : static_cast<int>(std::clamp<int64_t>(int64_t(c) * 4 + 3, 0, 255)); }

// widen keeps 0 at 0 and otherwise takes c * 4 + 3, so 1 becomes 7 and 63 becomes 255.
void cmdscreenfadeout(int) { fadeoutcolor(widen(arg(0)), widen(arg(1)), widen(arg(2))); }
void cmdscreenfadein(int) { fadeinmaster(master()); }
void cmdpaletterestore(int) { loadmasterpalette(master(), genword(78)); }

void cmdpaletteshift(int) {
  int first = clampint(arg(3), 0, 255), last = clampint(arg(4), 0, 255);
  // When first lies above last the loop doesn't run and the palette is unchanged.
  for (int i = first; i <= last; i++)
    for (int k = 0; k < 3; k++) {
      uint8_t& c = component(master()[i], k);
      // The product is 64 bits wide so that large arguments can't overflow before the clamp: 250
      // shifted by 3 would be 262 and ends at 255.
      c = static_cast<uint8_t>(std::clamp<int64_t>(c + int64_t(arg(k)) * 4, 0, 255));
    }
}

void cmdcolorget(int) {
  // Back to the script's smaller scale: a stored 130 gives 32.5, which rounds to 32.
  if (colourindex(arg(0)) && arg(1) >= 0 && arg(1) <= 2)
    result(roundto32(component(master()[arg(0)], arg(1)) / 4.0));
}

void cmdcolorset(int) {
  if (!colourindex(arg(0)) || arg(1) < 0 || arg(1) > 2) return;
  component(master()[arg(0)], arg(1)) = static_cast<uint8_t>(widen(clampint(arg(2), 0, 63)));
}

void cmdpaletteapply(int) { palettesetall(master()); }

void cmdpalettegrey(int) {
  int first = clampint(arg(0), 0, 255), last = clampint(arg(1), 0, 255);
  for (int i = first; i <= last; i++) {
    RGB& c = master()[i];
    // A plain average of the three parts: 10, 20 and 40 give 23.
    uint8_t g = static_cast<uint8_t>(clampint(roundto32((c.r + c.g + c.b) / 3.0), 0, 255));
    c.r = c.g = c.b = g;
  }
}

// The parts must lie within 0..255 or they would spill into each other's bits; 1, 2, 3 pack to
// 66051.
int32_t packrgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

void cmdcolorrgbget(int) {
  if (!colourindex(arg(0))) return;
  const RGB& c = master()[arg(0)];
  result(packrgb(c.r, c.g, c.b));
}

void cmdcolorrgbset(int) {
  if (!colourindex(arg(0))) return;
  uint32_t v = static_cast<uint32_t>(arg(1));
  // Each cast keeps the low 8 bits, so anything above bit 23 of the argument is dropped.
  master()[arg(0)] = RGB{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

void cmdrgbpack(int) { result(packrgb(clampint(arg(0), 0, 255), clampint(arg(1), 0, 255), clampint(arg(2), 0, 255))); }

void cmdrgbpart(int) {
  // Part 0 is shifted by 16, part 1 by 8 and part 2 by 0, giving red, green and blue as packrgb
  // lays them out. The unsigned value keeps a negative argument's sign out of the shift.
  if (arg(1) >= 0 && arg(1) <= 2) result((static_cast<uint32_t>(arg(0)) >> (8 * (2 - arg(1)))) & 0xFF);
}

void cmdpaletteload(int) {
  if (arg(0) >= 0 && arg(0) <= genword(79)) loadmasterpalette(master(), arg(0));
}

// ---- Input ----

void cmdkeyget(int) {
  if (arg(0) >= 0 && arg(0) < 128) result(keystate(arg(0)));
}

// Fields 0..3 of joystick n's record; false when it cannot be read.
bool readjoystick(int n, int* record) { return n >= 0 && n <= 1 && joystickstate(record, n); }

// Whether button b (1..16) of joystick n is held.
int joybuttonheld(int n, int b) {
  int record[JOYFIELDS] = {};
  if (!readjoystick(n, record)) return 0;
  // A 0 in the record means the button is held, so the test is inverted.
  if (b == 1) return truthof(record[JOY_BUTTON1] == 0);
  if (b == 2) return truthof(record[JOY_BUTTON2] == 0);
  return 0;  // the record holds two buttons
}

void cmdkeydown(int) {
  int key = arg(0);
  if (key >= 1 && key <= 127) {
    result(truthof(keystate(key) != 0));
    return;
  }
  // Above the keyboard's 1..127, codes 128..143 stand for joystick buttons 1..16 and 144..147 for
  // the four stick directions.
  if (key < 128 || key > 147) return;
  int n = clampint(arg(1), 0, 3);
  if (key <= 143) {
    result(joybuttonheld(n, key - 128 + 1));
    return;
  }
  int record[JOYFIELDS] = {};
  if (!readjoystick(n, record)) return;
  switch (key) {
    // Positions from -49 to 49 count as centred, so neither direction is reported for them.
    case 144: result(truthof(record[JOY_X] < -49)); break;
    case 145: result(truthof(record[JOY_X] > 49)); break;
    case 146: result(truthof(record[JOY_Y] < -49)); break;
    case 147: result(truthof(record[JOY_Y] > 49)); break;
  }
}

void cmdjoybutton(int) { result(joybuttonheld(clampint(arg(1), 0, 3), clampint(arg(0), 1, 16))); }

void cmdjoyaxis(int) {
  int record[JOYFIELDS] = {};
  if (!readjoystick(clampint(arg(2), 0, 3), record)) return;
  int pos = record[clampint(arg(0), 0, 1) == 0 ? JOY_X : JOY_Y];
  // The position is scaled as a hundredth of the script's factor: 50 with a factor of 200 gives
  // 100.
  result(roundto32(pos / 100.0 * arg(1)));
}

void cmdmousestart(int) {
  // The region is opened to the whole page before the mouse's state is reported.
  mouseregion(0, PAGEW - 1, 0, PAGEH - 1);
  result(truthof(mousestate().live));
}
void cmdmousepixx(int) { result(mousestate().x); }
void cmdmousepixy(int) { result(mousestate().y); }
void cmdmousebuttondown(int) {
  if (arg(0) == 0 || arg(0) == 1) result((mousestate().buttons >> arg(0)) & 1);
}
// The pointer can only be put on the page.
void cmdmouseput(int) { mousemove(clampint(arg(0), 0, PAGEW - 1), clampint(arg(1), 0, PAGEH - 1)); }
void cmdmouseclip(int) { mouseregion(arg(0), arg(1), arg(2), arg(3)); }

// ---- Time ----

void cmdplaytime(int id) { result(genword(GEN_PLAYDAYS + (id - CMD_PLAYTIMEDAYS))); }

std::tm localnow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own structure instead of a buffer shared within the process.
  localtime_r(&t, &tm);
  return tm;
}

void cmdclock(int id) {
  std::tm tm = localnow();
  switch (id) {
    case CMD_CLOCKHOUR: result(tm.tm_hour); break;
    case CMD_CLOCKMINUTE: result(tm.tm_min); break;
    case CMD_CLOCKSECOND: result(tm.tm_sec); break;
    case CMD_DATEDAY: result(tm.tm_mday); break;
    // The C library counts months from 0 and years from 1900, hence the two additions.
    case CMD_DATEMONTH: result(tm.tm_mon + 1); break;
    case CMD_DATEYEAR: result(tm.tm_year + 1900); break;
  }
}

void cmdrandomseed(int) {
  // Going through 32 unsigned bits keeps a negative seed from being sign-extended: -1 becomes
  // 4294967295. A seed of 0 asks for one from the clock.
  plat::seedrandom(arg(0) != 0 ? static_cast<uint64_t>(static_cast<uint32_t>(arg(0))) : plat::randomseedfromclock());
}

// ---- Timers ----

Timer* timerat(int32_t t) { return t >= 0 && t < TIMERCOUNT ? &world.loop.timers[t] : nullptr; }

void cmdtimerset(int) {
  Timer* p = timerat(arg(0));
  if (!p) return;
  Timer& t = *p;
  int32_t count = arg(1), speed = arg(2), trigger = arg(3), string = arg(4), flags = arg(5);
  // A negative count leaves both the count and the ticks gathered so far as they are.
  if (count >= 0) {
    t.count = count;
    t.ticks = 0;
  }
  if (speed >= 0)
    t.speed = speed;
  else if (speed == -1) {
    // A speed of -1 keeps the present speed, but a stopped timer gets 18 so that it runs.
    if (t.speed == 0) t.speed = 18;
  } else {
    t.speed = speed;
  }
  if (trigger != -1) t.trigger = trigger;
  if (string >= 0 && string < SCRIPTSTRINGCOUNT) {
    // Stored plus one, which leaves 0 free to differ from string 0. The text is written at once,
    // with a negative count shown as zero.
    t.string = string + 1;
    scripts.strings[string].text = formatduration(std::max(t.count, 0), "%m:%S");
  }
  if (flags != -1) t.flags = flags;
  // Speeds below -1 are turned round last: -5 becomes 4. The 64-bit negation also copes with the
  // lowest 32-bit value.
  if (t.speed < -1) t.speed = clamp32(-int64_t(t.speed) - 1);
}

void cmdtimerstop(int) {
  // The count is kept, so a later cmdtimerset with a negative count resumes from it.
  if (Timer* t = timerat(arg(0))) t->speed = 0;
}

void cmdtimercount(int) {
  if (Timer* t = timerat(arg(0))) result(t->count);
}

// ---- Enemies and formations ----

void cmdenemyword(int id) {
  int e = clampint(arg(0), 0, std::max(genword(36), 0));
  int w = clampint(arg(1), 0, EnemyRecord::WORDS - 1);
  IntArray rec(EnemyRecord::WORDS, 0);
  // Loaded for reading and writing alike, because saving puts back the whole record and the other
  // words must survive.
  loadenemy(rec, e, 1);
  if (id == CMD_ENEMYWORDGET) {
    result(storedword(rec[w]));
  } else {
    rec[w] = storedword(arg(2));
    saveenemy(rec, e, 1);
  }
}

bool validformation(int32_t f) { return f >= 0 && f < genword(37); }

void cmdformationsongget(int) {
  if (!validformation(arg(0))) {
    result(-1);
    return;
  }
  IntArray rec(FormationRecord::WORDS, 0);
  loadformation(rec, arg(0), 0);
  result(storedword(rec[FormationRecord::MUSIC]));
}

void cmdformationbackdropset(int) {
  if (!validformation(arg(0)) || arg(1) < 0 || arg(1) > genword(172)) {
    // A refused formation or backdrop yields -1; a successful write leaves the result as it was.
    result(-1);
    return;
  }
  IntArray rec(FormationRecord::WORDS, 0);
  loadformation(rec, arg(0), 0);
  rec[FormationRecord::BACKDROP] = arg(1);
  writerecord(rec, formationfile(0), FormationRecord::WORDS, arg(0));
}

}  // namespace

void resetsoundslots() {
  for (int& s : scripts.soundslots) s = 0;
  // Sound arguments mean effect numbers again from here on.
  scripts.soundslotson = false;
}

void registermediacommands() {
  registercommand(CMD_SONGPLAY, cmdsongplay);
  registercommand(CMD_SONGPAUSE, cmdsongpause);
  registercommand(CMD_SONGCURRENT, cmdsongcurrent);
  registercommand(CMD_VOLUMEGET, cmdvolumeget);
  registercommand(CMD_VOLUMESET, cmdvolumeset);
  registercommand(CMD_SOUNDSLOTLOAD, cmdsoundslotload);
  registercommand(CMD_SOUNDSLOTFREE, cmdsoundslotfree);
  registercommand(CMD_SOUNDPLAY, cmdsoundplay);
  registercommand(CMD_SOUNDPAUSE, cmdsoundpause);
  registercommand(CMD_SOUNDSTOP, cmdsoundstop);
  registercommand(CMD_SOUNDBUSY, cmdsoundbusy);
  registercommand(CMD_SOUNDSLOTCOUNT, cmdsoundslotcount);

  registercommand(CMD_SCREENFADEOUT, cmdscreenfadeout);
  registercommand(CMD_SCREENFADEIN, cmdscreenfadein);
  registercommand(CMD_PALETTERESTORE, cmdpaletterestore);
  registercommand(CMD_PALETTESHIFT, cmdpaletteshift);
  registercommand(CMD_COLORGET, cmdcolorget);
  registercommand(CMD_COLORSET, cmdcolorset);
  registercommand(CMD_PALETTEAPPLY, cmdpaletteapply);
  registercommand(CMD_PALETTEGREY, cmdpalettegrey);
  registercommand(CMD_COLORRGBGET, cmdcolorrgbget);
  registercommand(CMD_COLORRGBSET, cmdcolorrgbset);
  registercommand(CMD_RGBPACK, cmdrgbpack);
  registercommand(CMD_RGBPART, cmdrgbpart);
  registercommand(CMD_PALETTELOAD, cmdpaletteload);

  registercommand(CMD_KEYGET, cmdkeyget);
  registercommand(CMD_KEYDOWN, cmdkeydown);
  registercommand(CMD_JOYBUTTON, cmdjoybutton);
  registercommand(CMD_JOYAXIS, cmdjoyaxis);
  registercommand(CMD_MOUSESTART, cmdmousestart);
  registercommand(CMD_MOUSEPIXX, cmdmousepixx);
  registercommand(CMD_MOUSEPIXY, cmdmousepixy);
  registercommand(CMD_MOUSEBUTTONDOWN, cmdmousebuttondown);
  registercommand(CMD_MOUSEPUT, cmdmouseput);
  registercommand(CMD_MOUSECLIP, cmdmouseclip);

  for (int id : {CMD_PLAYTIMEDAYS, CMD_PLAYTIMEHOURS, CMD_PLAYTIMEMINUTES}) registercommand(id, cmdplaytime);
  for (int id : {CMD_CLOCKHOUR, CMD_CLOCKMINUTE, CMD_CLOCKSECOND, CMD_DATEDAY, CMD_DATEMONTH, CMD_DATEYEAR}) registercommand(id, cmdclock);
  registercommand(CMD_RANDOMSEED, cmdrandomseed);

  registercommand(CMD_TIMERSET, cmdtimerset);
  registercommand(CMD_TIMERSTOP, cmdtimerstop);
  registercommand(CMD_TIMERCOUNT, cmdtimercount);

  // Reading and writing share one handler, which tells them apart by the id it is called with.
  registercommand(CMD_ENEMYWORDGET, cmdenemyword);
  registercommand(CMD_ENEMYWORDSET, cmdenemyword);
  registercommand(CMD_FORMATIONSONGGET, cmdformationsongget);
  registercommand(CMD_FORMATIONBACKDROPSET, cmdformationbackdropset);
}

// The modal-screen kit: one frame shape for every screen with its own loop.
#include "engine/screenkit.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/text.h"
#include "engine/video.h"

// Pair this with endscreen: a page 3 stashed here is given back only there.
void beginscreen(ModalScreen& s, bool keepbackground) {
  s.keepbackground = keepbackground;
  s.frame = 0;
  s.blink = 0;
  s.slowblink = 0;
  if (keepbackground) stashpage(3);
  pollkeys();  // a key held when the screen opens is not a new press in it
}

void advanceframe(ModalScreen& s) {
  s.frame++;
  s.blink ^= 1;
  // Changes on every second frame: over four frames blink runs 1, 0, 1, 0 and slowblink 1, 1, 0,
  // 0.
  if (s.blink) s.slowblink ^= 1;
}

// Sets the wait that showframe ends with dowait; the screen draws between the two calls.
void startframe(ModalScreen& s) {
  setwait(eng.input.gamespeed);
  pollkeys();
  if (!s.keysonly) readcontrols();
  advanceframe(s);
}

void presentframe(ModalScreen& s) {
  // The swap must come first, or the clear or copy would wipe the frame just drawn.
  swappages();
  if (s.background < 0)
    pageclear(drawpage());
  else
    pagecopy(s.background, drawpage());
}

void showframe(ModalScreen& s) {
  presentframe(s);
  dowait();
}

void endscreen(ModalScreen& s) {
  if (s.keepbackground) unstashpage(3);
  // The key press that closed the screen must not act again in whatever runs next.
  eng.input.controlstate[CTRL_USE] = 0;
  eng.input.controlstate[CTRL_CANCEL] = 0;
}

void clampcursor(MenuCursor& c) {
  int last = std::max(c.first, c.last);
  c.pt = std::clamp(c.pt, c.first, last);
  if (c.rows <= 0) {
    c.top = c.first;
    return;
  }
  if (c.pt < c.top) c.top = c.pt;
  // Scrolls just far enough: with 5 rows from top 0, entry 7 moves top to 3.
  if (c.pt >= c.top + c.rows) c.top = c.pt - c.rows + 1;
  c.top = std::clamp(c.top, c.first, std::max(c.first, last - c.rows + 1));
}

bool movecursor(MenuCursor& c, int sound) {
  int before = c.pt;
  int last = std::max(c.first, c.last);
  if (controlstate(CTRL_UP) > 1) {
    if (c.pt > c.first)
      c.pt--;
    else if (c.wrap)
      c.pt = last;
  }
  if (controlstate(CTRL_DOWN) > 1) {
    if (c.pt < last)
      c.pt++;
    else if (c.wrap)
      c.pt = c.first;
  }
  clampcursor(c);
  // No sound when the cursor stays put, as at the end of a list without wrap.
  if (c.pt == before) return false;
  menusound(sound);
  return true;
}

int blinkcolour(const ModalScreen& s, int base) { return uicolour(base + (s.blink ? 1 : 0)); }

void drawmenulist(const ModalScreen& s, const MenuCursor& c, const std::string* entries, int x, int y,
                  int lineheight, int page) {
  int last = std::max(c.first, c.last);
  int top = c.rows > 0 ? c.top : c.first;
  int end = c.rows > 0 ? std::min(last, top + c.rows - 1) : last;
  // Entries are indexed from 0, not from first, and entry first is drawn even when last lies below
  // it, so it must exist.
  for (int i = top; i <= end; i++) {
    int colour = i == c.pt ? blinkcolour(s) : uicolour(UI_MENU);
    drawtextedged(entries[i], x, y + lineheight * (i - top), colour, page);
  }
}

void menusound(int n) {
  if (n != 0 && eng.screens.menusoundhook) eng.screens.menusoundhook(n);
}

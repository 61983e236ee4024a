// The modal-screen kit: every screen that runs its own frame loop (menus,
// shops, the debug screens, the title) begins, runs its frames and ends
// through these routines, and moves its cursor with MenuCursor.
//
//   ModalScreen s;
//   beginscreen(s, true);
//   while (true) {
//     startframe(s);
//     if (controlstate(CTRL_CANCEL) > 1) break;
//     movecursor(cursor, genword(GEN_CURSORSOUND));
//     ... draw on drawpage() ...
//     showframe(s);
//   }
//   endscreen(s);
#pragma once

#include <string>

#include "engine/video.h"

struct ModalScreen {
  bool keepbackground = false;  // page 3 is saved at beginscreen and restored at endscreen
  int frame = 0;                // frames started, 1 during the first
  int blink = 0;                // flips every frame (1 in the first)
  int slowblink = 0;            // flips every other frame
  // The page copied onto the new drawing page after each show, or -1 to
  // clear it instead (screens that draw everything each frame).
  int background = 3;
  // The screen reads raw keys only: startframe does not read the controls
  // (nor the global keys readcontrols handles).
  bool keysonly = false;
};

// Interface hooks of the kit, set by the program when it starts.
struct ScreenKitState {
  // Plays menu sound n (the caller's sound word; 0 = none).
  void (*menusoundhook)(int n) = nullptr;
};

// Opens a screen: with keepbackground, page 3 goes to "temppage.tmp" so the
// screen may draw its background there; forgets keys pressed before it.
void beginscreen(ModalScreen& s, bool keepbackground);
// Starts one frame: the frame timer at the game speed, the key snapshot,
// the controls (unless keysonly) and the blink parities.
void startframe(ModalScreen& s);
// The blink parities and the frame count alone, for screens whose frame
// start follows its own order.
void advanceframe(ModalScreen& s);
// Shows the drawn page (the pair swaps) and puts the background onto the
// new drawing page, without waiting.
void presentframe(ModalScreen& s);
// presentframe, then waits for the frame timer.
void showframe(ModalScreen& s);
// The frames of a screen that is its state, a step and a draw: each frame
// starts (startframe), step(state) takes the controls and changes the
// state (false closes the screen before the frame is drawn), draw(state,
// screen, page) draws the frame from the state alone, and the frame is
// shown (showframe).
template <typename State, typename Step, typename Draw>
void runscreen(ModalScreen& s, State& state, Step step, Draw draw) {
  while (true) {
    startframe(s);
    if (!step(state)) break;
    draw(static_cast<const State&>(state), static_cast<const ModalScreen&>(s), drawpage());
    showframe(s);
  }
}

// Closes the screen: page 3 back when it was kept; the use and cancel
// controls cleared so the key that closed the screen acts nowhere else.
void endscreen(ModalScreen& s);

// A vertical menu cursor over entries first..last, rows of them shown from
// top (rows 0 = all shown, no scrolling).
struct MenuCursor {
  int pt = 0;
  int top = 0;
  int first = 0;
  int last = 0;
  int rows = 0;
  bool wrap = false;
};

// Up and down (new presses or repeats) move pt by one; past an end it wraps
// to the other end when wrap is set and stays otherwise; top then follows pt
// so that pt is among the rows shown. When pt moved, plays menusound(sound)
// and returns true.
bool movecursor(MenuCursor& c, int sound);
// Puts pt within first..last and top where pt is shown.
void clampcursor(MenuCursor& c);
// The highlight colour of a selected entry: interface colour base, or
// base + 1 in blinking frames.
int blinkcolour(const ModalScreen& s, int base = UI_SELECTED);
// Draws entries top.. of a cursor's list as edged text at (x, y + lineheight
// * row): colour 1, the cursor's entry in the blink colour.
void drawmenulist(const ModalScreen& s, const MenuCursor& c, const std::string* entries, int x, int y,
                  int lineheight, int page);
// Stops menu sound n - 1 and plays it once; nothing for 0.
void menusound(int n);

// The display options from the command line, the output size they give, and
// the hand-over of finished pages and palettes to the display facility.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/video.h"

// How the picture fills the window: whole multiples, as large as fits, or
// at 4:3 (pixels 1.2 times as tall as wide, as on the displays of old).
enum Scaling { SCALING_INTEGER = 0, SCALING_STRETCH = 1, SCALING_ASPECT = 2 };

struct DisplayState {
  int windowed = 1;
  int aspect = 0;  // 1: 240 output rows per 200 page rows (SCALING_ASPECT)
  int scaling = SCALING_INTEGER;
  int smooth = 0;  // smooth filtering where the window is not a whole multiple
  int zoom = 2;
  int depth = 8;
  int border = 0;
  int outw = 640, outh = 400;
  int borderoffset = 0;
  uint32_t colortable[256] = {};
  int opened = 0;
  std::vector<std::string> plainargs;  // the first 8 plain arguments
  std::string caption;  // the window's, as last set
  // A line shown over the foot of the picture until noticeuntil (ms).
  std::string notice;
  int64_t noticeuntil = 0;
};

// Takes the display options and plain arguments from args (the arguments
// after the program name).
void parsecommandline(const std::vector<std::string>& args);
// The strict reading of the same arguments that the program applies before
// it opens anything: false, with a one-line message, for an unknown option,
// a missing or out-of-range value, or a second plain argument.
bool checkcommandarguments(const std::vector<std::string>& args, std::string& error);
std::string commandargument(int n);
void setdisplayoption(const std::string& name, int value);
void setwindowed(int flag);
void togglewindowed();
// Zoom 1, 2 or 3 (anything else 2), also once the display is open: the mode
// is opened again at the new size.
void setzoom(int zoom);
// The scaling (Scaling) and smooth filtering, also once the display is open.
void setscaling(int mode, bool smooth);
void windowcaption(const std::string& text);
void opendisplay();
void closedisplay();
void presentpage(int page);
// Shows text over the foot of every picture for the next two seconds,
// without drawing on the pages themselves.
void shownotice(const std::string& text);
void applypalette(const Palette& palette);
// The fast-forward mark (14 x 9 page pixels) at `at`, rows pitch apart;
// presentpage puts it in the top right corner while fast-forward is on.
void drawfastforwardmark(uint8_t* at, int pitch);

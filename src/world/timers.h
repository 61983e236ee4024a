// Play time (the general data's play-time words, one tick a second) and the
// 16 script timers, counted down by the main loop, battles and the main menu.
#pragma once

#include <string>

void updateplaytime();
// context 0 main loop, 1 battles, 2 the main menu.
void updatetimers(int context);
bool timersinterrupt(int context);
void rearmtimers();
// "%m:%S" of a timer's count.
std::string timertext(int count);

// The life of a run: choosing the game, the working folder, the general
// data, the title screen and the session loop.
#pragma once

#include <string>

// Chooses the game from the command line's plain argument (parsecommandline
// has run) or the program's own name. Returns "" when the choice is made or
// when nothing was named, else a one-line reason naming the argument.
std::string choosegame();
// Runs from the opened display to the player's exit; returns the exit code.
int runprogram();
// Closes what the session opened and removes the working folder; safe to
// call more than once and when nothing was opened.
void endsession();
void readarchinym();
void checkformatversion(int version);
void initgamestate();
void clearplaythrough();
// 0 when the player asks to quit, -1 to go on.
int showtitle();
// Fades (the screen too when fade is non-zero) and ends the program.
[[noreturn]] void quitprogram(int fade);

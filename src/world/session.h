// The life of a run: choosing the game, the working folder, and the session.
#pragma once

// Runs from the opened display to the player's exit; returns the exit code.
int runprogram();
// Closes what the session opened and removes the working folder; safe to
// call more than once and when nothing was opened.
void endsession();

// Sound effects (and songs in formats other than MIDI) over the sound
// library: a table of loaded sounds ("slots"), effects loaded by number from
// the working folder on first use. Safe to call from the main thread and the
// sequencer thread: every operation holds the slot lock.
#pragma once

#include <string>

struct SfxSlot {
  int inuse = 0;  // -1 in use, 0 free
  int number = 0;  // the effect number; -1 for a song played here
  int handle = 0;
  int paused = 0;  // -1 paused by pausesfx
};

void sfxinit();
void sfxclose();
// byslot = -1: n is a slot index; 0: n is a sound number.
int findsfx(int n);
int loadsfx(const std::string& file, int n);
void playsfx(int n, int loop, int byslot = 0);
void pausesfx(int n, int byslot = 0);
void stopsfx(int n, int byslot = 0);
// The menus' sound: effect n - 1 stopped and played once (n = 0: none).
void playmenusound(int n);
int issfxplaying(int n, int byslot = 0);
void freesfx(int slot);
// The file of effect n: the first existing of sfxN.ogg, .mp3, .wav in the
// working folder; "" when none exists.
std::string sfxfile(int n);
// The volume of the sound effects in percent, 0..100 (clamped): it applies
// to the loaded effects at once and to every effect loaded later; a song
// played by the sound library is not an effect and keeps its own.
void setsfxvolume(int percent);
int getsfxvolume();
// Slots in the table (for tests of its growth).
int sfxslotcount();

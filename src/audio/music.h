// The music front end: song numbers to files, format by extension, ZUV songs
// converted once to MIDI, MIDI played by the sequencer and every other format
// by the sound library; the music volume and its fades, pausing, the device's
// lifetime and the song names. Every routine is safe before musicinit and
// without a game.
#pragma once

#include <string>

enum SongFormat {
  FORMAT_ZUV = 1,
  FORMAT_MIDI = 2,
  FORMAT_MOD = 4,
  FORMAT_OGG = 8,
  FORMAT_MP3 = 16,
  FORMAT_XM = 32,
  FORMAT_IT = 64,
  FORMAT_S3M = 128,
  FORMAT_WAV = 256,
};

void musicinit();
void musicclose();
void playsong(int n);
void playsongfile(const std::string& file);
void loadsong(const std::string& file, int format);
void stopsong();
// Holds (on) or plays on (off) whatever music and sound effects are playing,
// leaving alone what was already paused: the window lost or got back the
// focus. The game's own pauses and plays meanwhile are kept.
void suspendaudio(bool on);
void pausesong();
void resumesong();
void setvolume(int v);
int getvolume();
void fadevolume(int target);
int songformat(const std::string& file);
bool isvalidmusicfile(const std::string& file, int mask);
std::string songname(int n);
// The file of song n in the working folder, "" when there is none.
std::string findsongfile(int n);
// The song being played, -1 none.
int currentsong();

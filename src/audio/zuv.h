// Conversion of the game's own ZUV songs into format-0 standard MIDI files,
// with the two built-in FM instrument tables that choose a General MIDI
// program for every instrument definition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int FMDEFBYTES = 11;
constexpr int FMROWS = 128;
constexpr int ZUVDIVISION = 37;  // ticks per quarter note of a converted song

// Table 1: row i is the definition standing for General MIDI program i.
extern const uint8_t fmtable1[FMROWS][FMDEFBYTES];
// Table 2: further definitions, with the program each row maps to.
extern const uint8_t fmtable2[FMROWS][FMDEFBYTES];
extern const uint8_t fmtable2program[FMROWS];

// The General MIDI program for an 11-byte FM definition: the first equal row
// of table 1, else the map entry of the first equal row of table 2, else 0.
int fmprogram(const uint8_t* definition);

// Converts ZUV bytes (starting "CBMF") into a whole MIDI file. Returns false
// and writes nothing to out when the input is not a ZUV song. Songs whose
// repeats unroll beyond the converter's limits are cut there (and logged).
bool zuvconvert(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Converts the ZUV file zuvfile into midifile (zuvfile + ".mid" when empty).
// A missing or non-ZUV input writes nothing; an existing midifile is
// replaced.
void zuvtomidi(const std::string& zuvfile, std::string midifile);

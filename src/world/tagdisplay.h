// The tag names of the ".tmn" lump and the F4 tag display.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// One 42-byte record of the ".tmn" lump: a stored length word (clamped to
// 0..20), then one stored word a character (clamped to 0..255); bytes the
// span lacks read as 0.
constexpr int TAGNAMEBYTES = 42;
std::string decodetagname(std::span<const uint8_t> record);
// The name of tag n from the ".tmn" lump (at most 20 characters); empty when
// the lump or the record is missing.
std::string tagname(int n);

// One frame of the F4 tag display: the keys that move the cursor or change
// the cursor's tag, then the drawing.
void tagdisplay(int page);
// The main loop's name for tagdisplay.
void drawtagdisplay(int page);

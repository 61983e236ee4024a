// The tag set (tags 0..2031 in 127 words), the tag-condition rule, the tag
// names, the hero and item tags derived from the party and the inventory,
// and the F4 tag display.
#pragma once

#include <string>

// 1 when tag n is on, else 0; tags outside 0..2031 read as off.
int istag(int n);
// Turns tag n on or off; tags 0 and 1 are reserved and never change, and
// tags outside the set change nothing (logged by the bit-set writer).
void settag(int n, int on);
// A tag condition word: 0 = deflt, 1 = false, -1 = true, n > 1 tag n on,
// n < -1 tag -n off.
bool tagcondition(int cond, bool deflt);
// Sets a tag from a signed value: tag |t| on when t > 0, off when t < 0;
// values -1..1 change nothing.
void settagvalue(int t);

// The name of tag n from the ".tmn" lump (at most 20 characters); empty when
// the lump or the record is missing.
std::string tagname(int n);

// Reads the four tag numbers of every hero record 0..max(gen(35), 59) and of
// every item record 0..255 (done at the start of every game).
void loadtagtables();
// The hero tags from the party (has, alive, leader, in the active party) and
// the item tags from the inventory and the equipment.
void refreshherotags();
void refreshitemtags();

// One frame of the F4 tag display: the keys that move the cursor or change
// the cursor's tag, then the drawing.
void tagdisplay(int page);
// The main loop's name for tagdisplay.
void drawtagdisplay(int page);

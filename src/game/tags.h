// The tag set (tags 0..2031 in 127 words), the tag-condition rule, and the
// hero and item tags derived from the party and the inventory. The tag
// names and the F4 tag display: world/tagdisplay.h.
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

// Reads the four tag numbers of every hero record 0..max(gen(35), 59) and of
// every item record 0..255 (done at the start of every game).
void loadtagtables();
// The hero tags from the party (has, alive, leader, in the active party) and
// the item tags from the inventory and the equipment.
void refreshherotags();
void refreshitemtags();

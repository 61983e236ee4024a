// The tag set (tags 0..2031 in 127 words) and the tag-condition rule.
#pragma once

// 1 when tag n is on, else 0; tags outside 0..2031 read as off.
int istag(int n);
// Turns tag n on or off; tags 0 and 1 are reserved and never change, and
// tags outside the set change nothing (logged by the bit-set writer).
void settag(int n, int on);
// A tag condition word: 0 = deflt, 1 = false, -1 = true, n > 1 tag n on,
// n < -1 tag -n off.
bool tagcondition(int cond, bool deflt);

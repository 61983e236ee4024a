// The battle's arithmetic helpers: rounding to the nearest integer with
// halves to even, and random variation of a value.
#pragma once

#include <cstdint>

// The nearest integer, halves to even (2.5 -> 2, 3.5 -> 4), held to the
// range of int32_t.
int32_t roundint(double x);

// `varyvalue`: a random integer within p percent of v. With
// c = round(v / 100 * p) the result is floor(random * 2c) + v - c, an integer
// from v - c to v + c - 1 (just v when c is 0).
int32_t varyvalue(int32_t v, int32_t p);

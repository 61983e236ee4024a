// Sprites: moving frames between pages and arrays, and drawing them through
// 16-colour palettes, plain or mirrored, clipped to the clip rectangle.
#include "engine/sprites.h"

#include <algorithm>
#include <cstring>

#include "engine/debuglog.h"
#include "engine/engine.h"

namespace {

// The number of stored bytes of a w x h sprite, or -1 when the sprite does
// not fit in the array from element i (or has no pixels).
int64_t spritebytes(size_t arraysize, int i, int64_t w, int64_t h) {
  // Bounding w and h by PAGESIZE first keeps w * h well within 64 bits.
  if (i < 0 || w <= 0 || h <= 0 || w > PAGESIZE || h > PAGESIZE) return -1;
  // Two pixels to a byte, rounded up: 3x3 is 9 pixels and takes 5 bytes.
  const int64_t bytes = (w * h + 1) / 2;
  // Two elements for the width and height, then two bytes to an element, rounded up. A 20x20
  // sprite has 200 bytes and needs 102 elements from i on.
  if (size_t(i) + 2 + size_t((bytes + 1) / 2) > arraysize) return -1;
  return bytes;
}

// The sixteen colours pixel values 0..15 take; colours past either end of
// the palettes are 0.
void spritecolours(const int32_t* palettes, size_t palsize, int paloffset, uint8_t colours[16]) {
  // When the last colour, paloffset + 15, lies inside the palettes, all sixteen do, and the loop
  // can go without a test per colour.
  if (palettes && paloffset >= 0 && size_t((int64_t(paloffset) + 15) / 2) < palsize) {
    for (int v = 0; v < 16; v++) {
      const size_t k = size_t(v) + size_t(paloffset);
      // An even k is the low byte of its element and an odd k the next byte up. With paloffset 16,
      // value 3 gives k = 19: element 9, bits 8..15.
      colours[v] = uint8_t(palettes[k / 2] >> (8 * (k % 2)));
    }
  } else {
    for (int v = 0; v < 16; v++) {
      const int64_t k = int64_t(v) + paloffset;
      // k >= 0 has to be tested itself, since -1 / 2 is 0 in C++ and would pick the first element.
      colours[v] = k >= 0 && palettes && size_t(k / 2) < palsize ? uint8_t(palettes[k / 2] >> (8 * (k % 2))) : 0;
    }
  }
}

// The shared body of the spritedraw and spritedrawflipped forms. It walks the sprite column by
// column, as the pixels are stored, and steps down the page by PAGEW. The clip rectangle is the
// only bound on its writes, so that rectangle must lie within the page.
void drawsprite(const int32_t* array, size_t arraysize, int i, const int32_t* palettes, size_t palsize,
                int paloffset, int x, int y, int page, bool transparent, bool flipped) {
  uint8_t* px = pagepixels(page);
  // The width and height are read from the array next, so those two elements must exist before
  // spritebytes can judge the rest.
  if (!px || !array || i < 0 || size_t(i) + 2 > arraysize) return;
  eng.video.currentpage = page;
  const int w = array[i], h = array[i + 1];
  if (spritebytes(arraysize, i, w, h) < 0) {
    logdebug("spritedraw: sprite of " + std::to_string(w) + "x" + std::to_string(h) + " at element " +
             std::to_string(i) + " does not fit its array");
    return;
  }
  // The sixteen colours once, so that the pixel loop only indexes them.
  // Colours past either end of the palettes are 0.
  uint8_t colours[16];
  spritecolours(palettes, palsize, paloffset, colours);
  // A transparent value 0 keeps the page: (page & keep) | colour, no branch.
  uint8_t keep[16] = {};
  if (transparent) {
    // Colour 0 must go with the 0xFF mask: the pixel becomes (page & 0xFF) | 0, the page
    // unchanged. The other values have mask 0 and so replace the page byte.
    keep[0] = 0xFF;
    colours[0] = 0;
  }
  const VideoState& vs = eng.video;
  // Both ends are inclusive, and top - y is the first sprite row drawn. 64-bit sums keep a far-off
  // y from overflowing.
  const int64_t top = std::max<int64_t>(y, vs.clipt), bottom = std::min<int64_t>(int64_t(y) + h - 1, vs.clipb);
  if (top > bottom) return;
  const int32_t* data = array + i + 2;
  // The columns inside the clip rectangle: column c lands at x + c, or at
  // x + w - 1 - c mirrored.
  const int64_t last = int64_t(x) + w - 1;
  // Mirrored, the right clip edge limits the first column and the left edge the last. With w = 20,
  // x = 310 and a clip of 0..319, plain drawing takes columns 0..9; mirrored, last is 329 and
  // columns 10..19 land on 319 down to 310. With no column visible cfirst exceeds clast and the
  // loop does not run.
  const int64_t cfirst = std::max<int64_t>(0, flipped ? last - vs.clipr : vs.clipl - x);
  const int64_t clast = std::min<int64_t>(w - 1, flipped ? last - vs.clipl : vs.clipr - x);
  for (int64_t c = cfirst; c <= clast; c++) {
    const int64_t dx = flipped ? last - c : int64_t(x) + c;
    // Pixel j = c*h + r is nibble j: element j / 4, bits 12..15 first. The
    // column's visible nibbles are walked in order, four to an element.
    uint64_t j = uint64_t(c) * uint64_t(h) + uint64_t(top - y);
    int64_t left = bottom - top + 1;
    uint8_t* out = px + top * PAGEW + dx;
    auto put = [&](int v) {
      *out = uint8_t((*out & keep[v]) | colours[v]);
      out += PAGEW;
    };
    // Single pixels up to the next element boundary. With h = 34 and no clipping, column 1 starts
    // at j = 34, the third nibble of element 8, so two pixels go here and the other 32 in whole
    // elements below.
    for (; left > 0 && (j & 3); j++, left--) put((data[j / 4] >> (12 - 4 * (j & 3))) & 15);
    for (; left >= 4; j += 4, left -= 4) {
      const int32_t e = data[j / 4];
      // Four transparent pixels keep the page as it is.
      if (transparent && (e & 0xFFFF) == 0) {
        out += 4 * PAGEW;
        continue;
      }
      put((e >> 12) & 15);
      put((e >> 8) & 15);
      put((e >> 4) & 15);
      put(e & 15);
    }
    // The up to three pixels left over, again read one nibble at a time.
    for (; left > 0; j++, left--) put((data[j / 4] >> (12 - 4 * (j & 3))) & 15);
  }
}

}  // namespace

// Copies one unbroken run of page bytes, not a w x h rectangle of the screen: the page bytes are
// taken as already packed 4-bit pixels, and w and h only set the run's length and the two header
// elements.
void grabsprite(int32_t* array, size_t arraysize, int i, int x, int y, int w, int h, int page) {
  const uint8_t* px = pagepixels(page);
  const int64_t bytes = spritebytes(arraysize, i, w, h);
  if (!px || !array || bytes < 0) {
    logdebug("grabsprite: a sprite of " + std::to_string(w) + "x" + std::to_string(h) + " at element " +
             std::to_string(i) + " does not fit its array");
    return;
  }
  array[i] = w;
  array[i + 1] = h;
  const int64_t start = int64_t(y) * PAGEW + x;
  auto byteat = [&](int64_t k) -> int32_t {
    const int64_t o = start + k;
    // A run that reaches past either end of the page takes 0 for the missing bytes.
    return o >= 0 && o < PAGESIZE ? px[o] : 0;
  };
  for (int64_t k = 0; k < bytes; k += 2) {
    // With an odd number of bytes the last element has no second one, and its low byte is 0.
    const int32_t second = k + 1 < bytes ? byteat(k + 1) : 0;
    array[size_t(i) + 2 + size_t(k / 2)] = (byteat(k) << 8) | second;
  }
}

void grabsprite(IntArray& array, int i, int x, int y, int w, int h, int page) {
  grabsprite(array.data(), array.size(), i, x, y, w, h, page);
}

// The reverse of grabsprite: the packed bytes go back as one run, with no palette and no clip
// rectangle. A sprite that does not fit its array is passed over without a log line.
void spritetopage(const int32_t* array, size_t arraysize, int i, int x, int y, int page) {
  uint8_t* px = pagepixels(page);
  if (!px || !array || i < 0 || size_t(i) + 2 > arraysize) return;
  const int64_t bytes = spritebytes(arraysize, i, array[i], array[i + 1]);
  if (bytes < 0) return;
  const int64_t start = int64_t(y) * PAGEW + x;
  for (int64_t k = 0; k < bytes; k++) {
    const int64_t o = start + k;
    const int32_t e = array[size_t(i) + 2 + size_t(k / 2)];
    // Even bytes sit in bits 8..15 of their element and odd ones in bits 0..7. Bytes that would
    // fall outside the page are dropped.
    if (o >= 0 && o < PAGESIZE) px[o] = static_cast<uint8_t>(k % 2 == 0 ? e >> 8 : e);
  }
  eng.video.currentpage = page;
}

void spritetopage(const IntArray& array, int i, int x, int y, int page) {
  spritetopage(array.data(), array.size(), i, x, y, page);
}

void spritedraw(const int32_t* array, size_t arraysize, int i, const int32_t* palettes, size_t palsize,
                int paloffset, int x, int y, int page, bool transparent) {
  drawsprite(array, arraysize, i, palettes, palsize, paloffset, x, y, page, transparent, false);
}

void spritedraw(const IntArray& array, int i, const IntArray& palettes, int paloffset, int x, int y, int page,
                bool transparent) {
  drawsprite(array.data(), array.size(), i, palettes.data(), palettes.size(), paloffset, x, y, page, transparent,
             false);
}

void spritedrawflipped(const int32_t* array, size_t arraysize, int i, const int32_t* palettes, size_t palsize,
                       int paloffset, int x, int y, int page, bool transparent) {
  drawsprite(array, arraysize, i, palettes, palsize, paloffset, x, y, page, transparent, true);
}

void spritedrawflipped(const IntArray& array, int i, const IntArray& palettes, int paloffset, int x, int y,
                       int page, bool transparent) {
  drawsprite(array.data(), array.size(), i, palettes.data(), palettes.size(), paloffset, x, y, page, transparent,
             true);
}

bool makespriteimage(SpriteImage& image, const IntArray& array, int i, const IntArray& palettes, int paloffset,
                     bool transparent, bool flipped) {
  // The width and height are read only once both elements are known to exist; otherwise bytes is
  // -1 and the image is left alone.
  const int64_t bytes =
      i >= 0 && size_t(i) + 2 <= array.size() ? spritebytes(array.size(), i, array[size_t(i)], array[size_t(i) + 1]) : -1;
  if (bytes < 0) return false;
  const int w = array[size_t(i)], h = array[size_t(i) + 1];
  const int32_t* frame = array.data() + i;
  const size_t words = 2 + size_t((bytes + 1) / 2);
  uint8_t colours[16];
  spritecolours(palettes.data(), palettes.size(), paloffset, colours);
  // drawspriteimage ORs the ink onto the kept page byte, so a transparent pixel's ink must be 0.
  // spritedrawcached does the same to its colours before comparing them with these.
  if (transparent) colours[0] = 0;
  // A copy of the frame, header included, so that a later change in the array can be noticed by
  // comparison.
  image.words.assign(frame, frame + words);
  std::copy(colours, colours + 16, image.colours);
  image.transparent = transparent;
  image.flipped = flipped;
  image.w = w;
  image.h = h;
  image.ink.assign(size_t(w) * size_t(h), 0);
  image.keep.assign(size_t(w) * size_t(h), 0);
  const int32_t* data = frame + 2;
  for (int c = 0; c < w; c++)
    for (int r = 0; r < h; r++) {
      const uint64_t j = uint64_t(c) * uint64_t(h) + uint64_t(r);
      const int v = (data[j / 4] >> (12 - 4 * (j & 3))) & 15;
      // Turns the stored columns into rows, which can be drawn many pixels at a time. Mirroring
      // happens here once: with w = 20, column 0 goes to position 19 of its row.
      const size_t at = size_t(r) * size_t(w) + size_t(flipped ? w - 1 - c : c);
      image.ink[at] = colours[v];
      image.keep[at] = transparent && v == 0 ? 0xFF : 0;
    }
  return true;
}

namespace {

// sizeof(T) pixels of out become (out & keep) | ink.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
// T sets the step: 16 bytes for Bytes16, 4 for uint32_t. The memcpy calls let the three pointers
// have any alignment.
template <typename T>
inline void blendbytes(uint8_t* out, const uint8_t* keep, const uint8_t* ink) {
  T o, a, b;
  std::memcpy(&o, out, sizeof o);
  std::memcpy(&a, keep, sizeof a);
  std::memcpy(&b, ink, sizeof b);
  o = (o & a) | b;
  std::memcpy(out, &o, sizeof o);
}

}  // namespace

// Needs ink and keep to hold w * h bytes each, as makespriteimage leaves them. It does not look at
// flipped, because the image's rows are already mirrored.
void drawspriteimage(const SpriteImage& image, int x, int y, int page) {
  uint8_t* px = pagepixels(page);
  if (!px || image.w <= 0 || image.h <= 0) return;
  eng.video.currentpage = page;
  const int w = image.w, h = image.h;
  const VideoState& vs = eng.video;
  const int64_t top = std::max<int64_t>(y, vs.clipt), bottom = std::min<int64_t>(int64_t(y) + h - 1, vs.clipb);
  // The first and last image columns inside the clip rectangle, both inclusive. At x = -5 with a
  // left clip edge of 0, kfirst is 5.
  const int64_t kfirst = std::max<int64_t>(0, vs.clipl - int64_t(x));
  const int64_t klast = std::min<int64_t>(w - 1, vs.clipr - int64_t(x));
  if (top > bottom || kfirst > klast) return;
  const int64_t n = klast - kfirst + 1;
  // n counts the visible columns, so a wider image clipped to 20 also comes here. That is why the
  // start includes kfirst and each row moves on by w, not by 20.
  if (n == 20) {  // a walkabout's whole row: two steps
    const size_t from = size_t(top - y) * size_t(w) + size_t(kfirst);
    const uint8_t* ink = image.ink.data() + from;
    const uint8_t* keep = image.keep.data() + from;
    uint8_t* out = px + top * PAGEW + x + kfirst;
    for (int64_t row = top; row <= bottom; row++, ink += w, keep += w, out += PAGEW) {
      blendbytes<Bytes16>(out, keep, ink);
      blendbytes<uint32_t>(out + 16, keep + 16, ink + 16);
    }
    return;
  }
  for (int64_t row = top; row <= bottom; row++) {
    const size_t from = size_t(row - y) * size_t(w) + size_t(kfirst);
    const uint8_t* ink = image.ink.data() + from;
    const uint8_t* keep = image.keep.data() + from;
    uint8_t* out = px + row * PAGEW + x + kfirst;
    // Sixteen pixels, then four, at a time.
    int64_t k = 0;
    // Each loop goes on where the one before stopped: n = 23 takes 16 pixels, then 4, then 3
    // single ones. None writes past n, so the page beside the sprite stays untouched.
    for (; k + 16 <= n; k += 16) blendbytes<Bytes16>(out + k, keep + k, ink + k);
    for (; k + 4 <= n; k += 4) blendbytes<uint32_t>(out + k, keep + k, ink + k);
    for (; k < n; k++) out[k] = uint8_t((out[k] & keep[k]) | ink[k]);
  }
}

// Checks the image against what it would be made from now and rebuilds it only on a difference, so
// the caller need not report a changed frame or palette. Use one image per sprite: two different
// frames sharing one would rebuild it at each switch.
void spritedrawcached(SpriteImage& image, const IntArray& array, int i, const IntArray& palettes, int paloffset,
                      int x, int y, int page, bool transparent, bool flipped) {
  uint8_t* px = pagepixels(page);
  const int64_t bytes =
      i >= 0 && size_t(i) + 2 <= array.size() ? spritebytes(array.size(), i, array[size_t(i)], array[size_t(i) + 1]) : -1;
  if (!px || bytes < 0) {  // what the plain drawing does with it (and says)
    drawsprite(array.data(), array.size(), i, palettes.data(), palettes.size(), paloffset, x, y, page, transparent,
               flipped);
    return;
  }
  const int32_t* frame = array.data() + i;
  const size_t words = 2 + size_t((bytes + 1) / 2);
  uint8_t colours[16];
  spritecolours(palettes.data(), palettes.size(), paloffset, colours);
  if (transparent) colours[0] = 0;
  // The sizes are compared first, which makes a new, empty image count as different and keeps the
  // word comparison within the frame. Colours are compared as resolved, so another paloffset that
  // gives the same sixteen does not force a rebuild.
  if (image.words.size() != words || !std::equal(image.words.begin(), image.words.end(), frame) ||
      !std::equal(colours, colours + 16, image.colours) || image.transparent != transparent ||
      image.flipped != flipped)
    makespriteimage(image, array, i, palettes, paloffset, transparent, flipped);
  drawspriteimage(image, x, y, page);
}

void resetsprites() {
  // Must come before the assignment, while eng.sprites still holds the tile-map state that is
  // about to be replaced.
  freetilecache();
  eng.sprites = SpriteState{};
}

// PNG pictures to palette indices and the picture lumps.
#include "pictures.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "engine/records.h"
#include "engine/text.h"

// Turns PNG pixels into palette indices and packs those into the byte layouts of the picture
// lumps. Both readers end in finishread, which yields an RGBA Picture; pages and sprite sheets
// then pass each opaque pixel through matchcolour, while fonts only test for ink. The
// ColourMatcher passed along carries the palette and the colours already warned about, so one
// matcher should serve a whole picture. The functions at the end take finished palettes or font
// words and return lump bytes. Functions that can fail return false and put the reason in error.
const SpriteKind SPRITEKINDS[7] = {{32, 40, 8}, {34, 34, 1}, {50, 50, 1}, {80, 80, 1},
                                   {20, 20, 8}, {24, 24, 2}, {50, 50, 3}};

namespace {

// Second half of both readers: the begin call has filled in the size, and this picks the pixel
// format, checks the size and decodes. The format must be set before PNG_IMAGE_SIZE is used,
// because that macro derives the byte count from it.
bool finishread(png_image& image, Picture& out, std::string& error) {
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // Checked before the buffer is allocated, so a header claiming a huge size costs no memory; the
  // largest accepted picture takes 4096 * 4096 * 4 bytes, 64 MiB.
  if (out.width <= 0 || out.height <= 0 || out.width > 4096 || out.height > 4096) {
    png_image_free(&image);
    error = "the picture is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
            " pixels; at most 4096x4096 is taken";
    return false;
  }
  out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 asks for tightly packed rows, which is what the (y * width + x) * 4 indexing
  // of pixelopaque and pixelrgb relies on.
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    error = std::string("not a readable PNG picture (") + image.message + ")";
    png_image_free(&image);
    return false;
  }
  return true;
}

std::string hexcolour(uint32_t rgb) {
  // Exactly "#", six digits and the terminating zero; the mask below keeps the number to six
  // digits.
  char b[8];
  std::snprintf(b, sizeof b, "#%06X", rgb & 0xFFFFFF);
  return b;
}

// Packs an entry as 0xRRGGBB, the same layout as pixelrgb, so the two compare directly.
uint32_t entryrgb(const Palette& p, int i) { return (uint32_t(p[i].r) << 16) | (uint32_t(p[i].g) << 8) | p[i].b; }

// Rows of the builder's font for codes 32..126: seven rows of five bits
// (bit 4 the leftmost column), two hex digits a row.
const char* const FONTROWS[95] = {
    "00000000000000", "04040404040004", "0A0A0000000000", "0A1F0A0A1F0A00", "040F140E051E04", "19190204081313",
    "0814140815120D", "04040000000000", "02040808080402", "08040202020408", "0004150E150400", "0004041F040400",
    "00000000040408", "0000001F000000", "00000000000004", "01010204081010", "0E11131519110E", "040C040404040E",
    "0E11010608101F", "1F01020601110E", "02060A121F0202", "1F101E0101110E", "0608101E11110E", "1F010204080808",
    "0E11110E11110E", "0E11110F01020C", "00000400000400", "00000400040408", "02040810080402", "00001F001F0000",
    "08040201020408", "0E110102040004", "0E111715171000", "0E11111F111111", "1E11111E11111E", "0E11101010110E",
    "1E11111111111E", "1F10101E10101F", "1F10101E101010", "0E11101711110F", "1111111F111111", "0E04040404040E",
    "0702020202120C", "11121418141211", "1010101010101F", "111B1515111111", "11111915131111", "0E11111111110E",
    "1E11111E101010", "0E11111115120D", "1E11111E141211", "0F10100E01011E", "1F040404040404", "1111111111110E",
    "11111111110A04", "1111111515150A", "11110A040A1111", "11110A04040404", "1F01020408101F", "0E08080808080E",
    "10100804020101", "0E02020202020E", "040A1100000000", "0000000000001F", "08040000000000", "00000E010F110F",
    "1010161911111E", "00000E1010110E", "01010D1311110F", "00000E111F100E", "0609081C080808", "000F11110F010E",
    "10101619111111", "04000C0404040E", "0200060202120C", "10101214181412", "0C04040404040E", "00001A15151111",
    "00001619111111", "00000E1111110E", "00001E111E1010", "00000D130F0101", "00001619101010", "00000E100E011E",
    "08081C08080906", "0000111111130D", "00001111110A04", "0000111115150A", "0000110A040A11", "000011110F010E",
    "00001F0204081F", "02040408040402", "04040404040404", "08040402040408", "00000815020000"};

// The arrows 24..27 (up, down, right, left) the menus draw as cursors, in
// the same rows.
const char* const ARROWROWS[4] = {"040E1504040404", "04040404150E04", "0004021F020400", "0004081F080400"};

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// libpng's simplified interface needs the struct zeroed and its version set before the begin call.
bool readpng(const std::string& path, Picture& out, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = std::string("not a readable PNG picture (") + image.message + ")";
    png_image_free(&image);
    return false;
  }
  return finishread(image, out, error);
}

bool readpngmemory(const uint8_t* data, size_t size, Picture& out, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    error = std::string("not a readable PNG picture (") + image.message + ")";
    png_image_free(&image);
    return false;
  }
  return finishread(image, out, error);
}

// Expects picture.rgba to hold width * height * 4 bytes; the size is not checked here.
bool writepng(const std::string& path, const Picture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
    error = "cannot write " + path + " (" + image.message + ")";
    return false;
  }
  return true;
}

Palette defaultmasterpalette() {
  Palette p = {};
  for (int i = 1; i < 16; ++i) {
    // Bit 3 brightens all three channels by 87, and 168 + 87 = 255. Index 12 (binary 1100) is
    // therefore (255, 87, 87), and index 8 is the grey (87, 87, 87).
    int add = (i & 8) ? 87 : 0;
    p[i].r = static_cast<uint8_t>(((i & 4) ? 168 : 0) + add);
    p[i].g = static_cast<uint8_t>(((i & 2) ? 168 : 0) + add);
    p[i].b = static_cast<uint8_t>(((i & 1) ? 168 : 0) + add);
  }
  // Red changes slowest and blue fastest. For i = 100 the steps are 2, 4 and 4, so entry 116 is
  // (102, 204, 204).
  for (int i = 0; i < 216; ++i) {
    p[16 + i].r = static_cast<uint8_t>((i / 36) * 51);
    p[16 + i].g = static_cast<uint8_t>((i / 6 % 6) * 51);
    p[16 + i].b = static_cast<uint8_t>((i % 6) * 51);
  }
  // Greys 8, 18, ... 238 fill the last entries, 232..255.
  for (int i = 0; i < 24; ++i) {
    uint8_t v = static_cast<uint8_t>(8 + i * 10);
    p[232 + i] = {v, v, v};
  }
  return p;
}

bool picturetopalette(const Picture& picture, Palette& out, std::string& error) {
  out = {};
  int n = picture.width * picture.height;
  if (n < 1) {
    error = "the palette picture is empty";
    return false;
  }
  // Alpha is ignored: a transparent pixel still gives its RGB value to the entry.
  for (int i = 0; i < n && i < 256; ++i) {
    const uint8_t* q = &picture.rgba[i * 4];
    out[i] = {q[0], q[1], q[2]};
  }
  return true;
}

// Tries an exact match in 1..255, then an exact match at 0, then the nearest of 1..255. With the
// default palette black gives 16, the first black entry after 0.
int matchcolour(ColourMatcher& m, uint32_t rgb) {
  const Palette& p = *m.palette;
  for (int i = 1; i < 256; ++i)
    if (entryrgb(p, i) == rgb) return i;
  if (entryrgb(p, 0) == rgb) return 0;
  int best = 1;
  long bestd = -1;
  for (int i = 1; i < 256; ++i) {
    long dr = long((rgb >> 16) & 255) - p[i].r, dg = long((rgb >> 8) & 255) - p[i].g, db = long(rgb & 255) - p[i].b;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index when two entries are equally near; bestd is -1
    // until the first entry has been measured.
    if (bestd < 0 || d < bestd) {
      bestd = d;
      best = i;
    }
  }
  bool seen = false;
  for (uint32_t w : m.warned) seen = seen || w == rgb;
  if (!seen) {
    // Recorded even when there is no warnings list, so each colour is handled once per matcher.
    m.warned.push_back(rgb);
    if (m.warnings)
      m.warnings->push_back(m.what + ": colour " + hexcolour(rgb) + " is not in the master palette; using index " +
                            std::to_string(best) + " (" + hexcolour(entryrgb(p, best)) + ")");
  }
  return best;
}

bool picturetopage(const Picture& picture, ColourMatcher& m, std::vector<uint8_t>& page, std::string& error) {
  if (picture.width > 320 || picture.height > 200) {
    error = "the picture is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
            " pixels; a screen holds at most 320x200";
    return false;
  }
  // The page always has a stride of 320, so a smaller picture lands in the top left corner and the
  // rest stays 0.
  page.assign(64000, 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (pixelopaque(picture, x, y)) page[y * 320 + x] = static_cast<uint8_t>(matchcolour(m, pixelrgb(picture, x, y)));
  return true;
}

// Stored byte k comes from row-major position planeoffset(k); planestopage uses the same mapping
// the other way. The page must hold at least 64000 bytes.
std::vector<uint8_t> pagetoplanes(const std::vector<uint8_t>& page) {
  std::vector<uint8_t> out(64000, 0);
  for (int k = 0; k < 64000; ++k) out[k] = page[planeoffset(k)];
  return out;
}

std::vector<uint8_t> planestopage(const std::vector<uint8_t>& planes) {
  std::vector<uint8_t> out(64000, 0);
  // Short input leaves the remaining pixels 0, and bytes past 64000 are ignored.
  for (int k = 0; k < 64000 && k < static_cast<int>(planes.size()); ++k) out[planeoffset(k)] = planes[k];
  return out;
}

// Appends to out without clearing it, and sets finished before a failure stay there. For kind 0 a
// sheet is 32 * 8 = 256 pixels wide, and each 40-pixel row becomes a record of 5120 bytes.
bool picturetosprites(const Picture& picture, int kind, ColourMatcher& m, std::vector<SpriteSet>& out,
                      std::string& error) {
  const SpriteKind& k = SPRITEKINDS[kind];
  int setw = k.width * k.frames;
  if (picture.width != setw || picture.height % k.height != 0) {
    error = "a .pt" + std::to_string(kind) + " sheet is " + std::to_string(setw) + " pixels wide (" +
            std::to_string(k.frames) + " frames of " + std::to_string(k.width) + "x" + std::to_string(k.height) +
            ") and a multiple of " + std::to_string(k.height) + " tall; this one is " + std::to_string(picture.width) +
            "x" + std::to_string(picture.height);
    return false;
  }
  int sets = picture.height / k.height;
  for (int s = 0; s < sets; ++s) {
    SpriteSet set;
    set.record.assign(static_cast<size_t>(spriterecordsize(kind)), 0);
    // Entry 0 is kept for transparent pixels, so the first colour gets 1.
    int used = 1;
    for (int f = 0; f < k.frames; ++f) {
      int base = f * k.width * k.height / 2;
      for (int x = 0; x < k.width; ++x) {
        for (int y = 0; y < k.height; ++y) {
          int px = f * k.width + x, py = s * k.height + y;
          int v = 0;
          if (pixelopaque(picture, px, py)) {
            int idx = matchcolour(m, pixelrgb(picture, px, py));
            // Compares master indices, so different RGB values that matched the same index share
            // an entry. Stopping at used keeps the zeros of unfilled entries from matching index
            // 0.
            for (int e = 1; e < used && v == 0; ++e)
              if (set.palette[e] == idx) v = e;
            if (v == 0) {
              if (used == 16) {
                error = "sprite set " + std::to_string(s) + " (row " + std::to_string(s) +
                        " of the sheet) uses more than 15 colours";
                return false;
              }
              set.palette[used] = static_cast<uint8_t>(idx);
              v = used++;
            }
          }
          // Pixels run down the columns, two to a byte with the first in the high half. In kind 0,
          // x = 1 and y = 3 give j = 43, the low half of byte 21 of the frame.
          int j = x * k.height + y;
          uint8_t& b = set.record[static_cast<size_t>(base + j / 2)];
          if (j % 2 == 0)
            b = static_cast<uint8_t>((b & 0x0F) | (v << 4));
          else
            b = static_cast<uint8_t>((b & 0xF0) | v);
        }
      }
    }
    out.push_back(std::move(set));
  }
  return true;
}

// Reads back the packing of picturetosprites. Nothing is range-checked, so kind, frame, x and y
// must fit the record.
int spritepixel(const std::vector<uint8_t>& record, int kind, int frame, int x, int y) {
  const SpriteKind& k = SPRITEKINDS[kind];
  int j = x * k.height + y;
  uint8_t b = record[static_cast<size_t>(frame * k.width * k.height / 2 + j / 2)];
  return j % 2 == 0 ? b >> 4 : b & 0x0F;
}

bool picturetofont(const Picture& picture, std::vector<int32_t>& font, std::string& error) {
  if (picture.width != 128 || picture.height != 128) {
    error = "a font picture is 128x128 pixels (16x16 glyphs of 8x8); this one is " + std::to_string(picture.width) +
            "x" + std::to_string(picture.height);
    return false;
  }
  font.assign(1024, 0);
  for (int c = 0; c < 256; ++c) {
    for (int j = 0; j < 8; ++j) {
      int column = 0;
      for (int k = 0; k < 8; ++k) {
        int x = (c % 16) * 8 + j, y = (c / 16) * 8 + k;
        // Bit 0 is the top row of the column.
        if (pixelopaque(picture, x, y) && pixelrgb(picture, x, y) != 0) column |= 1 << k;
      }
      // A glyph is four words of two columns each, the even column in the low byte. For c = 65,
      // column 3 goes into the high byte of word 261.
      font[4 * c + j / 2] |= j % 2 == 0 ? column : column << 8;
    }
  }
  return true;
}

std::vector<int32_t> builtinfont() {
  std::vector<int32_t> font(1024, 0);
  // Codes from 128 on are the player's own glyphs, among them the battle's
  // default status marks 159, 161 and 163.
  for (int k = 4 * 128; k < 1024; ++k) font[k] = defaultfont[k];
  // Codes below 24, 28..31 and 127 get no rows and stay blank.
  for (int c = 24; c < 127; ++c) {
    if (c >= 28 && c < 32) continue;
    const char* rows = c < 28 ? ARROWROWS[c - 24] : FONTROWS[c - 32];
    for (int r = 0; r < 7; ++r) {
      int bits = hexdigit(rows[2 * r]) * 16 + hexdigit(rows[2 * r + 1]);
      for (int col = 0; col < 5; ++col) {
        if (!(bits & (0x10 >> col))) continue;
        // The five-column glyph is moved one column right, leaving column 0 and columns 6 and 7
        // empty as spacing. The row value 04 sets col 2, which lands in column 3, a high byte.
        int j = col + 1;
        font[4 * c + j / 2] |= (j % 2 == 0 ? 1 : 256) << r;
      }
    }
  }
  return font;
}

std::vector<uint8_t> palettesbinlump(const std::vector<Palette>& palettes) {
  std::vector<uint8_t> out = {4, 0, 0, 3};  // header length 4, records of 768 bytes
  for (const Palette& p : palettes)
    for (int i = 0; i < 256; ++i) {
      out.push_back(p[i].r);
      out.push_back(p[i].g);
      out.push_back(p[i].b);
    }
  return out;
}

std::vector<uint8_t> maslump(const Palette& palette) {
  IntArray words(768);
  for (int i = 0; i < 256; ++i) {
    // Brings 0..255 down to 0..63: 255 becomes 63 and 168 becomes 42.
    words[3 * i] = palette[i].r / 4;
    words[3 * i + 1] = palette[i].g / 4;
    words[3 * i + 2] = palette[i].b / 4;
  }
  return encodememoryimage(words, 1536);
}

std::vector<uint8_t> pallump(const std::vector<std::vector<uint8_t>>& palettes16) {
  std::vector<uint8_t> out(16, 0);
  // The header holds the last index, not the count; an empty list gives -1, stored as two bytes of
  // 255.
  int last = static_cast<int>(palettes16.size()) - 1;
  out[0] = 4444 & 255;
  out[1] = 4444 >> 8;
  out[2] = static_cast<uint8_t>(last & 255);
  out[3] = static_cast<uint8_t>((last >> 8) & 255);
  for (const std::vector<uint8_t>& p : palettes16)
    for (int i = 0; i < 16; ++i) out.push_back(i < static_cast<int>(p.size()) ? p[i] : 0);
  return out;
}

std::vector<uint8_t> fontlump(const std::vector<int32_t>& font) {
  IntArray words(font.begin(), font.end());
  // Missing words become 0 and extra ones are cut, so the image is always 1024 words, 2048 bytes.
  words.resize(1024, 0);
  return encodememoryimage(words, 2048);
}

/*
 * Reads a screenshot back into palette indices and colours, then measures how well text in it can
 * be read. readshot fills a Shot, luminance weighs one palette entry, contrast compares two, and
 * textcontrast takes the lowest contrast around the pixels of one colour.
 */
#include "shots.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

bool readshot(const std::string& path, Shot& shot) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t header = 54 + 1024;
  // The file must be exactly 54 + 1024 + 64000 = 65078 bytes; the size is tested first, so the
  // byte reads after it stay in range.
  if (b.size() != header + 320 * 200 || b[0] != 'B' || b[1] != 'M' || b[28] != 8) return false;
  for (int i = 0; i < 256; i++) shot.rgb[i] = {b[54 + 4 * i + 2], b[54 + 4 * i + 1], b[54 + 4 * i]};
  shot.pixels.assign(320 * 200, 0);
  // BMP rows run bottom up: page row 0 is file row 199.
  for (int y = 0; y < 200; y++)
    std::copy_n(b.begin() + static_cast<long>(header + (199 - y) * 320), 320, shot.pixels.begin() + y * 320);
  return true;
}

double luminance(const Shot& shot, int c) {
  auto lin = [](int v) {
    double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const auto& p = shot.rgb[c & 255];
  return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

double contrast(const Shot& shot, int a, int b) {
  double la = luminance(shot, a), lb = luminance(shot, b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double textcontrast(const Shot& shot, int text, int x0, int y0, int x1, int y1, int edge) {
  double worst = 0;
  bool any = false;
  for (int y = std::max(y0, 0); y <= std::min(y1, 199); y++)
    for (int x = std::max(x0, 0); x <= std::min(x1, 319); x++) {
      if (shot.at(x, y) != text) continue;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx > 319 || ny > 199) continue;
          int n = shot.at(nx, ny);
          // The default edge of -1 equals no pixel, as indices are 0..255.
          if (n == text || n == edge) continue;
          double c = contrast(shot, text, n);
          if (!any || c < worst) worst = c;
          any = true;
        }
    }
  return any ? worst : 0;
}

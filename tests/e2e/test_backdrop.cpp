// A game of only a font, a palette and a backdrop: the program gets past the
// missing general data and the version notice and shows the backdrop on its
// title screen, with the game's palette.
#include <gtest/gtest.h>

#include "engine/archive.h"
#include "engine/records.h"
#include "engine/text.h"
#include "engine/video.h"
#include "testutil.h"

namespace {

TEST(BackdropGame, TheTitleShowsTheBackdrop) {
  ScratchDir dir;
  // The backdrop: diagonal stripes of colours 1..6, stored in four-plane
  // order.
  std::vector<uint8_t> page(PAGESIZE), planar(PAGESIZE);
  for (int y = 0; y < PAGEH; y++)
    for (int x = 0; x < PAGEW; x++) page[y * PAGEW + x] = static_cast<uint8_t>(1 + (x + y) / 20 % 6);
  for (int k = 0; k < PAGESIZE; k++) planar[k] = page[planeoffset(k)];
  // The palette: a ".mas" memory image of 256 entries, 6-bit components.
  IntArray mas(768, 0);
  for (int i = 0; i < 256; i++) {
    mas[3 * i] = i % 64;
    mas[3 * i + 1] = (i * 3) % 64;
    mas[3 * i + 2] = 63 - i % 64;
  }
  IntArray font(defaultfont.begin(), defaultfont.end());
  std::vector<LumpEntry> lumps = {
      {"archinym.lmp", bytesof("solo\r\n")},
      {"solo.mas", encodememoryimage(mas, 1536)},
      {"solo.fnt", encodememoryimage(font, 2048)},
      {"solo.mxs", planar},
  };
  std::string error;
  ASSERT_TRUE(packarchive(dir.file("solo.rpg"), lumps, error)) << error;
  // Two keys take the fatal screen for the missing general data through
  // both stages, one more closes the version notice; the title then waits.
  dir.write("input.txt", std::string("1000 space\n1500 space\n2500 space\n"));
  int pid = spawnbuilt("veltamor",
                       {"--headless", "--input", dir.file("input.txt"), "--run-for", "6000", "--shot",
                        "5900:" + dir.file("title.bmp"), dir.file("solo.rpg")},
                       {"TMPDIR=" + dir.path().substr(0, dir.path().size() - 1)}, dir.path(), dir.file("out.txt"));
  ASSERT_EQ(waitbuilt(pid), 0) << readtext(dir.file("out.txt"));
  std::vector<uint8_t> bmp = dir.read("title.bmp");
  ASSERT_EQ(bmp.size(), static_cast<size_t>(BMPSIZE));
  // Rows are stored bottom first after the 1078-byte header and palette.
  int differ = 0;
  for (int y = 0; y < PAGEH; y++)
    for (int x = 0; x < PAGEW; x++)
      if (bmp[1078 + (PAGEH - 1 - y) * PAGEW + x] != page[y * PAGEW + x]) differ++;
  EXPECT_EQ(differ, 0);
  // The palette in effect is the game's: entry 5 is (5, 15, 58) in 6 bits.
  EXPECT_EQ(bmp[54 + 4 * 5 + 2], 4 * 5 + 3);   // red
  EXPECT_EQ(bmp[54 + 4 * 5 + 1], 4 * 15 + 3);  // green
  EXPECT_EQ(bmp[54 + 4 * 5 + 0], 4 * 58 + 3);  // blue
  std::string log = readtext(dir.file("g_debug.txt"));
  EXPECT_NE(log.find("fatal error:general data missing from"), std::string::npos) << log;
}

}  // namespace

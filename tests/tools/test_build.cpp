// The game builder: sources in, lumps out, read back by the engine's own
// readers and checked against the stored layouts byte by byte.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "engine/archive.h"
#include "engine/engine.h"
#include "engine/palette.h"
#include "engine/records.h"
#include "engine/video.h"
#include "gamesource.h"
#include "gamewriter.h"
#include "pictures.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

// A game source in a scratch folder, built and unpacked into "work/".
class BuildTest : public EngineTest {
 protected:
  void source(const std::string& name, const std::string& text) {
    // For a plain "game.yaml" the folder part is src/ itself. Writing a name a second time
    // replaces the text, which several tests use to change a source between builds.
    std::string path = dir.file("src/" + name);
    std::string folder = path.substr(0, path.rfind('/') + 1);
    plat::makedir(dir.file("src/"));
    plat::makedir(folder);
    dir.write("src/" + name, text);
  }
  // Builds src/ into game.rpg and unpacks it; false with error on failure.
  bool build() {
    // Cleared first, so that a test which builds several times sees the messages of its latest
    // build only.
    warnings.clear();
    error.clear();
    if (!buildgame(dir.file("src/"), dir.file("game.rpg"), warnings, error)) return false;
    plat::makedir(dir.file("work/"));
    // work/ is not emptied here between builds, so a lump found there after a second build may
    // stem from the first.
    unpackarchive(dir.file("game.rpg"), "", dir.file("work/"));
    return true;
  }
  std::string work(const std::string& name) const { return dir.file("work/" + name); }
  std::vector<uint8_t> lump(const std::string& name) const {
    // The result of the read is not checked; a missing lump shows up in the caller's size check,
    // which is why the tests assert the size before they index.
    std::vector<uint8_t> data;
    readwholefile(work(name), data);
    return data;
  }
  // Reads a signed word, low byte first: FB FF is 0xFFFB, which the cast to int16_t turns into -5.
  // Both bytes must exist, as nothing checks the range.
  static int le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
  }
  // Both are also handed straight to buildgame by the tests that do not go through build().
  std::vector<std::string> warnings;
  std::string error;
};

// The text ends after a whole top-level entry, so tests add further top-level fields by appending
// to it. The hero's line is also searched for and replaced by one test, so its exact spelling
// matters.
const char* MINIMAL = "title: Tiny Test\nbase: tiny\nheroes:\n  - name: Ann\nmaps: [home.yaml]\n";
// Four tiles by three, with walls all round and only the tiles (1, 1) and (2, 1) open.
const char* HOME = "legend: {'.': 0, '#': 1}\ntiles: |\n  ####\n  #..#\n  ####\n";

TEST_F(BuildTest, MinimalSourceGivesEveryLumpTheArchiveNeeds) {
  source("game.yaml", MINIMAL);
  source("home.yaml", HOME);
  ASSERT_TRUE(build()) << error;
  EXPECT_TRUE(warnings.empty());
  for (const char* name : {"archinym.lmp", "browse.txt", "binsize.bin", "tiny.gen", "palettes.bin", "tiny.mas",
                           "tiny.pal",     "tiny.fnt",   "tiny.stt",    "tiny.map", "tiny.t00",     "tiny.p00",
                           "tiny.e00",     "tiny.l00",   "tiny.n00",    "tiny.d00", "tiny.dox",     "tiny.mn",
                           "tiny.say",     "tiny.dt0",   "tiny.itm",    "tiny.efs", "defpal4.bin",  "songdata.bin"})
    EXPECT_TRUE(fileexists(work(name))) << name;
  // archinym: the base name on the first line.
  // Without tilesets, tile t is a square of colour t.
  allocpages();
  // Page 3 receives the tileset; pixelget then takes x, y and the page.
  pageload(work("tiny.til"), 0, 3);
  // Tile 1 covers x 20 to 39 and y 0 to 19, so this is its last pixel.
  EXPECT_EQ(pixelget(20 + 19, 19, 3), 1);
  // Sixteen tiles of 20 pixels fill a row of 320, so column 15 of row 9 is tile 9 * 16 + 15 = 159.
  EXPECT_EQ(pixelget(15 * 20, 9 * 20, 3), 159);
  std::string archinym = readtext(work("archinym.lmp"));
  EXPECT_EQ(archinym.substr(0, archinym.find('\n')), "tiny");
  // browse.txt: two 40-byte records, a length word then one byte a character.
  std::vector<uint8_t> browse = lump("browse.txt");
  // Asserted first, because the reads below index as far as byte 41.
  ASSERT_EQ(browse.size(), 80u);
  EXPECT_EQ(le16(browse, 0), 9);
  EXPECT_EQ(std::string(browse.begin() + 2, browse.begin() + 11), "Tiny Test");
  EXPECT_EQ(le16(browse, 40), 0);
}

TEST_F(BuildTest, GeneralDataIsAMemoryImageTheLoaderReads) {
  // The numbered gen entry writes a value straight into that word, here a negative one to show
  // that the sign survives.
  source("game.yaml", std::string(MINIMAL) +
                          "money: 75\nstart: {map: home, x: 2, y: 1}\noptions: [caravan, skiptitle]\n"
                          "gen: {150: -3}\n");
  source("home.yaml", HOME);
  ASSERT_TRUE(build()) << error;
  std::vector<uint8_t> raw = lump("tiny.gen");
  // Seven header bytes stand before the words: the mark 0xFD, four bytes not checked here, and the
  // length in bytes, low byte first.
  ASSERT_EQ(raw.size(), 7u + 2 * GENLUMPWORDS);
  EXPECT_EQ(raw[0], 0xFD);
  EXPECT_EQ(raw[5] | (raw[6] << 8), 2 * GENLUMPWORDS);  // the length field
  IntArray gen(GENLUMPWORDS, 0);
  bsaveload(work("tiny.gen"), gen, "general data missing");
  EXPECT_EQ(gen[95], 6);   // format version
  EXPECT_EQ(gen[96], 75);  // money
  // The start place is stored as x, y and map; home is the only map and so number 0.
  EXPECT_EQ(gen[102], 2);
  EXPECT_EQ(gen[103], 1);
  EXPECT_EQ(gen[104], 0);
  EXPECT_EQ(gen[0], 0);   // last map
  EXPECT_EQ(gen[35], 0);  // last hero
  // Each option is one bit of this word: bits 1 and 11 together give 2 + 2048 = 2050.
  EXPECT_EQ(gen[101], (1 << 1) | (1 << 11));
  EXPECT_EQ(gen[150], -3);
}

TEST_F(BuildTest, ArchiveSizeFieldStoresTheHighHalfFirst) {
  // 128000 = 0x0001F400: bytes 01 00 00 F4.
  std::vector<LumpEntry> entries = {{"big.mxs", std::vector<uint8_t>(128000, 7)}, {"a", {1, 2, 3}}};
  std::vector<uint8_t> bytes = archivebytes(entries);
  ASSERT_EQ(bytes.size(), 8u + 4 + 128000 + 2 + 4 + 3);
  // "big.mxs" and its 0 byte take 8 bytes, so the size field is bytes 8 to 11. The high half
  // 0x0001 gives 01 00 and the low half 0xF400 gives 00 F4. The extra parentheses keep the macro
  // from splitting the braced list at its commas.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12), (std::vector<uint8_t>{1, 0, 0, 0xF4}));
  dir.write("x.rpg", bytes);
  std::vector<LumpInfo> lumps;
  std::string err;
  ASSERT_TRUE(listarchive(dir.file("x.rpg"), lumps, err)) << err;
  ASSERT_EQ(lumps.size(), 2u);
  EXPECT_EQ(lumps[0].size, 128000u);
  EXPECT_EQ(lumps[1].name, "a");
}

TEST_F(BuildTest, RecordSizesAndRecordLumpsReadBack) {
  source("game.yaml", std::string(MINIMAL) +
                          "elements: [fire, ice]\n"
                          "sounds: [{id: boom, file: boom.wav}]\n"
                          "attacks:\n"
                          "  - {id: slash, name: Slash, mp: 2, elements: [ice]}\n"
                          "  - {id: heal, name: Heal, cure: true, sound: boom, description: Mends}\n"
                          "items:\n"
                          "  - {id: potion, name: Potion, price: 20, use: heal, bonus: {speed: 3}}\n"
                          "enemies:\n"
                          "  - {name: Slime, stats: {hp: 18, speed: 4}, weak: [fire], attacks: [slash, heal]}\n");
  // Not a playable sound; this test only follows its number and checks that the file is in the
  // game.
  source("boom.wav", "RIFF....WAVE");
  source("home.yaml", HOME);
  // The hero's own record gets spells and stats.
  source("game.yaml", readtext(dir.file("src/game.yaml"))
                          .replace(readtext(dir.file("src/game.yaml")).find("  - name: Ann\n"), 14,
                                   "  - name: Ann\n    stats: {hp: [30, 900], mp: 5}\n    weapon: potion\n"
                                   "    spells: [{name: Magic, list: [{attack: heal, level: 2}, slash]}]\n"));
  ASSERT_TRUE(build()) << error;

  // The status screen's names: elements from game.yaml, the rest defaults.
  setglobaltextfile(work("tiny.stt"));
  // Element n has its name in global text 17 + n, so the two given names fill 17 and 18, and the
  // third element falls back to its numbered default.
  EXPECT_EQ(globaltext(17, "x", 10), "fire");
  EXPECT_EQ(globaltext(18, "x", 10), "ice");
  EXPECT_EQ(globaltext(19, "x", 10), "Element 2");
  EXPECT_EQ(globaltext(29, "x", 10), "Magic");

  setbinsizefile(work("binsize.bin"));
  EXPECT_EQ(recordsizeof(0), 60);
  EXPECT_EQ(recordsizeof(1), 42);
  EXPECT_EQ(recordsizeof(2), 16);
  EXPECT_EQ(recordsizeof(4), 22);

  IntArray hero(HEROLUMPWORDS, 0);
  ASSERT_TRUE(loadrecord(hero, work("tiny.dt0"), HEROLUMPWORDS, 0));
  EXPECT_EQ(readcharstring(hero, 0, 16, 0), "Ann");
  EXPECT_EQ(hero[18], -1);  // default battle palette
  // A pair in the stats fills two words, 30 and 900; the single number given for mp fills both of
  // its words with 5.
  EXPECT_EQ(hero[23], 30);
  EXPECT_EQ(hero[24], 900);
  EXPECT_EQ(hero[25], 5);
  EXPECT_EQ(hero[26], 5);
  EXPECT_EQ(hero[22], 0);  // default weapon: plain item number
  // A spell takes two words, the attack and the level, each stored plus one. heal is attack 1 and
  // gives 2, level 2 gives 3, and slash, attack 0, gives 1. The shift leaves 0 free for a spell
  // without a level.
  EXPECT_EQ(hero[47], 2);  // heal + 1
  EXPECT_EQ(hero[48], 3);  // learnt at level 2, stored + 1
  EXPECT_EQ(hero[49], 1);  // slash + 1
  EXPECT_EQ(hero[50], 0);  // no level: taught by an item
  EXPECT_EQ(readcharstring(hero, 243, 10, 0), "Magic");

  IntArray item(ITEMLUMPWORDS, 0);
  ASSERT_TRUE(loadrecord(item, work("tiny.itm"), ITEMLUMPWORDS, 0));
  EXPECT_EQ(readcharstring(item, 0, 8, 0), "Potion");
  EXPECT_EQ(item[46], 20);
  EXPECT_EQ(item[51], 2);      // use: heal + 1
  // The bonuses start at word 54 in the order of the stats, where speed is number 8. An enemy's
  // stats start at word 62 in the same order, so its speed is word 70.
  EXPECT_EQ(item[54 + 8], 3);  // speed bonus
  EXPECT_EQ(item[53], -1);
  // 255 item records, so that every item number reads a record.
  EXPECT_EQ(lump("tiny.itm").size(), 255u * 200);

  IntArray enemy(ENEMYLUMPWORDS, 0);
  ASSERT_TRUE(loadrecord(enemy, work("tiny.dt1"), ENEMYLUMPWORDS, 0));
  EXPECT_EQ(readcharstring(enemy, 0, 16, 0), "Slime");
  EXPECT_EQ(enemy[62], 18);
  EXPECT_EQ(enemy[70], 4);
  // Only the low byte is compared; the elements an enemy is weak to take one bit each from bit 0.
  EXPECT_EQ(enemy[74] & 0xFF, 1);  // weak to element 0
  // Attacks are listed plus one: slash, number 0, is 1 and heal, number 1, is 2.
  EXPECT_EQ(enemy[92], 1);
  EXPECT_EQ(enemy[93], 2);

  // Attacks: words 0..39 in ".dt6", the rest in "attack.bin" at n * 120.
  IntArray a(40, 0);
  // Record 1 is heal, the second attack in the source.
  ASSERT_TRUE(loadrecord(a, work("tiny.dt6"), 40, 1));
  EXPECT_EQ(readcharstring(a, 24, 10, 0), "Heal");
  EXPECT_EQ(a[20] & 1, 1);  // cure
  IntArray ext(60, 0);
  ASSERT_TRUE(loadrecord(ext, work("attack.bin"), 60, 1));
  // The second file carries on at attack word 40, so its word n is attack word 40 + n. The indexes
  // are written as 99 - 40 and 73 - 40 to keep the attack's own word numbers in sight.
  EXPECT_EQ(ext[99 - 40], 1);  // sound boom + 1
  EXPECT_EQ(readwordstring(ext, 73 - 40, 38), "Mends");
  IntArray a0(40, 0);
  ASSERT_TRUE(loadrecord(a0, work("tiny.dt6"), 40, 0));
  EXPECT_EQ(a0[8], 2);
  // Element bits start at bit 5 of this word, so element 1 gives 1 << 6 = 64.
  EXPECT_EQ(a0[20], 1 << (5 + 1));  // element 1 (ice) is bit 6
  EXPECT_TRUE(fileexists(work("sfx0.wav")));
}

TEST_F(BuildTest, GlobalTextSlotsHoldDefaultsAndOverrides) {
  source("game.yaml", std::string(MINIMAL) + "texts: {55: \"Leave now?\", 85: Trade the item in}\n");
  source("home.yaml", HOME);
  ASSERT_TRUE(build()) << error;
  setglobaltextfile(work("tiny.stt"));
  // The last argument is the longest text that may be read, which matters for text 85 below.
  EXPECT_EQ(globaltext(55, "x", 20), "Leave now?");
  EXPECT_EQ(globaltext(70, "x", 10), "Buy");
  EXPECT_EQ(globaltext(143, "x", 20), "THE INN COSTS");
  // A slot is 11 bytes, a length and ten characters. Slot 85 starts at byte 935, so these 17
  // characters fill bytes 936 to 952 and cover the start of slot 86 at byte 946.
  EXPECT_EQ(globaltext(85, "x", 20), "Trade the item in");  // runs on through slot 86
  // The same slot read with a limit of ten characters gives just the part that fits in it.
  EXPECT_EQ(globaltext(85, "x", 10), "Trade the ");
  std::vector<uint8_t> stt = lump("tiny.stt");
  // Slot 70 starts at byte 770 with the length of "Buy", and its characters follow.
  EXPECT_EQ(stt[70 * 11], 3);
  EXPECT_EQ(stt[70 * 11 + 1], 'B');
  EXPECT_EQ(stt.size() % 11, 0u);

  std::vector<uint8_t> out;
  std::string err;
  // Calls the lump maker directly. Its text of 20 characters needs more than slot 70 has, and
  // running into slot 71 is refused, unlike the run from 85 into 86 above.
  EXPECT_FALSE(globaltextlump({{70, "This is far too long"}}, out, err));
  EXPECT_NE(err.find("global text 70 (20 characters) runs into the slot of global text 71"), std::string::npos) << err;
}

TEST_F(BuildTest, MapLumpsFollowTheLayeredLayout) {
  // Two maps are listed so that the link can lead to a number other than 0: a is map 0 and b is
  // map 1.
  source("game.yaml",
         "base: tiny\nheroes: [{name: Ann}]\nmaps: [a.yaml, b.yaml]\ntags: [open]\n"
         "formationsets: [{id: woods, rate: 10}, {id: cave, rate: 20}]\n"
         "tilesets: [{id: t, picture: t.png, walls: {1: all, 2: [north, harm], 5: overhead}}]\n");
  Picture pic;
  // Two tiles of plain white. The checks below depend on the walls listed for the tileset, not on
  // what the picture shows.
  pic.width = 40;
  pic.height = 20;
  pic.rgba.assign(40 * 20 * 4, 255);
  std::string err;
  ASSERT_TRUE(writepng(dir.file("src/t.png"), pic, err)) << err;
  source("a.yaml",
         "name: Field\nmusic: none\nsave: true\nedge: wrap\n"
         "legend: {'.': 0, '#': 1, h: 2, o: 5}\n"
         "tiles: |\n  #.h\n  o.#\n"
         "layer1: |\n  ...\n  .#.\n"
         "foes: {'.': 0, w: woods, c: cave}\nfoemap: |\n  .wc\n  ..w\n"
         "doors: [{id: gate, x: 1, y: 1}, {id: back, x: 0, y: 1}]\n"
         "links: [{door: gate, map: b, dest: in, tag1: open, tag2: '!open'}]\n"
         "npcdefs: [{id: man, move: wander, speed: 3, textbox: 0, activation: touch}]\n"
         "npcs: [{def: man, x: 2, y: 0, dir: west}]\n");
  source("b.yaml", "legend: {'.': 0}\ntiles: |\n  ..\ndoors: [{id: in, x: 1, y: 0}]\n");
  ASSERT_TRUE(build()) << error;

  std::vector<uint8_t> t = lump("tiny.t00");
  // Seven header bytes, the width and height as two words, then three layers of 3 * 2 tiles at one
  // byte each: 29 bytes.
  ASSERT_EQ(t.size(), 7u + 4 + 3 * 6);
  EXPECT_EQ(t[0], 0xFD);
  EXPECT_EQ(le16(t, 7), 3);  // width
  EXPECT_EQ(le16(t, 9), 2);  // height
  // Tiles start at byte 11 and run row by row, one layer after another. tile(1, 1, 1) reads byte
  // 11 + 6 + 3 + 1 = 21, the "#" in the second row of layer1.
  auto tile = [&](int x, int y, int l) { return t[11 + l * 6 + y * 3 + x]; };
  EXPECT_EQ(tile(0, 0, 0), 1);
  EXPECT_EQ(tile(2, 0, 0), 2);
  EXPECT_EQ(tile(0, 1, 0), 5);
  EXPECT_EQ(tile(1, 1, 1), 1);
  // Layer 2 is not in the source, yet it is stored, filled with 0.
  EXPECT_EQ(tile(0, 0, 2), 0);
  // Passability from the tileset's walls, foemap set + 1.
  std::vector<uint8_t> p = lump("tiny.p00");
  // Wall bits are set from the bottom tile: "all" gives the four side bits, 1 + 2 + 4 + 8 = 15.
  // Place 2 holds tile 2 with north as 1 and harm as 64, and place 3, the start of the second row,
  // holds tile 5 with overhead as 128.
  EXPECT_EQ(p[11 + 0], 15);
  EXPECT_EQ(p[11 + 2], 1 | 64);
  EXPECT_EQ(p[11 + 3], 128);
  std::vector<uint8_t> e = lump("tiny.e00");
  EXPECT_EQ(e[11 + 1], 1);
  EXPECT_EQ(e[11 + 2], 2);
  // Place 5 is x 2 of the second row, 1 * 3 + 2, where the foe map has w for woods, set 0.
  EXPECT_EQ(e[11 + 5], 1);
  // Map general data: 44-byte records.
  IntArray gmap(22, 0);
  ASSERT_TRUE(loadrecord(gmap, work("tiny.map"), 22, 0));
  EXPECT_EQ(gmap[3], 1);
  EXPECT_EQ(gmap[5], 1);
  EXPECT_EQ(gmap[19], 3);
  // Two maps of 44 bytes each.
  EXPECT_EQ(lump("tiny.map").size(), 88u);
  // Map names: a count byte, then the characters.
  std::vector<uint8_t> mn = lump("tiny.mn");
  EXPECT_EQ(mn[0], 5);
  EXPECT_EQ(std::string(mn.begin() + 1, mn.begin() + 6), "Field");
  // Doors: x[100], y + 1 [100], present[100].
  IntArray doors(300, 0);
  ASSERT_TRUE(loadrecord(doors, work("tiny.dox"), 300, 0));
  // gate is door 0, at x 1 and y 1, so its y is stored as 2. Doors 0 and 1 are marked present and
  // door 2 is not.
  EXPECT_EQ(doors[0], 1);
  EXPECT_EQ(doors[100], 2);
  EXPECT_EQ(doors[200], 1);
  EXPECT_EQ(doors[201], 1);
  EXPECT_EQ(doors[202], 0);
  // Door links: five arrays of 200 in a memory image.
  IntArray links(1000, 0);
  bsaveload(work("tiny.d00"), links, "links");
  // The arrays hold the door, the door arrived at, the map and two tags, so link 0 has its parts
  // at 0, 200, 400, 600 and 800. The named tag is number 2, and "!open" is stored as its negative.
  EXPECT_EQ(links[0], 0);
  EXPECT_EQ(links[200], 0);  // door "in" of map b
  EXPECT_EQ(links[400], 1);
  EXPECT_EQ(links[600], 2);
  EXPECT_EQ(links[800], -2);
  EXPECT_EQ(links[1], -1);  // unused links name no door
  // NPC placements: x, y + 1, definition + 1, direction, frame.
  IntArray npcs(1500, 0);
  bsaveload(work("tiny.l00"), npcs, "npcs");
  // Each array is 300 long, so the parts of one NPC lie 300 words apart. The source's x 2, y 0,
  // definition 0 and west become 2, 1, 1 and 3.
  EXPECT_EQ(npcs[0], 2);
  EXPECT_EQ(npcs[300], 1);
  EXPECT_EQ(npcs[600], 1);
  EXPECT_EQ(npcs[900], 3);
  IntArray defs(36 * 15, 0);
  bsaveload(work("tiny.n00"), defs, "defs");
  EXPECT_EQ(defs[1], -1);
  EXPECT_EQ(defs[2], 1);
  EXPECT_EQ(defs[3], 3);
  EXPECT_EQ(defs[8], 1);
  // Tag names: 42-byte records, a count word then one character a word.
  IntArray tmn(21, 0);
  // The first tag a game names is number 2, so its name is in record 2. The 21 words are the count
  // and room for 20 characters.
  ASSERT_TRUE(loadrecord(tmn, work("tiny.tmn"), 21, 2));
  EXPECT_EQ(readcharstring(tmn, 0, 20, 0), "open");
}

TEST_F(BuildTest, TextboxRecordsKeepTheirOddOffsets) {
  source("game.yaml", std::string(MINIMAL) +
                          "tags: [yes]\nitems: [{id: gem, name: Gem}]\n"
                          "textboxes:\n"
                          "  - id: ask\n"
                          "    text: |\n      Line one\n      Line two\n"
                          "    choice: [{text: Sure, tag: yes}, {text: Never, tag: '!yes'}]\n"
                          "    next: {if: yes, box: bye}\n"
                          "    item: {add: gem}\n"
                          "    money: -5\n"
                          "    solid: true\n"
                          "    style: 3\n"
                          "  - {id: bye, text: Bye}\n");
  source("home.yaml", HOME);
  ASSERT_TRUE(build()) << error;
  std::vector<uint8_t> say = lump("tiny.say");
  ASSERT_EQ(say.size(), 3u * 400);  // box 0 is empty, then ask and bye
  // Boxes given in the source are numbered from 1, so ask is record 1 and starts at byte 400.
  const uint8_t* b = &say[400];
  EXPECT_EQ(std::string(b, b + 8), "Line one");
  // Each line of text has 38 bytes, so the second starts at byte 38.
  EXPECT_EQ(std::string(b + 38, b + 46), "Line two");
  // The words of a box start at the odd byte 305, so the record cannot be read as an array of
  // words. Word 11, for one, is bytes 327 and 328.
  auto word = [&](int w) { return static_cast<int16_t>(b[305 + 2 * w] | (b[306 + 2 * w] << 8)); };
  EXPECT_EQ(word(11), 2);   // next condition: tag 2
  EXPECT_EQ(word(12), 2);   // box 2
  EXPECT_EQ(word(13), -1);  // money: always
  EXPECT_EQ(word(14), -5);
  EXPECT_EQ(word(17), -1);
  // The item has a condition and a number like the money above: -1 at word 17, then the item plus
  // one.
  EXPECT_EQ(word(18), 1);  // gem + 1
  EXPECT_EQ(b[348], 1 | 4);
  // A choice is 15 bytes of text and a tag word, 17 in all, and the second starts 18 bytes after
  // the first: text at 349 and 367, tags at 364 and 382.
  EXPECT_EQ(std::string(b + 349, b + 353), "Sure");
  EXPECT_EQ(static_cast<int16_t>(b[364] | (b[365] << 8)), 2);
  EXPECT_EQ(std::string(b + 367, b + 372), "Never");
  // "!yes" is the negative of tag 2.
  EXPECT_EQ(static_cast<int16_t>(b[382] | (b[383] << 8)), -2);
  EXPECT_EQ(static_cast<int16_t>(b[386 + 6] | (b[387 + 6] << 8)), 3);
  IntArray gen(GENLUMPWORDS, 0);
  bsaveload(work("tiny.gen"), gen, "gen");
  // The highest box number: ask is 1 and bye is 2.
  EXPECT_EQ(gen[39], 2);
}

TEST_F(BuildTest, PicturesLoadIntoPagesAndPalettes) {
  source("game.yaml", std::string(MINIMAL) +
                          "palette: pal.png\n"
                          "tilesets: [{picture: t.png}]\nbackdrops: [{id: sky, picture: b.png}]\n"
                          "sprites: {pt4: [{picture: w.png, names: [me]}]}\n"
                          "titlescreen: sky\n");
  source("home.yaml", HOME);
  std::string err;
  Picture pal;  // entries 0..3: black, red, green, blue; the rest black
  pal.width = 4;
  pal.height = 1;
  pal.rgba = {0, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
  ASSERT_TRUE(writepng(dir.file("src/pal.png"), pal, err));
  Picture t;
  t.width = 320;
  t.height = 200;
  // Alpha 0 all over makes the whole picture clear; put below sets single pixels to full alpha.
  t.rgba.assign(320 * 200 * 4, 0);
  // Sets one opaque pixel at four bytes a pixel; x and y have to lie inside the picture.
  auto put = [](Picture& p, int x, int y, uint8_t r, uint8_t g, uint8_t bl) {
    uint8_t* q = &p.rgba[(y * p.width + x) * 4];
    q[0] = r, q[1] = g, q[2] = bl, q[3] = 255;
  };
  put(t, 1, 0, 255, 0, 0);
  put(t, 319, 199, 0, 0, 255);
  put(t, 5, 7, 250, 10, 0);  // not in the palette: nearest is red, with a warning
  put(t, 6, 7, 0, 0, 0);     // black maps to an entry other than 0 when one holds it
  ASSERT_TRUE(writepng(dir.file("src/t.png"), t, err));
  ASSERT_TRUE(writepng(dir.file("src/b.png"), t, err));
  Picture w;
  // Eight frames of 20 by 20 pixels side by side.
  w.width = 160;
  w.height = 20;
  w.rgba.assign(160 * 20 * 4, 0);
  put(w, 0, 1, 0, 255, 0);   // frame 0, column 0, row 1: pixel 1 of the column
  put(w, 20, 0, 0, 0, 255);  // frame 1, first pixel
  ASSERT_TRUE(writepng(dir.file("src/w.png"), w, err));
  ASSERT_TRUE(build()) << error;
  // The same picture serves as tileset and as backdrop, yet its odd colour gives one warning and
  // not two. The colour is named in hexadecimal: 250, 10, 0 is FA 0A 00.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("#FA0A00"), std::string::npos) << warnings[0];

  allocpages();
  pageload(work("tiny.til"), 0, 3);
  EXPECT_EQ(pixelget(1, 0, 3), 1);
  EXPECT_EQ(pixelget(319, 199, 3), 3);
  EXPECT_EQ(pixelget(5, 7, 3), 1);
  EXPECT_EQ(pixelget(6, 7, 3), 4);  // entries 4.. are black too; 0 is kept for transparency
  EXPECT_EQ(pixelget(0, 0, 3), 0);
  // Cleared first, so that the pixel checked below can only come from the backdrop just loaded.
  pageclear(2);
  pageload(work("tiny.mxs"), 0, 2);
  EXPECT_EQ(pixelget(319, 199, 2), 3);
  // One tileset of 320 by 200 pixels at one byte a pixel.
  EXPECT_EQ(lump("tiny.til").size(), 64000u);

  // The argument is the games's path up to the base name, without an ending. The master palette is
  // loaded only after this call.
  setpalettegame(work("tiny"));
  Palette master = {};
  loadmasterpalette(master, 0);
  EXPECT_EQ(master[1].r, 255);
  EXPECT_EQ(master[3].b, 255);
  EXPECT_EQ(master[2].g, 255);
  // The walkabout: record of 1600 bytes, columns top to bottom, high nibble
  // first; its colours became 16-colour palette 0, its default.
  std::vector<uint8_t> pt4 = lump("tiny.pt4");
  ASSERT_EQ(pt4.size(), 1600u);
  // Two pixels share a byte, so a frame of 400 pixels takes 200 bytes and eight frames take 1600.
  // Green was put at row 1 of column 0, which makes it the second pixel and so the low half of
  // byte 0.
  EXPECT_EQ(pt4[0], 0x01);    // pixel 0 clear, pixel 1 colour 1
  EXPECT_EQ(pt4[200], 0x20);  // frame 1 starts at byte 200
  IntArray table(16, 0);
  loadpalette16(table, 0, 0, -1, 0);
  // The sprite's colour 1 points to master entry 2, green, and its colour 2 to entry 3, blue.
  EXPECT_EQ(palette16colour(&table[0], 1), 2);
  EXPECT_EQ(palette16colour(&table[0], 2), 3);
  std::vector<uint8_t> defpal = lump("defpal4.bin");
  // One word for the one sprite: its default is palette 0.
  EXPECT_EQ(defpal, (std::vector<uint8_t>{0, 0}));
  IntArray gen(GENLUMPWORDS, 0);
  bsaveload(work("tiny.gen"), gen, "gen");
  EXPECT_EQ(gen[1], 0);
  EXPECT_EQ(gen[100], 1);
}

TEST_F(BuildTest, SongsAndFontLumps) {
  source("game.yaml", std::string(MINIMAL) +
                          "songs: [{id: a, name: Alpha, file: a.zuv}, {name: Beta, file: b.mid}]\n"
                          "titlemusic: Beta\n");
  source("home.yaml", HOME);
  // Given with its length, and the closing 0 byte joined on, because a plain character string
  // would end at that byte. The file is 9 bytes, the size checked below.
  source("a.zuv", std::string("CBMF\x10\x3c\x88\x20", 8) + std::string(1, '\0'));
  source("b.mid", "MThd");
  ASSERT_TRUE(build()) << error;
  EXPECT_EQ(lump("tiny.0").size(), 9u);  // a ZUV song is the numbered lump
  EXPECT_EQ(lump("song1.mid").size(), 4u);
  IntArray rec(16, 0);
  ASSERT_TRUE(loadrecord(rec, work("songdata.bin"), 16, 1));
  EXPECT_EQ(readwordstring(rec, 0, 30), "Beta");
  // A word string: the length word, then two characters a word, low byte first.
  std::vector<uint8_t> names = lump("songdata.bin");
  // Two records of 16 words make 64 bytes, so song 1 starts at byte 32 with its length 4 as the
  // bytes 4 and 0.
  ASSERT_EQ(names.size(), 64u);
  EXPECT_EQ(std::vector<uint8_t>(names.begin() + 32, names.begin() + 38),
            (std::vector<uint8_t>{4, 0, 'B', 'e', 't', 'a'}));
  IntArray gen(GENLUMPWORDS, 0);
  bsaveload(work("tiny.gen"), gen, "gen");
  // The title music was given by its name, as Beta has no id.
  EXPECT_EQ(gen[2], 2);  // song 1 + 1
  // The font: a memory image of 1024 words; 'A' has ink.
  IntArray font(1024, 0);
  bsaveload(work("tiny.fnt"), font, "font");
  // A character has four words, so 'A' starts at word 4 * 65 = 260. Only its first two words are
  // asked for ink, while the space has to be blank in all four.
  EXPECT_NE(font[4 * 'A'] | font[4 * 'A' + 1], 0);
  EXPECT_EQ(font[4 * ' '] | font[4 * ' ' + 1] | font[4 * ' ' + 2] | font[4 * ' ' + 3], 0);
  // The codes from 128 on are the player's glyphs: the battle's default
  // status marks (159, 161, 163) show.
  for (int c : {159, 161, 163}) {
    // Puts the character code into the message when the check in this round fails.
    SCOPED_TRACE(c);
    EXPECT_NE(font[4 * c] | font[4 * c + 1] | font[4 * c + 2] | font[4 * c + 3], 0);
  }
}

// Each faulty source names the file, the line and the field.
TEST_F(BuildTest, SourceErrorsNameFileLineAndField) {
  // A game.yaml, a home.yaml and a piece of the message they must give.
  struct Case {
    const char* game;
    const char* home;
    const char* expect;
  };
  // Positions are file, line and column, counted from 1: in "money: lots" the value starts at
  // column 8. In a tile block the indentation counts as well, so the x in "  .x" is at column 4.
  // The textbox case has nine lines against the limit of eight. For the list that is never closed
  // only the file name is expected, not the wording or the place.
  const Case cases[] = {
      {"heroes: [{name: Ann}]\nmaps: [home.yaml]\nmoney: lots\n", HOME, "game.yaml:3:8: money: a whole number"},
      {"heroes: [{name: Ann, wepon: 1}]\nmaps: [home.yaml]\n", HOME, "game.yaml:1:22: hero: unknown field 'wepon'"},
      {"heroes: [{name: Annabelle Longname}]\nmaps: [home.yaml]\n", HOME,
       "game.yaml:1:17: name: 'Annabelle Longname' is longer than 16"},
      {"maps: [home.yaml]\n", "legend: {'.': 0}\ntiles: |\n  ..\n  .x\n",
       "home.yaml:4:4: tiles: row 2: 'x' is not in the legend"},
      {"maps: [home.yaml]\n", "legend: {'.': 0}\ntiles: |\n  ..\nnpcs: [{def: guard, x: 0, y: 0}]\n",
       "home.yaml:4:14: npcs.def: no NPC definition named 'guard'"},
      {"maps: [home.yaml]\n", "legend: {'.': 0}\ntiles: |\n  ..\nlinks: [{door: 0, map: nowhere, dest: 0}]\n",
       "home.yaml:4:24: links.map: no map named 'nowhere'"},
      {"maps: [home.yaml]\nshops: [{name: S, stock: [{item: nothing}]}]\n", HOME,
       "game.yaml:2:34: stock.item: no item named 'nothing'"},
      {"maps: [home.yaml]\ntextboxes: [{text: \"a\\nb\\nc\\nd\\ne\\nf\\ng\\nh\\ni\"}]\n", HOME,
       "game.yaml:2:20: text: a textbox holds at most 8 lines"},
      {"maps: [home.yaml]\nmaps2: 1\n", HOME, "game.yaml:2:1: game.yaml: unknown field 'maps2'"},
      {"maps: [home.yaml\n", HOME, "game.yaml:"},
      {"maps: [home.yaml]\n", "legend: {'.': 0}\ntiles: |\n  ..\nnpcs: [{def: 0, x: 0, y: 0, facing: 1}]\n",
       "home.yaml:4:29: npcs: unknown field 'facing'"},
      {"maps: [gone.yaml]\n", HOME, "game.yaml:1:8: maps: cannot read gone.yaml"},
      {"maps: [home.yaml]\nheroes: heroes.yaml\n", HOME, "game.yaml:2:9: heroes: cannot read heroes.yaml"},
      {"maps: [home.yaml]\nsprites: [a.png]\n", HOME, "game.yaml:2:10: sprites: a map of pt0 .. pt6"},
      {"maps: [home.yaml, home.yaml]\n", HOME, "game.yaml:1:19: maps: a second map named 'home'"},
  };
  // Each round overwrites both sources, so every case names a complete pair of them.
  for (const Case& c : cases) {
    source("game.yaml", c.game);
    source("home.yaml", c.home);
    EXPECT_FALSE(build()) << c.game;
    // Looks for the wanted text inside the message, which may say more.
    EXPECT_NE(error.find(c.expect), std::string::npos) << "got: " << error << "\nwanted: " << c.expect;
  }
}

TEST_F(BuildTest, ScriptsAreCompiledIntoTheScriptArchive) {
  source("game.yaml", std::string(MINIMAL) +
                          "tags: [done]\ntextboxes: [{id: hi, text: Hi}]\n"
                          "scripts: [plot.vsc]\nnewgame: start\n");
  source("home.yaml", HOME);
  source("plot.vsc", "script start {\n  textboxrequest(textbox_hi)\n  tagassign(tag_done, true)\n}\n");
  ASSERT_TRUE(build()) << error;
  ASSERT_TRUE(fileexists(work("tiny.vkp")));
  // The scripts are an archive within the game archive, so they have to be unpacked a second time,
  // into a folder of their own.
  plat::makedir(dir.file("vkp/"));
  unpackarchive(work("tiny.vkp"), "", dir.file("vkp/"));
  EXPECT_TRUE(fileexists(dir.file("vkp/lookup1.bin")));
  EXPECT_TRUE(fileexists(dir.file("vkp/plotscr.lst")));
  IntArray gen(GENLUMPWORDS, 0);
  bsaveload(work("tiny.gen"), gen, "gen");
  // The number of the script that starts a new game. The test reads it instead of fixing a value,
  // and the compiled script has to be stored under that number.
  ASSERT_GT(gen[41], 0);
  EXPECT_TRUE(fileexists(dir.file("vkp/" + std::to_string(gen[41]) + ".vkx")));

  // Names that give the same constant: the later in name order gets none.
  source("game.yaml", std::string(MINIMAL) + "tags: [done]\ntextboxes: [{id: hi, text: Hi}, {id: h_i, text: Ha}, {id: h-i, text: Ho}]\n"
                                             "scripts: [plot.vsc]\nnewgame: start\n");
  // h-i and h_i both become textbox_h_i. "-" sorts before "_", so h-i keeps the constant and h_i
  // gets the warning, although h_i comes first in the source. The script still compiles, since it
  // uses only textbox_hi and tag_done.
  ASSERT_TRUE(build()) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("textbox 'h_i' has no script constant: textbox_h_i already names another"),
            std::string::npos)
      << warnings[0];

  source("plot.vsc", "script start {\n  nosuchcommand(1)\n}\n");
  EXPECT_FALSE(build());
  EXPECT_NE(error.find("plot.vsc:2:"), std::string::npos) << error;
}

TEST_F(BuildTest, FolderOutputHoldsTheLumps) {
  source("game.yaml", MINIMAL);
  source("home.yaml", HOME);
  // The builder is called directly, since build() writes game.rpg; an output name ending in
  // .rpgdir gives a folder of loose lumps.
  ASSERT_TRUE(buildgame(dir.file("src/"), dir.file("out.rpgdir"), warnings, error)) << error;
  EXPECT_TRUE(direxists(dir.file("out.rpgdir/")));
  EXPECT_TRUE(fileexists(dir.file("out.rpgdir/archinym.lmp")));
  EXPECT_TRUE(fileexists(dir.file("out.rpgdir/tiny.gen")));
}

TEST_F(BuildTest, DemoBuildsCleanAndUnpacksWithTheLumpTool) {
  ASSERT_TRUE(buildgame(sourcepath("demo"), dir.file("demo.rpg"), warnings, error)) << error;
  // warnings[0] is evaluated only when the check fails, and then the list is not empty.
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  std::string out;
  ASSERT_EQ(runbuilt("veltamor-lump", {"extract", dir.file("demo.rpg"), "-o", dir.file("demo/")}, &out), 0) << out;
  for (const char* name : {"archinym.lmp", "demo.gen", "demo.t00", "demo.t01", "demo.vkp", "demo.0", "song1.mid",
                           "sfx0.wav", "demo.pt4", "demo.til", "demo.mxs", "demo.veh", "demo.sho", "demo.stf"})
    EXPECT_TRUE(fileexists(dir.file(std::string("demo/") + name))) << name;
  // Builds the demo again with the separate program, so the comparison below also holds the tool
  // and the in-process builder to the same bytes.
  ASSERT_EQ(runbuilt("veltamor-build", {sourcepath("demo"), "-o", dir.file("again.rpg"), "--strict"}, &out), 0) << out;
  std::vector<uint8_t> a, b;
  readwholefile(dir.file("demo.rpg"), a);
  readwholefile(dir.file("again.rpg"), b);
  EXPECT_EQ(a, b);  // the build is repeatable
}

// The real player, headless, starts a new game of the demo: the map, the
// money, the NPCs and the door it reports come from the builder's lumps.
TEST_F(BuildTest, DemoPlaysInThePlayer) {
  ASSERT_TRUE(buildgame(sourcepath("demo"), dir.file("demo.rpg"), warnings, error)) << error;
  dir.write("keys.txt", "1500 enter\n");  // past the title; the greeting stays up
  std::string out;
  // The seed, the key script and the virtual running time are all fixed, so the state at the end
  // can be compared with exact numbers.
  ASSERT_EQ(runbuilt("veltamor",
                     {"--headless", "--seed", "1", "--input", dir.file("keys.txt"), "--run-for", "6000", "--dump-state",
                      dir.file("state.json"), dir.file("demo.rpg")},
                     &out),
            0)
      << out;
  // The last argument turns exceptions off: a broken or empty dump gives a discarded value, which
  // the next check reports as an ordinary failure.
  nlohmann::json state = nlohmann::json::parse(readtext(dir.file("state.json")), nullptr, false);
  ASSERT_FALSE(state.is_discarded());
  EXPECT_EQ(state["map"], 0);
  EXPECT_EQ(state["money"], 50);
  EXPECT_EQ(state["song"], 0);  // the town's ZUV song
  // The dump gives places in pixels at 20 a tile, so tile (10, 11) is 200, 220.
  EXPECT_EQ(state["x"], 10 * 20);
  EXPECT_EQ(state["y"], 11 * 20);
  // Asserted because entry 6 is read below.
  ASSERT_GE(state["npcs"].size(), 7u);
  EXPECT_EQ(state["npcs"][0]["x"], 10 * 20);  // the elder, placed at tile (10, 6)
  EXPECT_EQ(state["npcs"][0]["y"], 6 * 20);
  EXPECT_EQ(state["npcs"][6]["id"], 7);  // the crystal: definition 6 + 1

  // Past the greeting and the opening cut-scene (which walks the hero two
  // tiles north), then through the town's south door to the field's north
  // door: one tile east, four south.
  dir.write("keys.txt", "1500 enter\n3500 enter\n6000 right\n6500 down down\n7650 down up\n");
  // A new run from the start, writing over the first dump. From tile (10, 11) the hero is walked
  // to (10, 9), then steps to (11, 9), and holding down for 1150 ms takes him to the door at (11,
  // 13).
  ASSERT_EQ(runbuilt("veltamor",
                     {"--headless", "--seed", "1", "--input", dir.file("keys.txt"), "--run-for", "10000",
                      "--dump-state", dir.file("state.json"), dir.file("demo.rpg")},
                     &out),
            0)
      << out;
  state = nlohmann::json::parse(readtext(dir.file("state.json")), nullptr, false);
  ASSERT_FALSE(state.is_discarded());
  EXPECT_EQ(state["map"], 1);
  EXPECT_EQ(state["song"], 1);  // the field's MIDI song
  EXPECT_EQ(state["x"], 1 * 20);
  EXPECT_EQ(state["y"], 1 * 20);
}

}  // namespace

// Every named field of an attack and an enemy lands in the word a game
// stores it in (the word numbers here are the stored layout's own).
TEST_F(BuildTest, AttackAndEnemyFieldsLandInTheirStoredWords) {
  // Most numbers are chosen to equal the word they belong in, such as hp 9 for word 9 and money 10
  // for word 10, so a field stored in the wrong place shows where it came from.
  source("game.yaml", std::string(MINIMAL) +
                          "sounds: [{id: boom, file: boom.wav}]\n"
                          "items: [{id: gem, name: Gem}, {id: orb, name: Orb}]\n"
                          "attacks:\n"
                          "  - {id: zap, name: Zap, palette: 3, frames: bounce, target: ally, targets: random,\n"
                          "     damage: percentmax, aim: magic, base: hundred, mp: 8, hp: 9, money: 10, extra: 11,\n"
                          "     chain: zap, chainchance: 13, attackermotion: 4, spritemotion: 5, delay: 16,\n"
                          "     hits: 17, targetstat: speed, captiontime: 36, caption: Ka, captiondelay: 57,\n"
                          "     defencestat: 58, sound: boom, escape: true, bits2: [6], description: Zz}\n"
                          "enemies:\n"
                          "  - {id: imp, name: Imp, picture: 0, palette: 54, size: large, gold: 56, exp: 57,\n"
                          "     item: orb, itemchance: 59, rareitem: gem, rarechance: 61,\n"
                          "     steal: {item: orb, chance: 19, rareitem: gem, rarechance: 21, always: true},\n"
                          "     stats: {hp: 62, hits: 73}, untargetable: true, ondeath: imp, onkill: imp,\n"
                          "     whenalone: imp, onhit: imp, onspawncount: 91, attacks: [zap],\n"
                          "     desperate: [zap, zap, zap, zap, zap], aloneattacks: [zap, zap, zap, zap, zap]}\n");
  source("boom.wav", "RIFF....WAVE");
  source("home.yaml", HOME);
  ASSERT_TRUE(build()) << error;

  // The two stored parts are joined into one array of 100 words, so that the table can use the
  // attack's own word numbers.
  IntArray a(100, 0), ext(60, 0);
  ASSERT_TRUE(loadrecord(a, work("tiny.dt6"), 40, 0));
  ASSERT_TRUE(loadrecord(ext, work("attack.bin"), 60, 0));
  for (int w = 40; w < 100; w++) a[static_cast<size_t>(w)] = ext[static_cast<size_t>(w - 40)];
  // Bits run on through words of 16 from word 20, so bit 63 is bit 15 of word 23, which reads as
  // -32768. Names of attacks are stored plus one, hence 1 for the chain to zap. Texts such as "Ka"
  // have their length first and then two characters a word.
  const std::pair<int, int> attackwords[] = {
      {1, 3},   {2, 2},   {3, 1},   {4, 3},   {5, 5},   {6, 4},   {7, 5},   {8, 8},   {9, 9},
      {10, 10}, {11, 11}, {12, 1},  {13, 13}, {14, 4},  {15, 5},  {16, 16}, {17, 17}, {18, 8},
      {23, -32768},  // escape: bit 63, the sign bit of word 23
      {24, 3},  {36, 36}, {37, 2},  {38, 'K' | 'a' << 8}, {57, 57}, {58, 58},
      {65, 1 << 6}, {73, 2}, {74, 'Z' | 'z' << 8}, {99, 1},
  };
  for (auto [w, v] : attackwords) EXPECT_EQ(a[static_cast<size_t>(w)], v) << "attack word " << w;

  IntArray e(ENEMYLUMPWORDS, 0);
  ASSERT_TRUE(loadrecord(e, work("tiny.dt1"), ENEMYLUMPWORDS, 0));
  // Items won or stolen are stored as plain numbers, orb 1 and gem 0, while enemies and attacks
  // are stored plus one. The bits start at word 74, so bit 61 is bit 13 of word 77. Checking both
  // ends of the two lists of five attacks, 97 and 101, then 102 and 106, shows that they lie side
  // by side.
  const std::pair<int, int> enemywords[] = {
      {0, 3},   {17, 1},  {18, 1},  {19, 19}, {20, 0},  {21, 21}, {53, 0},  {54, 54}, {55, 2},
      {56, 56}, {57, 57}, {58, 1},  {59, 59}, {60, 0},  {61, 61}, {62, 62}, {73, 73},
      {77, 1 << 13},  // heroes cannot target it: bit 61
      {79, 1},  {80, 1},  {81, 1},  {82, 1},  {91, 91}, {92, 1},  {93, 0},  {97, 1},
      {101, 1}, {102, 1}, {106, 1},
  };
  for (auto [w, v] : enemywords) EXPECT_EQ(e[static_cast<size_t>(w)], v) << "enemy word " << w;
}

// The same for an item, a formation, a shop and a stock entry.
TEST_F(BuildTest, ItemFormationAndShopFieldsLandInTheirStoredWords) {
  // The tags are named after their numbers, t2 being tag 2, so the expected words can be read off
  // the source.
  source("game.yaml", std::string(MINIMAL) +
                          "attacks: [{id: zap, name: Zap}]\n"
                          "tags: [t2, t3, t4, t5, t6, t7, t8, t9]\n"
                          "items:\n"
                          "  - {id: rod, name: Rod, description: Od, price: 46, battleuse: zap, weaponattack: zap,\n"
                          "     slot: weapon, teaches: zap, use: zap, weaponpicture: 0, weaponpalette: 53,\n"
                          "     bonus: {hp: 54, hits: 65}, equipby: [0], absorb: [7], usekind: kept,\n"
                          "     havetag: t2, invtag: t3, equiptag: t4, activetag: t5}\n"
                          "enemies: [{id: imp, name: Imp}]\n"
                          "formations:\n"
                          "  - {enemies: [{enemy: imp, x: 1, y: 2}, {}, {}, {}, {}, {}, {}, {enemy: imp, x: 29, y: 30}],\n"
                          "     backdrop: 0, backdropframes: 34, backdropticks: 35}\n"
                          "shops:\n"
                          "  - {name: Shop, services: [sell, inn], innprice: 18, stock: [\n"
                          "      {item: rod, stock: 19, showif: t6, sellif: t7, buytag: t8, selltag: t9, price: 24,\n"
                          "       selltype: grow, sellprice: 27, sellgives: rod, sellgivescount: 30,\n"
                          "       tradein: [{item: rod, count: 31}, {item: rod, count: 33}]}]}\n");
  source("home.yaml", HOME);
  ASSERT_TRUE(build()) << error;

  IntArray item(ITEMLUMPWORDS, 0);
  ASSERT_TRUE(loadrecord(item, work("tiny.itm"), ITEMLUMPWORDS, 0));
  // The element bits start at word 70, so bit 23 is bit 7 of word 71. The four tags fill words 74
  // to 77 in the order in which the source gives them.
  const std::pair<int, int> itemwords[] = {
      {0, 3},  {9, 2},  {10, 'O'}, {11, 'd'}, {46, 46}, {47, 1}, {48, 1}, {49, 1},  {50, 1},
      {51, 1}, {52, 0}, {53, 53},  {54, 54},  {65, 65}, {66, 1}, {71, 1 << 7},  // absorbs element 7: bit 23
      {73, 2}, {74, 2}, {75, 3},   {76, 4},   {77, 5},
  };
  for (auto [w, v] : itemwords) EXPECT_EQ(item[static_cast<size_t>(w)], v) << "item word " << w;

  IntArray f(FORMATIONLUMPWORDS, 0);
  ASSERT_TRUE(loadrecord(f, work("tiny.for"), FORMATIONLUMPWORDS, 0));
  // An enemy place takes four words, starting with the enemy plus one, x and y. Place 1 is empty
  // and gives 0 at word 4; place 7, the last one given, starts at word 28.
  const std::pair<int, int> formationwords[] = {{0, 1},  {1, 1},   {2, 2},   {4, 0},   {28, 1},
                                                {29, 29}, {30, 30}, {34, 34}, {35, 35}};
  for (auto [w, v] : formationwords) EXPECT_EQ(f[static_cast<size_t>(w)], v) << "formation word " << w;

  IntArray shop(SHOPLUMPWORDS, 0);
  ASSERT_TRUE(loadrecord(shop, work("tiny.sho"), SHOPLUMPWORDS, 0));
  // Each service is a bit: sell and inn give 2 + 8 = 10.
  const std::pair<int, int> shopwords[] = {{0, 4}, {16, 0}, {17, (1 << 1) | (1 << 3)}, {18, 18}};
  for (auto [w, v] : shopwords) EXPECT_EQ(shop[static_cast<size_t>(w)], v) << "shop word " << w;

  IntArray stock(STOCKLUMPWORDS, 0);
  ASSERT_TRUE(loadrecord(stock, work("tiny.stf"), STOCKLUMPWORDS, 0));
  // Counts are stored less one, so 30, 31 and 33 in the source become 29, 30 and 32. The first
  // item to trade in is at word 25, apart from its count at word 30, while the second has words 31
  // and 32 together. The unused third pair stays 0.
  const std::pair<int, int> stockwords[] = {
      {0, 3},   {17, 0},  {18, 0},  {19, 19}, {20, 6},  {21, 7},  {22, 8},  {23, 9},  {24, 24}, {25, 1},
      {26, 2},  {27, 27}, {28, 1},  {29, 29}, {30, 30}, {31, 1},  {32, 32}, {33, 0},  {34, 0},
  };
  for (auto [w, v] : stockwords) EXPECT_EQ(stock[static_cast<size_t>(w)], v) << "stock word " << w;
}

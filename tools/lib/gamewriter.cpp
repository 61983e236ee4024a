// Writing the lumps of a game.
#include "gamewriter.h"

#include <algorithm>
#include <cstdio>

#include "engine/archive.h"
#include "pictures.h"
#include "platform/platform.h"

namespace {

// The texts the program reads from the ".stt" lump, with the defaults it
// falls back on; the builder writes them all, because a slot inside the lump
// whose length byte is 0 reads as an empty text, not as the default. Slots
// 0..32 are the status screen's names: HP, MP, the stats (2 attack, 3
// accuracy, 4 extra hits, 5 defence, 6 dodge, 7 stat 9, 8 speed, 29 magic,
// 30 will, 31 focus), the elements (17..24) and money (32).
struct DefaultText {
  // Counts in units of 11 bytes: the text for slot n starts at byte n * 11 of the lump, so
  // "Attack" in slot 2 starts at byte 22.
  int slot;
  const char* text;
};
// A text of up to 10 characters fits its slot with its length byte; a longer one runs on into the
// next slot, which must then have no entry. "Quit Playing?" in slot 55 takes 14 bytes and so
// covers slot 56 too, and the next entry is 57. Keep to this when changing a default, or
// globaltextlump fails for games that don't replace the text.
const DefaultText DEFAULTTEXTS[] = {{0, "HP"},
                                    {1, "MP"},
                                    {2, "Attack"},
                                    {3, "Accuracy"},
                                    {4, "Hits"},
                                    {5, "Defense"},
                                    {6, "Dodge"},
                                    {7, "Counter"},
                                    {8, "Speed"},
                                    {17, "Element 0"},
                                    {18, "Element 1"},
                                    {19, "Element 2"},
                                    {20, "Element 3"},
                                    {21, "Element 4"},
                                    {22, "Element 5"},
                                    {23, "Element 6"},
                                    {24, "Element 7"},
                                    {29, "Magic"},
                                    {30, "Will"},
                                    {31, "Focus"},
                                    {32, "Gold"},
                                    {33, "Exp"},
                                    {34, "Item"},
                                    {35, "DONE"},
                                    {36, "AUTOSORT"},
                                    {37, "TRASH"},
                                    {38, "Weapon"},
                                    {39, "-REMOVE-"},
                                    {40, "-EXIT-"},
                                    {41, "Discard"},
                                    {42, "Cannot"},
                                    {43, "Level"},
                                    {44, "Yes"},
                                    {45, "No"},
                                    {46, "Exit"},
                                    {47, "for next"},
                                    {48, "-REMOVE-"},
                                    {49, "Pay"},
                                    {50, "Cancel"},
                                    {51, "(CANCEL)"},
                                    {52, "New Game"},
                                    {53, "Exit"},
                                    {54, "PAUSE"},
                                    {55, "Quit Playing?"},
                                    {57, "Yes"},
                                    {58, "No"},
                                    {59, "CANCEL"},
                                    {60, "Items"},
                                    {61, "Spells"},
                                    {62, "Status"},
                                    {63, "Equip"},
                                    {64, "Order"},
                                    {65, "Team"},
                                    {66, "Save"},
                                    {67, "Quit"},
                                    {68, "Map"},
                                    {69, "Volume"},
                                    {70, "Buy"},
                                    {71, "Sell"},
                                    {72, "Inn"},
                                    {73, "Hire"},
                                    {74, "Exit"},
                                    {75, "CANNOT SELL"},
                                    {77, "Worth"},
                                    {79, "Trade for"},
                                    {81, "and a"},
                                    {82, "Worth Nothing"},
                                    {84, "Sold"},
                                    {85, "Trade for"},
                                    {87, "Joins for"},
                                    {89, "Cannot Afford"},
                                    {91, "Cannot Hire"},
                                    {93, "Purchased"},
                                    {95, "Joined!"},
                                    {97, "in stock"},
                                    {99, "Equip:"},
                                    {100, "No Room in Party"},
                                    {102, "Replace Old Data?"},
                                    {104, "Whose Status?"},
                                    {106, "Whose Spells?"},
                                    {108, "Equip Whom?"},
                                    {110, "Nothing"},
                                    {111, "Has Nothing"},
                                    {114, "Cannot Steal"},
                                    {117, "Stole"},
                                    {120, "miss"},
                                    {121, "fail"},
                                    {122, "fail"},
                                    {124, "learned"},
                                    {125, "Found"},
                                    {126, "Gained"},
                                    {127, "Weak to"},
                                    {128, "Strong to"},
                                    {129, "Absorbs"},
                                    {130, "No Elemental Effects"},
                                    {133, "has no spells"},
                                    {135, "Which Hero?"},
                                    {137, "Name the Hero"},
                                    {139, "Found a"},
                                    {141, "Found"},
                                    {143, "THE INN COSTS"},
                                    {145, "You have"},
                                    {147, "CANNOT RUN!"},
                                    {149, "Level up for"},
                                    {151, "levels for"},
                                    {153, "and"},
                                    {154, "day"},
                                    {155, "days"},
                                    {156, "hour"},
                                    {157, "hours"},
                                    {158, "minute"},
                                    {159, "minutes"}};

// Copies the characters alone, with neither a length nor a closing zero.
std::vector<uint8_t> bytesofstring(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Takes the data by value, so a caller may hand over a temporary or keep its own copy. Lumps stay
// in the list in the order of the calls.
void addlump(std::vector<LumpEntry>& out, const std::string& name, std::vector<uint8_t> data) {
  out.push_back(LumpEntry{name, std::move(data)});
}

// For images made of whole words, where the byte count is twice the word count. layeredmap calls
// encodememoryimage itself because its count can be odd.
std::vector<uint8_t> memoryimagewords(const IntArray& words) {
  return encodememoryimage(words, static_cast<int>(words.size() * 2));
}

// "songdata.bin": one 32-byte record a song, its name a word string.
std::vector<uint8_t> songnames(const std::vector<FileData>& songs) {
  // Each song gets a record, even one with no bytes, so that record i stays in step with the song
  // number i that writegamelumps puts in the lump names.
  std::vector<IntArray> recs;
  for (const FileData& s : songs) {
    IntArray r(16, 0);
    writewordstring(r, 0, s.name, 30);
    recs.push_back(r);
  }
  return recordbytes(recs, 16);
}

}  // namespace

// Writes each word as two bytes, low byte first. Only the low 16 bits survive: 300 becomes 44, 1
// and -1 becomes 255, 255, while 65536 would come out as 0, 0.
std::vector<uint8_t> wordbytes(const IntArray& words) {
  std::vector<uint8_t> out;
  out.reserve(words.size() * 2);
  for (int32_t w : words) {
    out.push_back(static_cast<uint8_t>(w & 255));
    out.push_back(static_cast<uint8_t>((w >> 8) & 255));
  }
  return out;
}

// Lays records end to end at a fixed size of count words, so record i starts at byte i * count *
// 2. No count of records is stored.
std::vector<uint8_t> recordbytes(const std::vector<IntArray>& records, int count) {
  std::vector<uint8_t> out;
  for (const IntArray& r : records) {
    IntArray w(r);
    // A short record is filled up with zeros and a long one is cut without an error. With count 3
    // the record {5} gives the bytes 5, 0, 0, 0, 0, 0.
    w.resize(static_cast<size_t>(count), 0);
    std::vector<uint8_t> b = wordbytes(w);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// Packs one map grid, of one or more layers, behind its size. The caller must have brought tiles
// to the full length, since nothing here compares it with width and height.
std::vector<uint8_t> layeredmap(int width, int height, const std::vector<uint8_t>& tiles) {
  // Words: width, height, then the tile bytes two to a word, low byte first.
  size_t bytes = 4 + tiles.size();
  // Rounds up to whole words. Three tiles make 7 bytes and so 4 words, the upper half of the last
  // word staying 0.
  IntArray words((bytes + 1) / 2, 0);
  words[0] = width;
  words[1] = height;
  // Even tiles go in the low half of a word and odd ones in the high half: tiles 0 and 1 share
  // words[2], tile 2 starts words[3]. The OR relies on the words having started at 0.
  for (size_t i = 0; i < tiles.size(); ++i) words[2 + i / 2] |= i % 2 == 0 ? tiles[i] : tiles[i] << 8;
  // Passes the exact byte count, not the rounded one, so the spare half word after an odd number
  // of tiles is not counted as data.
  return encodememoryimage(words, static_cast<int>(bytes));
}

// Lays the game's texts over the defaults, checks the whole set for overlaps, and only then builds
// the lump. On failure out is left as it was.
bool globaltextlump(const std::map<int, std::string>& texts, std::vector<uint8_t>& out, std::string& error) {
  std::map<int, std::string> all;
  // Defaults go in first so that the game's own texts replace them slot by slot.
  for (const DefaultText& d : DEFAULTTEXTS) all[d.slot] = d.text;
  for (const auto& [slot, text] : texts) {
    if (slot < 0 || slot > 10000) {
      error = "global text slot " + std::to_string(slot) + " is out of range";
      return false;
    }
    // The length is stored in a single byte, so 255 is the most it can hold.
    if (text.size() > 255) {
      error = "global text " + std::to_string(slot) + " is longer than 255 characters";
      return false;
    }
    // An empty text also replaces the default and still counts as an entry, so it does not make
    // room for a long text in the slot before it.
    all[slot] = text;
  }
  // end is the first byte after the text before, and previous is its slot. The first entry can't
  // fail the test below, so previous is never used while it is -1.
  int end = 0, previous = -1;
  for (const auto& [slot, text] : all) {
    // The map runs in slot order, so comparing each text with the one before finds every overlap.
    // A 12-character text in slot 2 ends at byte 35, past byte 33 where slot 3 starts, and is
    // refused even if slot 3 holds only a default.
    if (slot * 11 < end) {
      error = "global text " + std::to_string(previous) + " (" + std::to_string(all[previous].size()) +
              " characters) runs into the slot of global text " + std::to_string(slot) +
              "; an entry of n characters fills (n + 11) / 11 slots";
      return false;
    }
    end = slot * 11 + 1 + static_cast<int>(text.size());
    previous = slot;
  }
  // Rounds the size up to whole slots. With the defaults alone the last text, "minutes" in slot
  // 159, ends at byte 1757, which gives 1760 bytes. The zero fill gives the slots without an entry
  // a length of 0.
  out.assign(static_cast<size_t>((end + 10) / 11 * 11), 0);
  for (const auto& [slot, text] : all) {
    out[static_cast<size_t>(slot * 11)] = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[slot * 11 + 1 + i] = static_cast<uint8_t>(text[i]);
  }
  return true;
}

// Puts each entry down as its name, a zero byte, a four-byte size and the data, with no header or
// index. The zero ends the name, so a name must not contain one. An empty list gives no bytes.
std::vector<uint8_t> archivebytes(const std::vector<LumpEntry>& entries) {
  std::vector<uint8_t> out;
  for (const LumpEntry& e : entries) {
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.push_back(0);
    uint8_t size[4];
    encodelumpsize(static_cast<uint32_t>(e.data.size()), size);
    out.insert(out.end(), size, size + 4);
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

// Names a map's lump in one of two forms. With base "demo" and letter 't', map 7 is "demo.t07" and
// map 123 is "123.t".
std::string maplumpname(const std::string& base, int map, char letter) {
  char b[16];
  if (map < 100) {
    std::snprintf(b, sizeof b, ".%c%02d", letter, map);
    return base + b;
  }
  // From map 100 on the number takes the place of the base name, which keeps the part after the
  // dot to a single letter.
  return std::to_string(map) + "." + letter;
}

// Appends the lumps to out one after another. It fails on a bad base name or on global texts that
// don't fit; in the second case out already holds the earlier lumps, so a caller must drop the
// list when this returns false.
bool writegamelumps(const GameData& g, std::vector<LumpEntry>& out, std::string& error) {
  const std::string& b = g.base;
  if (b.empty() || b.size() > 8) {
    error = "the base name must be 1 to 8 characters";
    return false;
  }
  // The first line is the base name that most of the other lump names begin with, the second names
  // the builder and its version.
  addlump(out, "archinym.lmp", bytesofstring(b + "\nveltamor-build " VELTAMOR_VERSION "\n"));
  {
    // "browse.txt": two 40-byte records, the title and the caption.
    std::vector<uint8_t> browse(80, 0);
    const std::string* texts[2] = {&g.title, &g.caption};
    for (int r = 0; r < 2; ++r) {
      // Byte 0 of a record is the length, byte 1 stays 0 and the text starts at byte 2, which
      // leaves room for 38 of the 40 bytes. Longer texts are cut.
      size_t n = std::min<size_t>(texts[r]->size(), 38);
      browse[r * 40] = static_cast<uint8_t>(n);
      for (size_t i = 0; i < n; ++i) browse[r * 40 + 2 + i] = static_cast<uint8_t>((*texts[r])[i]);
    }
    addlump(out, "browse.txt", browse);
  }
  // These sizes are in bytes. The same table sets the record lengths of the ".map" lump (entry 4)
  // and "attack.bin" (entry 0) below, halved to words, so the stated sizes and the written records
  // agree.
  addlump(out, "binsize.bin", wordbytes(IntArray(LUMPBINSIZES, LUMPBINSIZES + 5)));
  IntArray gen(g.gen);
  // Brings the copy to the fixed length, so a game that sets only the first words gets zeros for
  // the rest.
  gen.resize(GENLUMPWORDS, 0);
  addlump(out, b + ".gen", memoryimagewords(gen));
  addlump(out, "palettes.bin", palettesbinlump({g.master}));
  addlump(out, b + ".mas", maslump(g.master));
  addlump(out, b + ".pal", pallump(g.palettes16));
  for (int k = 0; k < 7; ++k) {
    IntArray d(g.defpal[k].begin(), g.defpal[k].end());
    addlump(out, "defpal" + std::to_string(k) + ".bin", wordbytes(d));
  }
  addlump(out, b + ".fnt", fontlump(g.font.empty() ? builtinfont() : g.font));
  std::vector<uint8_t> stt;
  // globaltextlump has filled in error by now.
  if (!globaltextlump(g.texts, stt, error)) return false;
  addlump(out, b + ".stt", stt);

  std::vector<uint8_t> til, mxs;
  // Pages are converted one at a time and joined in order, so a page's place in the lump follows
  // from its index.
  for (const std::vector<uint8_t>& page : g.tilesets) {
    std::vector<uint8_t> p = pagetoplanes(page);
    til.insert(til.end(), p.begin(), p.end());
  }
  for (const std::vector<uint8_t>& page : g.backdrops) {
    std::vector<uint8_t> p = pagetoplanes(page);
    mxs.insert(mxs.end(), p.begin(), p.end());
  }
  addlump(out, b + ".til", til);
  addlump(out, b + ".tap", recordbytes(g.tileanims, TAPLUMPWORDS));
  addlump(out, b + ".mxs", mxs);
  for (int k = 0; k < 7; ++k) {
    std::vector<uint8_t> pt;
    for (const std::vector<uint8_t>& r : g.sprites[k]) {
      std::vector<uint8_t> rec(r);
      // Record sizes differ between the seven sprite kinds; making each record exactly that long
      // keeps the later ones of its kind at their places.
      rec.resize(static_cast<size_t>(spriterecordsize(k)), 0);
      pt.insert(pt.end(), rec.begin(), rec.end());
    }
    addlump(out, b + ".pt" + std::to_string(k), pt);
  }

  // Maps.
  std::vector<IntArray> gmaps, doors, names;
  for (const MapData& m : g.maps) {
    gmaps.push_back(m.gmap);
    doors.push_back(m.doors);
    IntArray mn(40, 0);
    // The name goes in behind a length byte and is cut to 39 characters. Both use the same limit,
    // so the length always matches what is stored: a 45-character name is written as 39.
    bytestowords(std::string(1, static_cast<char>(std::min<size_t>(m.name.size(), 39))) + m.name.substr(0, 39), mn, 0);
    names.push_back(mn);
  }
  addlump(out, b + ".map", recordbytes(gmaps, LUMPBINSIZES[4] / 2));
  addlump(out, b + ".dox", recordbytes(doors, 300));
  addlump(out, b + ".mn", recordbytes(names, 40));
  // Each map gets six lumps, named by its place in g.maps, the same index that its records in
  // ".map", ".dox" and ".mn" have.
  for (size_t i = 0; i < g.maps.size(); ++i) {
    const MapData& m = g.maps[i];
    int n = static_cast<int>(i);
    size_t cells = static_cast<size_t>(m.width * m.height);
    std::vector<uint8_t> tiles(m.tiles);
    // The tile map has three layers, one whole layer after another, and the pass and foe maps have
    // one. A 20 by 15 map has 300 cells and so 900 tile bytes. Missing cells become 0, as
    // layeredmap needs.
    tiles.resize(cells * 3, 0);
    std::vector<uint8_t> pass(m.pass), foe(m.foe);
    pass.resize(cells, 0);
    foe.resize(cells, 0);
    addlump(out, maplumpname(b, n, 't'), layeredmap(m.width, m.height, tiles));
    addlump(out, maplumpname(b, n, 'p'), layeredmap(m.width, m.height, pass));
    addlump(out, maplumpname(b, n, 'e'), layeredmap(m.width, m.height, foe));
    addlump(out, maplumpname(b, n, 'l'), memoryimagewords(m.npcs));
    addlump(out, maplumpname(b, n, 'n'), memoryimagewords(m.npcdefs));
    addlump(out, maplumpname(b, n, 'd'), memoryimagewords(m.links));
  }

  // Textboxes and tag names.
  std::vector<uint8_t> say;
  for (const std::vector<uint8_t>& t : g.textboxes) {
    std::vector<uint8_t> rec(t);
    rec.resize(TEXTBOXLUMPBYTES, 0);
    say.insert(say.end(), rec.begin(), rec.end());
  }
  addlump(out, b + ".say", say);
  {
    // Tags are map keys in rising order, so the last key is the highest tag. The table must reach
    // it: if only tag 5 is named, six records are written and 0 to 4 stay blank. With no names at
    // all there are two blank records.
    int last = g.tagnames.empty() ? 1 : g.tagnames.rbegin()->first;
    std::vector<IntArray> tmn(static_cast<size_t>(last + 1), IntArray(21, 0));
    for (const auto& [tag, name] : g.tagnames) writecharstring(tmn[static_cast<size_t>(tag)], 0, name, 20, 0);
    addlump(out, b + ".tmn", recordbytes(tmn, 21));
  }
  addlump(out, b + ".veh", recordbytes(g.vehicles, VEHICLELUMPWORDS));

  // Battle records.
  addlump(out, b + ".dt0", recordbytes(g.heroes, HEROLUMPWORDS));
  addlump(out, b + ".dt1", recordbytes(g.enemies, ENEMYLUMPWORDS));
  std::vector<IntArray> dt6, ext;
  // An attack is split over two lumps, words 0 to 39 in ".dt6" and the rest in "attack.bin". Both
  // lists are filled in the same pass, so record i of each belongs to attack i.
  for (const IntArray& a : g.attacks) {
    IntArray w(a);
    // Must come before the split, which takes iterators 40 words in and would run past the end of
    // a shorter record.
    w.resize(ATTACKLUMPWORDS, 0);
    dt6.push_back(IntArray(w.begin(), w.begin() + 40));
    ext.push_back(IntArray(w.begin() + 40, w.end()));
  }
  addlump(out, b + ".dt6", recordbytes(dt6, 40));
  addlump(out, "attack.bin", recordbytes(ext, LUMPBINSIZES[0] / 2));
  addlump(out, b + ".itm", recordbytes(g.items, ITEMLUMPWORDS));
  addlump(out, b + ".for", recordbytes(g.formations, FORMATIONLUMPWORDS));
  addlump(out, b + ".efs", recordbytes(g.formationsets, FORMATIONSETLUMPWORDS));
  addlump(out, b + ".sho", recordbytes(g.shops, SHOPLUMPWORDS));
  addlump(out, b + ".stf", recordbytes(g.stock, STOCKLUMPENTRIES * STOCKLUMPWORDS));

  // Songs: a ZUV song is the numbered lump, other songs are "song<n>.<ext>".
  addlump(out, "songdata.bin", songnames(g.songs));
  for (size_t i = 0; i < g.songs.size(); ++i) {
    const FileData& s = g.songs[i];
    // A song without data gets no lump, but its number is not reused, so later songs keep theirs.
    if (s.bytes.empty()) continue;
    // Song 3 of base "demo" becomes "demo.3" if it is a ZUV song and "song3.ogg" if its extension
    // is "ogg". The comparison is exact, so the extension has to be in lower case.
    if (s.ext == "zuv")
      addlump(out, b + "." + std::to_string(i), s.bytes);
    else
      addlump(out, "song" + std::to_string(i) + "." + s.ext, s.bytes);
  }
  // Effects are numbered by their place in the list, and one without data leaves a gap, as with
  // songs.
  for (size_t i = 0; i < g.sfx.size(); ++i)
    if (!g.sfx[i].bytes.empty()) addlump(out, "sfx" + std::to_string(i) + "." + g.sfx[i].ext, g.sfx[i].bytes);
  // The script members are packed into one lump that is itself laid out as a list of lumps. A game
  // without any has no such lump.
  if (!g.scriptmembers.empty()) addlump(out, b + ".vkp", archivebytes(g.scriptmembers));
  return true;
}

// Builds every lump in memory before touching the disk, so a game that writegamelumps refuses
// leaves nothing behind. The ending of path then decides between a folder of files and one
// archive.
bool writegame(const GameData& game, const std::string& path, std::string& error) {
  std::vector<LumpEntry> lumps;
  if (!writegamelumps(game, lumps, error)) return false;
  // The length test comes first because path.size() - 7 would wrap round on a shorter path.
  bool folder = path.size() >= 7 && path.compare(path.size() - 7, 7, ".rpgdir") == 0;
  if (folder || (!path.empty() && path.back() == '/')) {
    // From here on dir ends in a slash, so lump names can be added to it directly.
    std::string dir = path.back() == '/' ? path : path + "/";
    if (!direxists(dir) && !plat::makedir(dir)) {
      error = "cannot make the folder " + dir;
      return false;
    }
    // Stops at the first file that can't be written; the ones before it are already on disk.
    for (const LumpEntry& l : lumps)
      if (!writewholefile(dir + l.name, l.data)) {
        error = "cannot write " + dir + l.name;
        return false;
      }
    return true;
  }
  return packarchive(path, lumps, error);
}

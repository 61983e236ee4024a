// The lump archive, its extraction and the file utilities.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/workfolder.h"
#include "game/game.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Exercises lump archives byte by byte, from the size encoding and mask matching up to extraction,
// packing, listing and walking, then the file helpers, the temp folder lookup and the private
// working folder. The fixture keeps a scratch folder with an output folder inside it. A typical
// case builds archive bytes with lumpentry and joinbytes, passes them through extract, then
// compares the output folder's names, the contents and the log lines. The output folder and the
// log carry over between calls within one test, so a test that extracts repeatedly either clears
// them or counts on what was left.
class ArchiveTest : public EngineTest {
 protected:
  // A failed assertion here is fatal to the set-up, so googletest skips the test body instead of
  // running it without an output folder. The trailing "/" on dest matters: names are appended to
  // it directly, and calls that need the bare folder path cut that character off again.
  void SetUp() override {
    EngineTest::SetUp();
    dest = dir.path() + "out/";
    ASSERT_TRUE(plat::makedir(dest));
  }
  // Writes bytes as the archive and extracts it with mask.
  void extract(const Bytes& archive, const std::string& mask = "") {
    // The archive is replaced on each call but dest is not emptied, so files from an earlier
    // extraction in the same test remain.
    dir.write("game.rpg", archive);
    unpackarchive(dir.file("game.rpg"), mask, dest);
  }
  // Names come in the order plat::listdir gives them. The expectations are written in sorted
  // order, not archive order, so they depend on that listing being sorted.
  std::vector<std::string> extracted() const {
    std::vector<std::string> names;
    for (const plat::DirEntry& e : plat::listdir(dest)) names.push_back(e.name);
    return names;
  }
  std::string content(const std::string& name) const { return readtext(dest + name); }
  std::string dest;
};

// The value is split into two 16-bit halves: 0x01020304 gives 0x0102 then 0x0304, and each half is
// stored low byte first, hence 02 01 04 03. A plain 32-bit little-endian write would give 04 03 02
// 01.
TEST(LumpSize, FourBytesAreHighHalfFirstEachHalfLittleEndian) {
  uint8_t b[4];
  encodelumpsize(0x01020304u, b);
  EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x02, 0x01, 0x04, 0x03}));
  // The round trip uses values on both sides of the byte limit (255, 256) and of the half limit
  // (65535, 65536), where a carry into the wrong byte would show.
  for (uint32_t v : {0u, 1u, 255u, 256u, 65535u, 65536u, 0x12345678u, 0xFFFFFFFFu}) {
    encodelumpsize(v, b);
    EXPECT_EQ(decodelumpsize(b), v);
  }
}

// The mask must cover the whole name, so "ab" fails on "abc", while an empty mask matches
// everything. "aaab" against "*ab" needs the star to retry: the first "a" fits but the next
// character is not "b", so the star has to take in more. Matching is case-sensitive here;
// extraction gets its case-insensitivity by lowercasing the mask.
TEST(Wildcard, MatchTable) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"abc", "a*", true},       {"abc", "*c", true},       {"abc", "a?c", true},  {"abc", "*", true},
      {"abc", "", true},         {"abc", "a?", false},      {"abc", "ab", false},  {"abc", "abc", true},
      {"abc", "ABC", false},     {"abc", "a*b*c", true},    {"abc", "*bc*", true}, {"", "*", true},
      {"", "?", false},          {"x.rpg", "*.rpg", true},  {"rpg", "*.rpg", false},
      {"aaab", "*ab", true},     {"abcd", "a*d", true},     {"abcd", "a*c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcardmatch(c.name, c.mask), c.match) << c.name << " vs " << c.mask;
}

TEST_F(ArchiveTest, ExtractsEveryLumpInLowerCase) {
  extract(joinbytes({lumpentry("GAME.GEN", "general"), lumpentry("Empty.LMP", ""), lumpentry("x.y", "xyz")}));
  EXPECT_EQ(extracted(), (std::vector<std::string>{"empty.lmp", "game.gen", "x.y"}));
  EXPECT_EQ(content("game.gen"), "general");
  EXPECT_EQ(content("empty.lmp"), "");
  EXPECT_EQ(content("x.y"), "xyz");
  EXPECT_EQ(logtext(), "");
}

TEST_F(ArchiveTest, OverwritesAnExistingFileWhole) {
  // The old content is longer than the new, so a write that did not truncate would leave its tail
  // behind "new".
  writewholefile(dest + "a.lmp", bytesof("a much longer old content"));
  extract(lumpentry("a.lmp", "new"));
  EXPECT_EQ(content("a.lmp"), "new");
}

TEST_F(ArchiveTest, LargeLumpIsCopiedExactly) {
  Bytes big(100000);
  // Since i * 7 repeats every 256 bytes, i / 251 is added so that bytes 256 apart differ by 1 or
  // 2. A block copied twice or from a nearby wrong offset then changes the result.
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<uint8_t>(i * 7 + i / 251);
  // The small lump after the big one checks that the reader is left exactly at the end of the big
  // lump's data.
  extract(joinbytes({lumpentry("big.bin", static_cast<uint32_t>(big.size()), big), lumpentry("after", "tail")}));
  Bytes got;
  ASSERT_TRUE(readwholefile(dest + "big.bin", got));
  EXPECT_EQ(got, big);
  EXPECT_EQ(content("after"), "tail");
}

// Damaged archives: the extraction stops at the faulty entry with its one log
// line, keeping what came before.
TEST_F(ArchiveTest, DamagedArchives) {
  // The name limit is 50 characters: n50 is the longest accepted, n51 the shortest refused, and
  // n70 is used without a terminator to show that the search for the end of a name is bounded too.
  std::string n50(50, 'n'), n51(51, 'n'), n70(70, 'n');
  // An archive that ends inside a name, or right after a name's terminator, is treated as a quiet
  // end with no log line. This is why a single zero byte logs nothing while 4000 zeros, which do
  // hold a size after the empty name, report a lump without a name. In "size past the end" the
  // source size is 22: 6 + 4 + 1 bytes for "first" and 4 + 4 + 3 for "big". Refused names are
  // logged in lower case, as "..\\X" shows.
  struct Case {
    const char* what;
    Bytes archive;
    std::vector<std::string> files;
    std::vector<std::string> log;
  } cases[] = {
      {"50-byte name", lumpentry(n50, "ok"), {n50}, {}},
      {"51-byte name", joinbytes({lumpentry("first", "1"), lumpentry(n51, "no"), lumpentry("last", "2")}),
       {"first"}, {"corrupt lump file: lump name too long"}},
      {"name without end", joinbytes({lumpentry("first", "1"), bytesof(n70)}), {"first"},
       {"corrupt lump file: lump name too long"}},
      {"size past the end", joinbytes({lumpentry("first", "1"), lumpentry("big", 1000, bytesof("abc"))}),
       {"first"}, {"corrupt lump size1000 exceeds source size22"}},
      {"truncated last name", joinbytes({lumpentry("first", "1"), bytesof("trunc")}), {"first"}, {}},
      {"name then end", joinbytes({lumpentry("first", "1"), bytesof(std::string("gone\0", 5))}), {"first"}, {}},
      {"slash", joinbytes({lumpentry("first", "1"), lumpentry("sub/x", "2"), lumpentry("z", "3")}), {"first"},
       {"unsafe lump name sub/x"}},
      {"backslash", lumpentry("..\\X", "2"), {}, {"unsafe lump name ..\\x"}},
      {"parent", lumpentry("..", "2"), {}, {"unsafe lump name .."}},
      {"absolute", lumpentry("/tmp/evil", "2"), {}, {"unsafe lump name /tmp/evil"}},
      {"parent path", lumpentry("../x", "2"), {}, {"unsafe lump name ../x"}},
      {"empty archive", {}, {}, {}},
      {"one zero byte", {0}, {}, {}},
      {"nameless lump", joinbytes({lumpentry("first", "1"), lumpentry("", "2"), lumpentry("last", "3")}), {"first"},
       {"corrupt lump file: lump without a name"}},
      {"zeros", Bytes(4000, 0), {}, {"corrupt lump file: lump without a name"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty output folder and no log file; otherwise files and lines from
    // the previous case would be counted in this one.
    removetree(dest.substr(0, dest.size() - 1));
    ASSERT_TRUE(plat::makedir(dest));
    removetree(dir.file("g_debug.txt"));
    extract(c.archive);
    EXPECT_EQ(extracted(), c.files);
    EXPECT_EQ(loglines(), c.log);
  }
  // dest is one level below the scratch folder, so "../x" would have landed here had the name been
  // used as given.
  EXPECT_FALSE(plat::isfile(dir.path() + "x"));
}

TEST_F(ArchiveTest, SizeEqualToTheArchiveLengthIsAccepted) {
  // "a" 0, size, then 3 data bytes: 9 bytes in all; a size of 9 is allowed
  // (only a size beyond the archive length is refused).
  extract(lumpentry("a", 9, bytesof("xyz")));
  EXPECT_EQ(extracted(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(content("a"), "xyz");
  EXPECT_EQ(logtext(), "");
  // The first extraction left "a" behind, so it has to go before the refusal of size 10 can be
  // seen as an empty folder.
  removetree(dest + "a");
  extract(lumpentry("a", 10, bytesof("xyz")));
  EXPECT_EQ(extracted(), std::vector<std::string>{});
  EXPECT_EQ(loglines(), (std::vector<std::string>{"corrupt lump size10 exceeds source size9"}));
}

TEST_F(ArchiveTest, MissingArchiveLogsOnlyTheReadProbe) {
  unpackarchive(dir.file("none.rpg"), "", dest);
  EXPECT_EQ(loglines(), (std::vector<std::string>{dir.file("none.rpg") + " unreadable (ignored)"}));
}

// A mask without wildcards ends the walk at its first match, so the later "A.TXT", which has the
// same name once lowercased, does not replace "first". With "*.txt" the walk goes on to the end,
// both entries are written to a.txt, and the last one wins.
TEST_F(ArchiveTest, SingleModeStopsAtTheFirstMatchWildcardTakesAll) {
  Bytes archive = joinbytes({lumpentry("a.txt", "first"), lumpentry("b.txt", "b"), lumpentry("A.TXT", "second"),
                             lumpentry("c.dat", "c")});
  extract(archive, "a.txt");
  EXPECT_EQ(extracted(), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(content("a.txt"), "first");

  extract(archive, "*.txt");
  EXPECT_EQ(extracted(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(content("a.txt"), "second");

  extract(archive, "C.DAT");  // the mask is lowercased too
  EXPECT_EQ(content("c.dat"), "c");
  EXPECT_EQ(logtext(), "");
}

// Whatever already stands at a lump's path must be removed and a new file created in its place.
// Opening the path for writing would change the victim through the symbolic or hard link, create
// newfile through the dangling link, and block on the FIFO, which has no reader.
TEST_F(ArchiveTest, PlantedLinksAreReplacedNotWrittenThrough) {
  ScratchDir outside;
  outside.write("victim", "precious");
  ASSERT_EQ(::symlink(outside.file("victim").c_str(), (dest + "sym.lmp").c_str()), 0);
  ASSERT_EQ(::link(outside.file("victim").c_str(), (dest + "hard.lmp").c_str()), 0);
  ASSERT_EQ(::symlink((outside.path() + "newfile").c_str(), (dest + "dangling.lmp").c_str()), 0);
  ASSERT_EQ(::mkfifo((dest + "fifo.lmp").c_str(), 0600), 0);
  extract(joinbytes({lumpentry("sym.lmp", "one"), lumpentry("hard.lmp", "two"), lumpentry("dangling.lmp", "three"),
                     lumpentry("fifo.lmp", "four")}));
  EXPECT_EQ(readtext(outside.file("victim")), "precious");
  EXPECT_FALSE(outside.exists("newfile"));
  for (const char* n : {"sym.lmp", "hard.lmp", "dangling.lmp", "fifo.lmp"}) {
    struct stat st;
    // lstat looks at the entry itself, so a link left in place is not mistaken for its target. A
    // link count of 1 shows that the hard link to the victim was broken.
    ASSERT_EQ(::lstat((dest + n).c_str(), &st), 0) << n;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << n;
    EXPECT_EQ(st.st_nlink, 1u) << n;
  }
  EXPECT_EQ(content("sym.lmp"), "one");
  EXPECT_EQ(content("hard.lmp"), "two");
  EXPECT_EQ(content("dangling.lmp"), "three");
  EXPECT_EQ(content("fifo.lmp"), "four");
}

// A folder is not removed to make room for a lump. The failed write ends the walk, so "c" is
// missing although nothing is wrong with its entry.
TEST_F(ArchiveTest, AFolderInTheWayEndsTheExtraction) {
  ASSERT_TRUE(plat::makedir(dest + "b"));
  extract(joinbytes({lumpentry("a", "1"), lumpentry("b", "2"), lumpentry("c", "3")}));
  EXPECT_EQ(extracted(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(plat::isdir(dest + "b"));
  EXPECT_EQ(loglines(), (std::vector<std::string>{dest + "b unreadable (ignored)"}));
}

// The source may be an archive or a folder of loose files; the same call picks the lump from
// either.
TEST_F(ArchiveTest, UnpackLumpFromArchiveOrFolder) {
  dir.write("game.rpg", joinbytes({lumpentry("one", "1"), lumpentry("two", "2")}));
  unpacklump(dir.file("game.rpg"), "two", dest);
  EXPECT_EQ(extracted(), (std::vector<std::string>{"two"}));
  ASSERT_TRUE(plat::makedir(dir.file("src")));
  dir.write("src/three", "3");
  unpacklump(dir.file("src"), "three", dest);
  EXPECT_EQ(content("three"), "3");
}

TEST_F(ArchiveTest, PackAndListRoundTrip) {
  std::vector<LumpEntry> entries = {{"General.GEN", bytesof("abc")}, {"e", {}}, {std::string(50, 'q'), {1, 2}}};
  std::string error;
  ASSERT_TRUE(packarchive(dir.file("p.rpg"), entries, error)) << error;
  std::vector<LumpInfo> info;
  ASSERT_TRUE(listarchive(dir.file("p.rpg"), info, error)) << error;
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0].name, "general.gen");
  EXPECT_EQ(info[0].size, 3u);
  // The offset points at the data, not at the entry: 11 characters of name, its terminator and 4
  // size bytes make 16.
  EXPECT_EQ(info[0].offset, 16u);
  EXPECT_EQ(info[1].size, 0u);
  EXPECT_EQ(info[2].size, 2u);
  unpackarchive(dir.file("p.rpg"), "", dest);
  EXPECT_EQ(content("general.gen"), "abc");
}

// The names are checked before anything is left on disk, so a refusal leaves no partial archive.
// The explicit length in the "a\0b" case is needed because building the string from the literal
// alone would stop at the zero and give "a", a valid name.
TEST_F(ArchiveTest, PackRefusesNamesTheReaderWouldRefuse) {
  for (const std::string& bad : {std::string(), std::string(51, 'x'), std::string("a/b"), std::string("a\\b"),
                                 std::string("a\0b", 3), std::string("..")}) {
    std::string error;
    EXPECT_FALSE(packarchive(dir.file("p.rpg"), {{bad, {1}}}, error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(dir.exists("p.rpg"));
  }
}

TEST_F(ArchiveTest, ListArchiveReportsTheFault) {
  dir.write("bad.rpg", joinbytes({lumpentry("ok", "1"), lumpentry("big", 500, {})}));
  std::vector<LumpInfo> info;
  std::string error;
  EXPECT_FALSE(listarchive(dir.file("bad.rpg"), info, error));
  // The size is 16 because each entry takes 8 bytes: "ok" has 3 + 4 + 1, and "big" has 4 + 4 with
  // no data. The entry read before the fault stays in the list.
  EXPECT_EQ(error, "corrupt lump size500 exceeds source size16");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].name, "ok");
}

// A file of zeros is a run of nameless entries: the walk stops at the first
// and keeps nothing; an archive of more lumps than a game can hold stops
// there too.
TEST_F(ArchiveTest, TheWalkIsBoundedByWhatAnArchiveCanHold) {
  Bytes zeros(200000, 0);
  dir.write("zeros.rpg", zeros);
  int visited = 0;
  std::string error;
  // The visitor returns true to continue, so a stop can come only from the walk itself. It is not
  // called for the nameless entry, and visited stays 0.
  EXPECT_FALSE(walklumps(dir.file("zeros.rpg"), [&](const LumpInfo&) { return ++visited > 0; }, error));
  EXPECT_EQ(visited, 0);
  EXPECT_EQ(error, "corrupt lump file: lump without a name");

  Bytes many;
  // An entry here takes 6 bytes: the name "a", its terminator and a zero size. Two more entries
  // than the limit are written, so the walk has to stop while entries remain.
  many.reserve(size_t(MAXLUMPS + 2) * 6);
  for (uint64_t i = 0; i < MAXLUMPS + 2; i++) {
    many.push_back('a');
    many.insert(many.end(), 5, 0);  // the 0 after the name, size 0
  }
  dir.write("many.rpg", many);
  uint64_t seen = 0;
  EXPECT_FALSE(walklumps(dir.file("many.rpg"), [&](const LumpInfo&) { return ++seen > 0; }, error));
  EXPECT_EQ(seen, MAXLUMPS);
  EXPECT_EQ(error, "corrupt lump file: more than " + std::to_string(MAXLUMPS) + " lumps");
  // A visit that stops the walk is not a fault.
  seen = 0;
  // The third visit returns false and ends the walk with success, well before the limit that makes
  // the same archive fail when walked in full.
  EXPECT_TRUE(walklumps(dir.file("many.rpg"), [&](const LumpInfo&) { return ++seen < 3; }, error));
  EXPECT_EQ(seen, 3u);
}

// ---- File utilities --------------------------------------------------------

// Whole-file reads check the size before they read: a file past the bound
// is refused with nothing read, a FIFO or a folder is never read (and the
// read does not block), and a prefix read takes only what it asks for.
TEST_F(ArchiveTest, WholeFileReadsAreBounded) {
  dir.write("small", "abcdef");
  const std::string big = dir.file("big");
  {
    int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing data, so the file reports 2147483648 bytes while
    // taking almost no disk space.
    ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);  // 2 GiB of zeros, sparse
    ::close(fd);
  }
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // The buffer starts with old bytes so that success must replace them and failure must clear
  // them. A bound of 6 on a 6-byte file is accepted; the bound is inclusive, and 5 is refused
  // below.
  std::vector<uint8_t> out = {1, 2, 3};
  EXPECT_TRUE(readwholefile(dir.file("small"), out, 6));
  EXPECT_EQ(out, bytesof("abcdef"));
  struct Case {
    std::string path;
    uint64_t bound;
    int err;
    std::string message;
  } cases[] = {
      {dir.file("small"), 5, EFBIG, dir.file("small") + " is too large (6 bytes, at most 5)"},
      {big, WHOLEFILEMAX, EFBIG, big + " is too large (2147483648 bytes, at most 268435456)"},
      {dir.file("fifo"), WHOLEFILEMAX, EINVAL, dir.file("fifo") + " is not a regular file"},
      {dest, WHOLEFILEMAX, EINVAL, dest + " is not a regular file"},
      {dir.file("missing"), WHOLEFILEMAX, ENOENT, dir.file("missing") + " unreadable (No such file or directory)"},
  };
  for (const Case& c : cases) {
    out = {1, 2, 3};
    // errno is cleared first so that a value left by an earlier call cannot pass for the expected
    // one, and it is compared right after the read, before other calls can change it.
    errno = 0;
    EXPECT_FALSE(readwholefile(c.path, out, c.bound)) << c.path;
    EXPECT_EQ(errno, c.err) << c.path;
    EXPECT_EQ(readfailure(c.path, c.bound), c.message);
    EXPECT_TRUE(out.empty()) << c.path;
  }
  EXPECT_TRUE(readfilestart(big, 16, out));
  EXPECT_EQ(out, Bytes(16, 0));
  EXPECT_TRUE(readfilestart(dir.file("small"), 100, out));
  EXPECT_EQ(out.size(), 6u);
  EXPECT_FALSE(readfilestart(dir.file("fifo"), 16, out));
  // Ranges: from the offset on, cut where the file ends.
  struct Range {
    uint64_t offset, count;
    std::string want;
  } ranges[] = {{0, 3, "abc"}, {2, 3, "cde"}, {4, 10, "ef"}, {6, 4, ""}, {100, 4, ""}, {1, 0, ""}};
  for (const Range& r : ranges) {
    out = {9};
    EXPECT_TRUE(readfilerange(dir.file("small"), r.offset, r.count, out)) << r.offset;
    EXPECT_EQ(out, bytesof(r.want)) << r.offset;
  }
  // The range starts 2 bytes before the end of the 2 GiB file, so 2 of the 16 bytes asked for come
  // back.
  EXPECT_TRUE(readfilerange(big, (uint64_t(2) << 30) - 2, 16, out));
  EXPECT_EQ(out, Bytes(2, 0));
  out = {9};
  EXPECT_FALSE(readfilerange(dir.file("fifo"), 0, 16, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(readfilerange(dir.file("missing"), 0, 16, out));
}


TEST_F(ArchiveTest, ProbesOfFilesAndFolders) {
  dir.write("f", "x");
  EXPECT_TRUE(fileexists(dir.file("f")));
  EXPECT_FALSE(fileexists(dir.file("missing")));
  EXPECT_FALSE(fileexists(dest));  // a folder is not a file
  EXPECT_TRUE(direxists(dest));
  EXPECT_TRUE(direxists(dir.path() + "out"));
  EXPECT_FALSE(direxists(dir.file("f")));
  EXPECT_FALSE(direxists(dir.file("missing")));
  // The existence probes stay silent when something is missing, unlike canread and canwrite below,
  // which log a line for each failure.
  EXPECT_EQ(logtext(), "");

  EXPECT_TRUE(canread(dir.file("f")));
  EXPECT_FALSE(canread(dir.file("missing")));
  // canwrite tries the write for real, so a successful probe leaves a new file behind. Callers
  // that only ask must expect that file.
  EXPECT_TRUE(canwrite(dir.file("new")));  // creates it
  EXPECT_TRUE(dir.exists("new"));
  EXPECT_FALSE(canwrite(dir.path() + "nofolder/x"));
  EXPECT_EQ(loglines(), (std::vector<std::string>{dir.file("missing") + " unreadable (ignored)",
                                                  dir.path() + "nofolder/x unreadable (ignored)"}));
  safedelete(dir.file("f"));
  // Deleting a missing file must pass without an error, so callers need not check first.
  safedelete(dir.file("missing"));
  EXPECT_FALSE(dir.exists("f"));
}

TEST_F(ArchiveTest, FileCopySmallAndChunked) {
  // The sizes cover an empty file, both sides of 16000 bytes, and 40001, which is two runs of
  // 16000 plus a remainder of 8001.
  for (size_t n : {size_t(0), size_t(15999), size_t(16000), size_t(40001)}) {
    Bytes data(n);
    for (size_t i = 0; i < n; i++) data[i] = static_cast<uint8_t>(i ^ (i >> 8));
    dir.write("src", data);
    filecopy(dir.file("src"), dir.file("dst"));
    EXPECT_EQ(dir.read("dst"), data) << n;
  }
  // A missing source must leave the destination as it was, so the source has to be opened before
  // the destination is truncated.
  dir.write("dst", "kept");
  filecopy(dir.file("missing"), dir.file("dst"));
  EXPECT_EQ(readtext(dir.file("dst")), "kept");
  EXPECT_EQ(logtext(), "");
}

TEST_F(ArchiveTest, ListFilesAndFolders) {
  dir.write("out/b.rpg", "");
  dir.write("out/A.RPG", "");
  dir.write("out/note.txt", "");
  ASSERT_TRUE(plat::makedir(dest + "sub.rpgdir"));
  ASSERT_TRUE(plat::makedir(dest + "other"));
  // Attribute 0 lists files and 16 lists folders. "*.*" takes names without a dot as well ("other"
  // below), and masks ignore case while the list keeps the names as they are on disk. The list is
  // written outside dest so that it does not appear in its own result.
  listfiles(dest + "*.*", 0, dir.file("list.txt"));
  EXPECT_EQ(readtext(dir.file("list.txt")), "A.RPG\r\nb.rpg\r\nnote.txt\r\n");
  listfiles(dest + "*.rpg", 0, dir.file("list.txt"));
  EXPECT_EQ(readtext(dir.file("list.txt")), "A.RPG\r\nb.rpg\r\n");
  listfiles(dest + "*.*", 16, dir.file("list.txt"));
  EXPECT_EQ(readtext(dir.file("list.txt")), "other\r\nsub.rpgdir\r\n");
  // With no match, or with no such folder, the list file is still created, empty, so a reader can
  // open it either way.
  listfiles(dest + "*.zzz", 0, dir.file("list.txt"));
  EXPECT_TRUE(dir.exists("list.txt"));
  EXPECT_EQ(readtext(dir.file("list.txt")), "");
  listfiles(dir.path() + "nofolder/*.*", 0, dir.file("empty.txt"));
  EXPECT_TRUE(dir.exists("empty.txt"));
}

// Sets or clears an environment variable for one test and restores it.
struct EnvGuard {
  std::string name, old;
  // Tells a variable that was unset from one that was set to an empty string; old is empty in both
  // cases.
  bool had;
  // A null value clears the variable. The old value is copied before the change, since the pointer
  // from getenv may no longer hold it after setenv or unsetenv.
  EnvGuard(const std::string& n, const char* value) : name(n) {
    const char* o = std::getenv(n.c_str());
    had = o != nullptr;
    if (o) old = o;
    if (value)
      ::setenv(n.c_str(), value, 1);
    else
      ::unsetenv(n.c_str());
  }
  ~EnvGuard() {
    if (had)
      ::setenv(name.c_str(), old.c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

// TMPDIR is tried first, then TEMP, then TMP, and the first that names an existing folder is used.
// Unset, empty and missing-folder values are passed over, and "/tmp/" is the last resort. In the
// third case both of the first two name a missing folder, so TMP decides.
TEST_F(ArchiveTest, TempFolderLookupOrder) {
  std::string a = dir.path() + "out";  // no trailing "/": it is added
  std::string b = dir.path() + "b/";
  ASSERT_TRUE(plat::makedir(b));
  std::string missing = dir.path() + "missing";
  struct Case {
    const char *tmpdir, *temp, *tmp;
    std::string want;
  } cases[] = {
      {a.c_str(), b.c_str(), b.c_str(), a + "/"},
      {nullptr, b.c_str(), a.c_str(), b},
      {missing.c_str(), missing.c_str(), a.c_str(), a + "/"},
      {"", nullptr, b.c_str(), b},
      {nullptr, nullptr, nullptr, "/tmp/"},
      {missing.c_str(), nullptr, missing.c_str(), "/tmp/"},
  };
  for (const Case& c : cases) {
    // The guards live for one pass of the loop, so the environment is restored before the next
    // case sets its own values.
    EnvGuard g1("TMPDIR", c.tmpdir), g2("TEMP", c.temp), g3("TMP", c.tmp);
    EXPECT_EQ(tempfolder(), c.want);
  }
}

// ---- The private working folder --------------------------------------------

TEST_F(ArchiveTest, WorkingFolderIsPrivateUniqueAndRemoved) {
  std::string w1 = makeworkingfolder(dir.path());
  std::string w2 = makeworkingfolder(dir.path());
  ASSERT_FALSE(w1.empty());
  ASSERT_FALSE(w2.empty());
  EXPECT_NE(w1, w2);
  for (const std::string& w : {w1, w2}) {
    // The path ends in "/playing.tmp/", 13 characters; cutting them off gives the uniquely named
    // outer folder, whose name starts with the 9 characters "veltamor-". Both levels must have
    // mode 0700.
    ASSERT_EQ(w.substr(w.size() - 13), "/playing.tmp/");
    std::string own = w.substr(0, w.size() - 13);
    EXPECT_EQ(own.substr(dir.path().size(), 9), "veltamor-");
    for (const std::string& f : {own, w.substr(0, w.size() - 1)}) {
      struct stat st;
      ASSERT_EQ(::lstat(f.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
    }
  }
  writewholefile(w1 + "lump.gen", bytesof("x"));
  ASSERT_TRUE(plat::makedir(w1 + "scripts"));
  writewholefile(w1 + "scripts/a.hsz", bytesof("y"));
  removeworkingfolder(w1);
  // Removal is given the inner path but takes the outer folder with it, including nested content
  // such as scripts.
  EXPECT_FALSE(plat::isdir(w1.substr(0, w1.size() - 13)));
  EXPECT_TRUE(plat::isdir(w2));  // the other copy's folder is untouched
  removeworkingfolder(w2);
  // rfind with position 0 tests for a prefix, so this checks that no outer folder of either copy
  // is left.
  for (const plat::DirEntry& e : plat::listdir(dir.path())) EXPECT_NE(e.name.rfind("veltamor-", 0), 0u) << e.name;
}

TEST_F(ArchiveTest, StaleFoldersOfEndedCopiesAreRemovedLiveOnesKept) {
  ASSERT_TRUE(plat::makedir(dir.path() + "veltamor-dead01"));
  dir.write("veltamor-dead01/owner.pid", "999999999\n");  // beyond any pid
  ASSERT_TRUE(plat::makedir(dir.path() + "veltamor-live01"));
  // The parent process is certain to be a different process from this one and is normally alive
  // while the test runs, so it stands for another running copy.
  dir.write("veltamor-live01/owner.pid", std::to_string(::getppid()) + "\n");
  // A folder without an owner.pid gives no proof that its owner has ended, so it must be kept.
  ASSERT_TRUE(plat::makedir(dir.path() + "veltamor-nopid1"));
  std::string w = makeworkingfolder(dir.path());
  ASSERT_FALSE(w.empty());
  EXPECT_FALSE(dir.exists("veltamor-dead01"));
  EXPECT_TRUE(dir.exists("veltamor-live01"));
  EXPECT_TRUE(dir.exists("veltamor-nopid1"));
  removeworkingfolder(w);
}

// Both parts of the shape are required. The first path ends in playing.tmp/ but its parent lacks
// the "veltamor-" prefix; dest has neither. Both must survive the call.
TEST_F(ArchiveTest, RemoveWorkingFolderOnlyRemovesItsOwnShape) {
  ASSERT_TRUE(plat::makedir(dir.path() + "keep"));
  ASSERT_TRUE(plat::makedir(dir.path() + "keep/playing.tmp"));
  removeworkingfolder(dir.path() + "keep/playing.tmp/");
  EXPECT_TRUE(dir.exists("keep/playing.tmp"));
  removeworkingfolder(dest);
  EXPECT_TRUE(plat::isdir(dest));
}

// The link inside the tree has to be deleted as a link. Walking into it as a folder would delete
// the content of the outside folder.
TEST_F(ArchiveTest, RemoveTreeDoesNotFollowLinks) {
  ScratchDir outside;
  outside.write("precious", "p");
  ASSERT_TRUE(plat::makedir(dest + "inner"));
  ASSERT_EQ(::symlink(outside.path().c_str(), (dest + "inner/link").c_str()), 0);
  removetree(dest.substr(0, dest.size() - 1));
  EXPECT_FALSE(plat::isdir(dest));
  EXPECT_EQ(readtext(outside.file("precious")), "p");
}

}  // namespace

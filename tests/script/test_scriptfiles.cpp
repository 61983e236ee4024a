// Script files, the cache and its eviction, the slots and heap, the trigger
// table, names and the value stack; malformed script files.
#include <gtest/gtest.h>

#include "scripttest.h"

namespace {

// Writes small script files byte by byte, loads or starts them, and checks the interpreter's
// global state afterwards. The helper file() builds the bytes; loadbytes() stores them under a
// script id and returns the cache entry, or -1 when the file is refused. Tests that need names or
// source text use build() instead. Results are read straight from the scripts object, so the order
// of loads and starts within a test decides which cache entry, slot or heap range an expectation
// refers to.
class ScriptFiles : public ScriptTest {
 protected:
  // A script file from header fields and code words of the given width.
  std::vector<uint8_t> file(const std::vector<int>& header, const std::vector<int32_t>& code, int wordsize) {
    // Everything is little-endian, and a header value takes two bytes whatever the code width, so
    // {6, 3, 2} becomes 06 00 03 00 02 00. The first header value is the byte offset at which the
    // code starts.
    std::vector<uint8_t> b;
    for (int h : header) {
      b.push_back(static_cast<uint8_t>(h));
      b.push_back(static_cast<uint8_t>(h >> 8));
    }
    // The shift works on an unsigned copy, so a negative word gives its two's complement bytes: -5
    // at width 2 becomes FB FF.
    for (int32_t w : code)
      for (int k = 0; k < wordsize; k++) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
    return b;
  }
  int loadbytes(int id, const std::vector<uint8_t>& bytes) {
    dir.write(std::to_string(id) + ".vkx", bytes);
    return loadscriptcode(id);
  }
};

TEST_F(ScriptFiles, HeaderSizes) {
  // global 1 = 300 - 1, in 16-bit and 32-bit code.
  std::vector<int32_t> code = {5, MATH_SETVAR, 2, 5, 8, 1, 1, 0, 1, 299, 0};
  // The header length decides which fields exist. Without an argument count field argcount becomes
  // 999. The string table is a byte offset in the file but a word index in the cache: (46 - 10) /
  // 4 is 9. The 12-byte header splits that offset over two values, low half first.
  struct Case {
    std::vector<int> header;
    int wordsize, argcount, strtable;
  } cases[] = {
      {{4, 3}, 2, 999, 0},
      {{6, 3, 2}, 2, 2, 0},
      {{8, 3, 2, 1}, 4, 2, 0},
      {{10, 3, 2, 1, 10 + 4 * 9}, 4, 2, 9},
      {{12, 3, 2, 2, 12 + 4 * 9, 0}, 4, 2, 9},
  };
  // A new id for each case keeps an earlier case's cached entry from answering the load.
  int id = 10;
  for (const Case& c : cases) {
    int e = loadbytes(id, file(c.header, code, c.wordsize));
    ASSERT_GE(e, 0) << c.header[0];
    EXPECT_EQ(scripts.cache[e].argcount, c.argcount) << c.header[0];
    EXPECT_EQ(scripts.cache[e].varcount, 3);
    EXPECT_EQ(scripts.cache[e].strtable, c.strtable) << c.header[0];
    EXPECT_EQ(scripts.cache[e].size, 11);
    EXPECT_EQ(scripts.cache[e].code, code);
    id++;
  }
  // 11 bytes: no string-table field.
  std::vector<uint8_t> eleven = file({11, 0, 0, 1, 40}, {}, 4);
  // The eleventh header byte moves the code to an odd offset. file() writes whole 16-bit header
  // values, so the code has to be appended by hand here.
  eleven.push_back(0);
  for (int32_t w : code)
    for (int k = 0; k < 4; k++) eleven.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * k)));
  int e = loadbytes(20, eleven);
  ASSERT_GE(e, 0);
  EXPECT_EQ(scripts.cache[e].strtable, 0);
  // Negative variable counts count as 0; 16-bit words are sign-extended.
  e = loadbytes(21, file({6, 0xFFFF, 0}, {1, -5, 0}, 2));
  ASSERT_GE(e, 0);
  EXPECT_EQ(scripts.cache[e].varcount, 0);
  EXPECT_EQ(scripts.cache[e].code[1], -5);
  EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(ScriptFiles, VkzIsPreferredToVkx) {
  // The two files differ in their variable count, which shows below which one was read.
  dir.write("5.vkz", file({6, 1, 0}, {1, 1, 0}, 2));
  dir.write("5.vkx", file({6, 2, 0}, {1, 1, 0}, 2));
  int e = loadscriptcode(5);
  ASSERT_GE(e, 0);
  EXPECT_EQ(scripts.cache[e].varcount, 1);
}

TEST_F(ScriptFiles, RefusedFiles) {
  std::vector<int32_t> tiny = {1, 1, 0};
  std::vector<int32_t> big(65537, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"short", {4, 0, 1}, "script 30 is too short to hold a header"},
      {"header beyond file", file({40, 0}, tiny, 2), "script 31 has a damaged header"},
      {"header below 4", file({2, 0}, tiny, 2), "script 32 has a damaged header"},
      {"version 3", file({8, 0, 0, 3}, tiny, 4), "script 33 is in an unsupported format"},
      {"version 0xFFFF", file({8, 0, 0, 0xFFFF}, tiny, 4), "script 34 is in an unsupported format"},
      {"too many words", file({8, 0, 0, 1}, big, 4), "Script 35 exceeds maximum size"},
  };
  // The expected messages quote these ids, so a case inserted in the middle shifts the number for
  // all later ones.
  int id = 30;
  for (const Case& c : cases) {
    scripts.errors.clear();
    EXPECT_EQ(loadbytes(id, c.bytes), -1) << c.name;
    ASSERT_EQ(scripts.errors.size(), 1u) << c.name;
    EXPECT_EQ(scripts.errors[0], c.message) << c.name;
    id++;
  }
  scripts.errors.clear();
  // A failed start returns 0 and leaves two messages, the loader's reason first. No slot is taken,
  // so currentscript stays -1.
  EXPECT_EQ(startscript(99, 0, true, "NPC", 0), 0);
  ASSERT_EQ(scripts.errors.size(), 2u);
  EXPECT_EQ(scripts.errors[0], "script id 99 does not exist");
  EXPECT_EQ(scripts.errors[1], "Failed to load NPC script 99");
  EXPECT_EQ(scripts.currentscript, -1);
}

TEST_F(ScriptFiles, StringTableOutsideTheCodeIsDropped) {
  // Word 50 lies past a three-word code. The script still loads, with strtable 0 for no table, and
  // the problem is recorded.
  int e = loadbytes(40, file({12, 0, 0, 2, 12 + 4 * 50, 0}, {1, 1, 0}, 4));
  ASSERT_GE(e, 0);
  EXPECT_EQ(scripts.cache[e].strtable, 0);
  ASSERT_EQ(scripts.errors.size(), 1u);
  EXPECT_EQ(scripts.errors[0], "script 40 has its string table outside its code");
}

// Malformed code stops all scripts with a message and never reads outside it.
TEST_F(ScriptFiles, MalformedCodeStopsScripts) {
  // The 34 argument indexes fill words 3 to 36 and all point to the valid number at word 37, so
  // the refusal comes from the count and not from a bad index.
  std::vector<int32_t> manyargs = {6, 0, 34};
  for (int i = 0; i < 34; i++) manyargs.push_back(37);
  manyargs.insert(manyargs.end(), {1, 1, 0});
  struct Case {
    const char* name;
    std::vector<int32_t> code;
    std::string message;
  } cases[] = {
      {"empty code", {}, "script 50 has a node at 0 outside its code"},
      {"noop", {0, 0, 0}, "interpretloop encountered noop"},
      {"kind 9", {9, 0, 0}, "Illegal statement type 9"},
      {"kind -2", {-2, 0, 0}, "Illegal statement type-2"},
      {"argument outside", {2, 0, 1, 500}, "script 54 has a node at 500 outside its code"},
      {"argument list outside", {2, 0, 40}, "script 55 has a node at 0 outside its code"},
      {"negative argc", {2, 0, -1}, "script 56 has a node at 0 outside its code"},
      {"loops back", {2, 0, 1, 0},
       "script 57 nests deeper than 16384 nodes (its node tree loops back on itself)"},
      {"too many arguments", manyargs, "script 58 has a node at 0 with more than 33 arguments"},
      {"if overstepped", {2, FLOW_IF, 2, 5, 5, 1, 0, 0}, "script 59 steps past the arguments of the node at 0"},
  };
  int id = 50;
  for (const Case& c : cases) {
    clearscriptstate();
    scripts.folder = dir.path();
    dir.write(std::to_string(id) + ".vkx", file({12, 0, 0, 2, 0, 0}, c.code, 4));
    // Starting returns 1 even for malformed code; the interpreter meets the bad node while running
    // it.
    ASSERT_EQ(startscript(id, 0, true, "test", 0), 1) << c.name;
    runticks(3);
    EXPECT_EQ(scripts.currentscript, -1) << c.name;
    ASSERT_FALSE(scripts.errors.empty()) << c.name;
    EXPECT_EQ(scripts.errors[0], c.message) << c.name;
    EXPECT_EQ(stackdepth(), 0) << c.name;
    id++;
  }
}

TEST_F(ScriptFiles, TheCacheEvictsAtThe129thScript) {
  for (int id = 1; id <= 129; id++) dir.write(std::to_string(id) + ".vkx", file({6, 0, 0}, {1, id, 0}, 2));
  for (int id = 1; id <= 128; id++) ASSERT_GE(loadscriptcode(id), 0);
  EXPECT_EQ(scripts.loadedcount, 128);
  EXPECT_EQ(scripts.loadedwords, 128 * 3);
  int e = loadscriptcode(129);
  ASSERT_GE(e, 0);
  EXPECT_LE(scripts.loadedcount, 128);
  EXPECT_EQ(scripts.cache[e].id, 129);
  // All scores were equal: the first entry in cache order went first.
  EXPECT_EQ(e, 0);
  trimscriptcache(0);
  EXPECT_EQ(scripts.loadedcount, 0);
  EXPECT_EQ(scripts.loadedwords, 0);
  // A target above the loaded total still evicts the lowest score.
  ASSERT_GE(loadscriptcode(1), 0);
  ASSERT_GE(loadscriptcode(2), 0);
  ASSERT_EQ(startscript(2, 0, true, "test", 0), 1);  // raises 2's score
  // Six words are loaded, far below the target, yet one entry goes. Script 2 is still in entry 1,
  // so eviction does not move the entries that remain.
  trimscriptcache(100000);
  EXPECT_EQ(scripts.loadedcount, 1);
  EXPECT_EQ(scripts.cache[1].id, 2);
}

TEST_F(ScriptFiles, AnEvictedRunningScriptReloads) {
  build("global 1 out\nscript main { out = 1\nwait(1)\nout = 2 }\n");
  start("main");
  scripttick();
  EXPECT_EQ(scripts.globals[1], 1);
  // This evicts the code of a script that is still waiting. Its slot survives with codeslot -1,
  // and a later tick reloads the code by id and carries on after the wait.
  trimscriptcache(0);
  EXPECT_EQ(scripts.slots[0].codeslot, -1);
  EXPECT_EQ(scripts.loadedcount, 0);
  runticks();
  EXPECT_EQ(scripts.globals[1], 2);
  EXPECT_EQ(scripts.loadedcount, 1);
  EXPECT_EQ(scripts.cache[0].users, 0);
  // A reload that fails stops every script.
  start("main");
  scripttick();
  trimscriptcache(0);
  std::remove(dir.file(std::to_string(idof("main")) + ".vkx").c_str());
  scripttick();
  EXPECT_EQ(scripts.currentscript, -1);
  EXPECT_EQ(scripts.errors.back(), "script id 1 does not exist");
}

TEST_F(ScriptFiles, HeapOverflow) {
  // Local variables share one heap of 2048: 2000 + 48 just fits, 2000 + 49 is one too many.
  dir.write("1.vkx", file({6, 2000, 0}, {1, 1, 0}, 2));
  dir.write("2.vkx", file({6, 48, 0}, {1, 1, 0}, 2));
  dir.write("3.vkx", file({6, 49, 0}, {1, 1, 0}, 2));
  ASSERT_EQ(startscript(1, 0, true, "test", 0), 1);
  EXPECT_EQ(startscript(3, 1, true, "test", 0), 0);
  ASSERT_EQ(scripts.errors.size(), 2u);
  EXPECT_EQ(scripts.errors[0], "Script heap overflow");
  EXPECT_EQ(scripts.errors[1], "failed to load test script 3");
  EXPECT_EQ(scripts.currentscript, 0);
  EXPECT_EQ(startscript(2, 1, true, "test", 0), 1);  // ends exactly at index 2048
  // Slot 2 holds no script yet. Starting slot 1 already sets where the next script's variables
  // would begin.
  EXPECT_EQ(scripts.slots[2].heapbase, 2048);
}

TEST_F(ScriptFiles, OverloadedInterpreter) {
  // Slot 128 is refused before the file is looked for: script 7 does not exist either, yet no
  // message says so.
  EXPECT_EQ(startscript(7, 128, false, "indirect", 0), 0);
  ASSERT_EQ(scripts.errors.size(), 2u);
  EXPECT_EQ(scripts.errors[0], "interpreter overloaded");
  EXPECT_EQ(scripts.errors[1], "failed to load indirect script 7");
}

TEST_F(ScriptFiles, TriggersAndNames) {
  build("script 12 hello { }\nscript bye { }\ntrigger 0 hello\ntrigger 2 absent\n");
  EXPECT_EQ(resolvetrigger(TRIGGERBASE + 0, 1), 12);
  EXPECT_EQ(resolvetrigger(TRIGGERBASE + 2, 1), 0);
  ASSERT_EQ(scripts.errors.size(), 1u);
  EXPECT_EQ(scripts.errors[0], "Script absent is not imported");
  EXPECT_EQ(resolvetrigger(TRIGGERBASE + 50, 1), TRIGGERBASE + 50);  // no such record
  EXPECT_EQ(resolvetrigger(12, 1), 12);
  // 2 means there was nothing to run, either because the trigger resolves to 0 or because the id
  // is 0 itself. 1 is a real start and 0 a failure.
  EXPECT_EQ(startscript(TRIGGERBASE + 2, 0, true, "NPC", 1), 2);
  EXPECT_EQ(startscript(0, 0, true, "NPC", 1), 2);
  EXPECT_EQ(startscript(TRIGGERBASE, 0, true, "NPC", 1), 1);
  EXPECT_EQ(scripts.slots[0].id, 12);

  EXPECT_EQ(scriptnamefor(0, 1), "[none]");
  EXPECT_EQ(scriptnamefor(12, 0), "hello");
  EXPECT_EQ(scriptnamefor(idof("bye"), 0), "bye");
  EXPECT_EQ(scriptnamefor(555, 0), "[id 555]");
  EXPECT_EQ(scriptnamefor(TRIGGERBASE + 2, 1), "[absent]");
  EXPECT_EQ(scriptnamefor(TRIGGERBASE, 1), "hello");
  // Cached: a changed list is not read again until another game's working
  // folder is in use.
  std::remove(dir.file("plotscr.lst").c_str());
  EXPECT_EQ(scriptnamefor(12, 0), "hello");
  scripts.folder += "other/";
  EXPECT_EQ(scriptnamefor(12, 0), "[id 12]");
}

TEST_F(ScriptFiles, NameCacheIsARingOf25) {
  build("script 1 one { }\n");
  // Each unknown id takes one entry, so 25 lookups bring namenext back to 0 and the next new name
  // overwrites the oldest.
  for (int id = 100; id < 125; id++) scriptnamefor(id, 0);  // fills 0..24
  EXPECT_EQ(scripts.namenext, 0);
  scriptnamefor(1, 0);
  EXPECT_EQ(scripts.nameids[0], 1);
  EXPECT_EQ(scripts.names[0], "one");
}

TEST_F(ScriptFiles, ValueStack) {
  stackpush32(-5);
  stackpush16(-2);
  stackpush16(70000);  // kept as 16 bits
  stackpush32(123456789);
  // Depth counts bytes: 4 + 2 + 2 + 4. Values must be popped in reverse order and with the width
  // they were pushed with.
  EXPECT_EQ(stackdepth(), 12);
  EXPECT_EQ(stackpeek32(-1), 123456789);
  EXPECT_EQ(stackpop32(), 123456789);
  EXPECT_EQ(stackpop16(), static_cast<int16_t>(70000));
  EXPECT_EQ(stackpop16(), -2);
  EXPECT_EQ(stackpop32(), -5);
  EXPECT_EQ(stackpop32(), 0);  // underflow
  EXPECT_EQ(stackpop16(), 0);
  EXPECT_EQ(stackdepth(), 0);
  EXPECT_EQ(stackpeek32(-1), 0);
  EXPECT_NE(logtext().find("underflow"), std::string::npos);
  // Growth keeps the contents.
  for (int i = 0; i < 20000; i++) stackpush32(i);
  EXPECT_EQ(scripts.stack.capacity, 3 * STACKCHUNK);
  EXPECT_EQ(stackpeek32(-20000), 0);
  EXPECT_EQ(stackpeek32(-1), 19999);
  stackdestroy();
  // A second destroy must do no harm.
  stackdestroy();
  EXPECT_EQ(stackdepth(), 0);
}

TEST_F(ScriptFiles, SetScriptArgRespectsTheArgumentCount) {
  dir.write("1.vkx", file({6, 4, 2}, {1, 1, 0}, 2));
  dir.write("2.vkx", file({4, 4}, {1, 1, 0}, 2));
  ASSERT_EQ(startscript(1, 0, true, "test", 0), 1);
  // Script 1 declares two arguments, so values 2 and 3 are dropped and its other variables stay 0.
  for (int i = 0; i < 4; i++) setscriptarg(i, 10 + i);
  EXPECT_EQ(scripts.heap[0], 10);
  EXPECT_EQ(scripts.heap[1], 11);
  EXPECT_EQ(scripts.heap[2], 0);
  ASSERT_EQ(startscript(2, 1, true, "test", 0), 1);
  for (int i = 0; i < 4; i++) setscriptarg(i, 20 + i);
  EXPECT_EQ(scripts.heap[4 + 3], 23);  // 999: every argument goes through
}

}  // namespace

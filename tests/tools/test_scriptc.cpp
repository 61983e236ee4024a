// The script compiler: the node layout it emits, word by word, the files of
// the archive, its error messages, and the veltamor-scriptc program.
#include <gtest/gtest.h>

#include "engine/archive.h"
#include "script/script.h"
#include "scriptcompiler.h"
#include "testutil.h"

namespace {

// Compiles body as script s, with global 1 declared as out and extra placed before the script. A
// failed compile records a test failure and returns an empty list, so the caller's comparison
// fails too.
std::vector<int32_t> wordsof(const std::string& body, const std::string& extra = "", bool version0 = false) {
  CompiledScripts c;
  ScriptCompileOptions o;
  o.version0 = version0;
  bool ok = compilescripts({{"t.vs", "global 1 out\n" + extra + "\nscript s {\n" + body + "\n}\n"}}, o, c);
  EXPECT_TRUE(ok) << (c.errors.empty() ? "" : c.errors[0]);
  return ok ? scriptcodewords(c, c.ids.at("s")) : std::vector<int32_t>{};
}

// A node is kind, id, argument count, then the word offset of each argument, counted from the
// start of the code. In the expected words the do node fills words 0..3 and points to 4; setvar
// there points to 9, the number naming the variable, and to 12, the operator, which points to 17
// and 20, the numbers 5 and 6. Kind 1 is a number: its second word is the value, its third 0.
// Spellings such as add(5, 6) must give the same nodes as the signs.
TEST(ScriptCompiler, MathNodeLayout) {
  struct Case {
    const char* expr;
    int id;
  } cases[] = {{"5 + 6", MATH_ADD},          {"5 - 6", MATH_SUBTRACT},  {"5 * 6", MATH_MULTIPLY},
               {"5 / 6", MATH_DIVIDE},       {"5 mod 6", MATH_MOD},     {"5 ^ 6", MATH_EXPONENT},
               {"5 xor 6", MATH_XOR},        {"5 or 6", MATH_OR},       {"5 and 6", MATH_AND},
               {"5 == 6", MATH_EQUAL},       {"5 <> 6", MATH_NOTEQUAL}, {"5 != 6", MATH_NOTEQUAL},
               {"5 < 6", MATH_LESS},         {"5 > 6", MATH_GREATER},   {"5 <= 6", MATH_LESSEQUAL},
               {"5 >= 6", MATH_GREATEREQUAL}, {"5 && 6", MATH_LOGAND},  {"5 || 6", MATH_LOGOR},
               {"5 ^^ 6", MATH_LOGXOR},      {"random(5, 6)", MATH_RANDOM}, {"exponent(5, 6)", MATH_EXPONENT},
               {"divide(5, 6)", MATH_DIVIDE}, {"multiply(5, 6)", MATH_MULTIPLY}, {"subtract(5, 6)", MATH_SUBTRACT},
               {"add(5, 6)", MATH_ADD},      {"equal(5, 6)", MATH_EQUAL}};
  for (const Case& c : cases) {
    // do { setvar(1, OP(5, 6)) }
    std::vector<int32_t> want = {2, 0, 1, 4, 5, MATH_SETVAR, 2, 9, 12, 1, 1, 0,
                                 5, c.id, 2, 17, 20, 1, 5, 0, 1, 6, 0};
    EXPECT_EQ(wordsof(std::string("out = ") + c.expr), want) << c.expr;
  }
  std::vector<int32_t> notw = {2, 0, 1, 4, 5, MATH_SETVAR, 2, 9, 12, 1, 1, 0, 5, MATH_NOT, 1, 16, 1, 0, 0};
  EXPECT_EQ(wordsof("out = not 0"), notw);
  std::vector<int32_t> inc = {2, 0, 1, 4, 5, MATH_INC, 2, 9, 12, 1, 1, 0, 1, 3, 0};
  EXPECT_EQ(wordsof("out += 3"), inc);
  EXPECT_EQ(wordsof("inc(out, 3)"), inc);
  // As a target, the first local is the number -1, where global 1 is 1. Read as a value it is a
  // node of kind 4 with id 0, as in the return local case below.
  std::vector<int32_t> dec = {2, 0, 1, 4, 5, MATH_DEC, 2, 9, 12, 1, -1, 0, 1, 3, 0};
  EXPECT_EQ(wordsof("var a\na -= 3"), dec);
  EXPECT_EQ(wordsof("var a\ndec(@-1, 3)"), dec);
  // Unary minus on a number is folded; otherwise it is 0 - x.
  std::vector<int32_t> neg = {2, 0, 1, 4, 5, MATH_SETVAR, 2, 9, 12, 1, 1, 0, 5, MATH_SUBTRACT, 2, 17, 20,
                              1, 0, 0, 3, 1, 0};
  EXPECT_EQ(wordsof("out = -out"), neg);
  std::vector<int32_t> lit = {2, 0, 1, 4, 5, MATH_SETVAR, 2, 9, 12, 1, 1, 0, 1, -7, 0};
  EXPECT_EQ(wordsof("out = -7"), lit);
}

// Flow nodes have kind 2 and an id that tells the statement. In the first case the if at word 4
// points to its condition at 10, the then node at 13 and the else node at 28, which hold the
// assignment at 17 and the exit at 32. An else that is not written still gets an empty node (2, 6,
// 0), and a switch likewise an empty default block.
TEST(ScriptCompiler, FlowNodeLayout) {
  struct Case {
    const char* name;
    const char* body;
    // The code of the whole script. A for has five arguments: variable, start, end, step and body.
    // An omitted step, or count of continue, is written as 1.
    std::vector<int32_t> words;
  } cases[] = {
      {"if else", "if (1) { out = 2 } else { exit }",
       {2, 0, 1, 4, 2, 4, 3, 10, 13, 28, 1, 1, 0, 2, 5, 1, 17, 5, 16, 2, 22, 25, 1, 1, 0, 1, 2, 0, 2, 6, 1, 32, 2,
        13, 0}},
      {"if alone", "if (out) { }", {2, 0, 1, 4, 2, 4, 3, 10, 13, 16, 3, 1, 0, 2, 5, 0, 2, 6, 0}},
      {"while break", "while (0) { break 2 }",
       {2, 0, 1, 4, 2, 10, 2, 9, 12, 1, 0, 0, 2, 0, 1, 16, 2, 11, 1, 20, 1, 2, 0}},
      {"for continue", "var i\nfor (i, 1, 5, 2) { continue }",
       {2, 0, 1, 4, 2, 7, 5, 12, 15, 18, 21, 24, 1, -1, 0, 1, 1, 0, 1, 5, 0, 1, 2, 0, 2, 0, 1, 28, 2, 12, 1, 32, 1,
        1, 0}},
      {"for default step", "for (out, 0, 3) { }",
       {2, 0, 1, 4, 2, 7, 5, 12, 15, 18, 21, 24, 1, 1, 0, 1, 0, 0, 1, 3, 0, 1, 1, 0, 2, 0, 0}},
      {"switch", "switch (out) { case 1 { } default { return 3 } }",
       {2, 0, 1, 4, 2, 15, 4, 11, 14, 17, 20, 3, 1, 0, 1, 1, 0, 2, 0, 0, 2, 0, 1, 24, 2, 3, 1, 28, 1, 3, 0}},
      {"switch without default", "switch (out) { case 1 { } }",
       {2, 0, 1, 4, 2, 15, 4, 11, 14, 17, 20, 3, 1, 0, 1, 1, 0, 2, 0, 0, 2, 0, 0}},
      {"do", "do { }", {2, 0, 1, 4, 2, 0, 0}},
      {"exitreturn", "exitreturn(4)", {2, 0, 1, 4, 2, 14, 1, 8, 1, 4, 0}},
      {"return local", "var a\nreturn a", {2, 0, 1, 4, 2, 3, 1, 8, 4, 0, 0}},
      {"command", "wait(3)", {2, 0, 1, 4, 6, 1, 1, 8, 1, 3, 0}},
      {"command no args", "waitforall()", {2, 0, 1, 4, 6, 2, 0}},
      {"script call", "callee(1, 2)", {2, 0, 1, 4, 7, 9, 2, 9, 12, 1, 1, 0, 1, 2, 0}},
  };
  // callee is declared in front of every case, though only the script call uses it. Its fixed id 9
  // is the id word of that node, whose kind is 7 where a command has 6.
  for (const Case& c : cases) EXPECT_EQ(wordsof(c.body, "script 9 callee(a, b) { }"), c.words) << c.name;
}

TEST(ScriptCompiler, HeaderStringsAndVersion0) {
  CompiledScripts c;
  ASSERT_TRUE(compilescripts({{"t.vs", "script 3 s(a, b) {\nvar x\n$2 = \"Hello\"\n$2 += \"!\" }\n"}}, {}, c));
  const LumpEntry& m = c.members[0];
  ASSERT_EQ(m.name, "3.vkx");
  const std::vector<uint8_t>& b = m.data;
  EXPECT_EQ(b[0] | (b[1] << 8), 12);  // header size
  // The arguments count as variables too: a and b plus x make 3.
  EXPECT_EQ(b[2] | (b[3] << 8), 3);   // variables
  EXPECT_EQ(b[4] | (b[5] << 8), 2);   // arguments
  EXPECT_EQ(b[6] | (b[7] << 8), 2);   // version
  std::vector<int32_t> w = scriptcodewords(c, 3);
  int32_t table = (b[8] | (b[9] << 8) | (b[10] << 16) | (b[11] << 24));
  // table is a byte offset from the start of the file. Here it is 120, and (120 - 12) / 4 = 27 is
  // the word right behind the code.
  int32_t k = (table - 12) / 4;
  // do { stringliteral(2, 0), stringaddliteral(2, 3) } and then the table.
  ASSERT_EQ(w.size(), 27u + 5u);
  EXPECT_EQ(k, 27);
  std::vector<int32_t> code(w.begin(), w.begin() + 27);
  // Each string command takes the string number and the word offset of its literal in the table.
  // Hello occupies words 0..2, so the second literal is at 3.
  std::vector<int32_t> wantcode = {2, 0, 2, 5, 16, 6, 251, 2, 10, 13, 1, 2, 0, 1, 0, 0,
                                   6, 252, 2, 21, 24, 1, 2, 0, 1, 3, 0};
  EXPECT_EQ(code, wantcode);
  std::vector<int32_t> strings(w.begin() + k, w.end());
  // A literal is its length in bytes, then the characters four to a word, low byte first; Hello
  // needs two words and leaves the rest of the second 0.
  std::vector<int32_t> wantstrings = {5, 'H' | ('e' << 8) | ('l' << 16) | ('l' << 24), 'o', 1, '!'};
  EXPECT_EQ(strings, wantstrings);

  CompiledScripts old;
  ScriptCompileOptions o;
  o.version0 = true;
  ASSERT_TRUE(compilescripts({{"t.vs", "global 1 out\nscript 3 s { out = -2 }\n"}}, o, old));
  const std::vector<uint8_t>& ob = old.members[0].data;
  // With version0 the header is 8 bytes and a code word takes 2, so 15 words make 8 + 30 = 38
  // bytes. The -2 must come back from 16 bits with its sign.
  EXPECT_EQ(ob[0] | (ob[1] << 8), 8);
  EXPECT_EQ(ob[6] | (ob[7] << 8), 0);
  EXPECT_EQ(ob.size(), 8u + 2u * 15u);
  std::vector<int32_t> want = {2, 0, 1, 4, 5, MATH_SETVAR, 2, 9, 12, 1, 1, 0, 1, -2, 0};
  EXPECT_EQ(scriptcodewords(old, 3), want);
}

// Both lists are made of 40-byte records: a 16-bit id, a 16-bit name length and the name from byte
// 4. lookup1.bin is indexed by trigger number, so the highest trigger, 3, makes 4 records, and
// trigger 1 starts at word 20 with its name at byte 44.
TEST(ScriptCompiler, TriggerTableAndNameList) {
  CompiledScripts c;
  ASSERT_TRUE(compilescripts({{"a.vs", "script 7 first { }\ntrigger 1 first\n"},
                              {"b.vs", "script second { first() }\ntrigger 3 gone\n"}},
                             {}, c));
  EXPECT_EQ(c.ids.at("first"), 7);
  EXPECT_EQ(c.ids.at("second"), 1);
  const std::vector<uint8_t>* lookup = nullptr;
  const std::vector<uint8_t>* list = nullptr;
  for (const LumpEntry& m : c.members) {
    if (m.name == "lookup1.bin") lookup = &m.data;
    if (m.name == "plotscr.lst") list = &m.data;
  }
  ASSERT_TRUE(lookup && list);
  ASSERT_EQ(lookup->size(), 4u * 40u);
  auto word = [](const std::vector<uint8_t>& b, size_t i) { return static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8)); };
  EXPECT_EQ(word(*lookup, 0), 0);
  EXPECT_EQ(word(*lookup, 20), 7);
  EXPECT_EQ(word(*lookup, 21), 5);
  EXPECT_EQ(std::string(lookup->begin() + 44, lookup->begin() + 49), "first");
  EXPECT_EQ(word(*lookup, 60), 0);  // trigger 3 names a script that is not here
  EXPECT_EQ(std::string(lookup->begin() + 124, lookup->begin() + 128), "gone");
  ASSERT_EQ(list->size(), 2u * 40u);
  // The list is not sorted by id: first (7) stands before second (1).
  EXPECT_EQ(word(*list, 0), 7);
  EXPECT_EQ(word(*list, 20), 1);
  EXPECT_EQ(std::string(list->begin() + 44, list->begin() + 50), "second");
}

// Line and column count from 1: in the first case the 11 characters before out put it at column
// 12. Only the first error is compared, but in full, so a change of wording breaks these cases.
TEST(ScriptCompiler, Errors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"script a { out = 1 }", "t.vs:1:12: unknown variable 'out'"},
      {"script a { foo(1) }", "t.vs:1:12: unknown script or command 'foo'"},
      {"script a {\n  x =\n}", "t.vs:2:3: unknown variable 'x'"},
      {"global 1 x\nscript a {\n  x =\n}", "t.vs:3:6: expected an expression but the line ended"},
      {"script a { if (1) { }", "t.vs:1:22: the block is not closed with '}'"},
      {"script a {\nvar x\nvar x }", "t.vs:3:5: variable 'x' is declared twice"},
      {"script 5 a { }\nscript 5 b { }", "t.vs:2:1: script id 5 is used twice"},
      {"script wait { }", "t.vs:1:8: 'wait' is the name of a command"},
      {"script a { }\nscript a { }", "t.vs:2:8: script 'a' is defined twice"},
      {"script a { random(1) }", "t.vs:1:12: 'random' takes 2 arguments"},
      {"script a { $40 = \"x\" }", "t.vs:1:13: string numbers are 0..31"},
      {"global 2000 g", "t.vs:1:8: global numbers are 0..1024"},
      {"script a { wait(\"x) }", "t.vs:1:17: unterminated string"},
      {"script a { wait(1) ! }", "t.vs:1:20: unexpected character '!'"},
      {"script a { case 1 { } }", "t.vs:1:12: 'case' without its statement"},
      {"script a(b, b) { }", "t.vs:1:13: argument 'b' given twice"},
      {"script a { wait(99999999999) }", "t.vs:1:17: number too large for 32 bits"},
      {"script a { wait(1) wait(2) }", "t.vs:1:20: expected the end of the statement but found 'wait'"},
      {"script b(x) { }\nscript a { b(1, 2) }", "t.vs:2:12: script 'b' takes 1 arguments"},
      {"script a { switch (1) { default { } case 2 { } } }", "t.vs:1:37: 'case' after 'default'"},
      {"while", "t.vs:1:1: expected 'script', 'global', 'const' or 'trigger' but found 'while'"},
      {"script a { wait }", "t.vs:1:12: 'wait' is called with '(' and ')'"},
      {"script a { break -1 }", "t.vs:1:18: the count of blocks to leave cannot be negative"},
      {"trigger 1 a\ntrigger 1 b", "t.vs:2:9: trigger 1 is given twice"},
  };
  for (const Case& c : cases) {
    CompiledScripts out;
    EXPECT_FALSE(compilescripts({{"t.vs", c.source}}, {}, out)) << c.source;
    ASSERT_FALSE(out.errors.empty()) << c.source;
    EXPECT_EQ(out.errors[0], c.message) << c.source;
  }
  // Limits: arguments of a command, nesting, strings in the 16-bit format.
  std::string many = "script a { wait(1";
  // One argument plus 33 more makes 34, one over the limit.
  for (int i = 0; i < 33; i++) many += ", 1";
  many += ") }";
  // The calls below share out; checking errors[0] works only if compilescripts leaves no message
  // of the call before in front.
  CompiledScripts out;
  EXPECT_FALSE(compilescripts({{"t.vs", many}}, {}, out));
  EXPECT_EQ(out.errors[0], "t.vs:1:12: a command takes at most 33 arguments");
  std::string deep = "global 1 x\nscript a { x = " + std::string(300, '(') + "1" + std::string(300, ')') + " }";
  EXPECT_FALSE(compilescripts({{"t.vs", deep}}, {}, out));
  EXPECT_NE(out.errors[0].find("the script nests too deep"), std::string::npos);
  ScriptCompileOptions o;
  o.version0 = true;
  EXPECT_FALSE(compilescripts({{"t.vs", "script a { $1 = \"x\" }"}}, o, out));
  EXPECT_EQ(out.errors[0], "t.vs:1:17: strings need the 32-bit code format (not with --version0)");
  // 40000 is above 32767, the largest signed 16-bit value. The message carries the position of the
  // script, not of the number.
  EXPECT_FALSE(compilescripts({{"t.vs", "script a { wait(40000) }"}}, o, out));
  EXPECT_EQ(out.errors[0], "t.vs:1:1: a value of the script does not fit the 16-bit code format");
  // Errors in several files are all reported.
  EXPECT_FALSE(compilescripts({{"a.vs", "script a { x }"}, {"b.vs", "oops"}}, {}, out));
  ASSERT_EQ(out.errors.size(), 1u);  // b.vs fails at declarations; a.vs is not compiled then
  EXPECT_EQ(out.errors[0].substr(0, 5), "b.vs:");
}

TEST(ScriptCompilerTool, CompilesIntoAnArchive) {
  ScratchDir dir;
  dir.write("one.vs", std::string("global 1 out\nscript 4 main { out = 1 }\ntrigger 0 main\n"));
  dir.write("bad.vs", std::string("script x {\n  nothing(1)\n}\n"));
  std::string output;
  EXPECT_EQ(runbuilt("veltamor-scriptc", {dir.file("one.vs"), "-o", dir.file("game.vkp")}, &output), 0) << output;
  std::vector<LumpInfo> lumps;
  std::string error;
  ASSERT_TRUE(listarchive(dir.file("game.vkp"), lumps, error)) << error;
  ASSERT_EQ(lumps.size(), 3u);
  EXPECT_EQ(lumps[0].name, "4.vkx");
  EXPECT_EQ(lumps[1].name, "lookup1.bin");
  EXPECT_EQ(lumps[2].name, "plotscr.lst");
  // A failed compile must exit with 1 and leave no output file, so that nothing later takes a
  // broken archive for a finished one.
  EXPECT_EQ(runbuilt("veltamor-scriptc", {dir.file("bad.vs"), "-o", dir.file("bad.vkp")}, &output), 1);
  EXPECT_NE(output.find(dir.file("bad.vs") + ":2:3: unknown script or command 'nothing'"), std::string::npos)
      << output;
  EXPECT_FALSE(dir.exists("bad.vkp"));
}

// Every program answers --version with its name and the version, and
// nothing else is asked of it then.
TEST(ScriptCompilerTool, EveryProgramAnswersVersion) {
  for (const char* program : {"veltamor", "veltamor-build", "veltamor-lump", "veltamor-scriptc"}) {
    std::string output;
    EXPECT_EQ(runbuilt(program, {"--version"}, &output), 0) << program << ": " << output;
    // runbuilt joins standard output and error, so this exact comparison also fails on a warning
    // printed beside the version.
    EXPECT_EQ(output, std::string(program) + " " + VELTAMOR_VERSION + "\n");
  }
}

}  // namespace

// Hand-written lexer and recursive-descent parser of the plot-script
// language; the parse builds the node tree of the compiled format directly.
#include "scriptcompiler.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

#include "script/commandnames.h"
#include "script/script.h"

namespace {

// Compiles plot-script sources into the members of a script archive. Each source is lexed and its
// declarations are gathered into one shared Program, with script bodies only skipped; then ids are
// assigned, and a fresh Parser returns to each body through its saved token index. That order lets
// a body use scripts and globals declared later or in another source. The parser builds a Node
// tree, emit flattens it into words, and compilescripts adds headers, the string table and the
// name lists. Lexer and parser stop at their first error by throwing CompileError, which
// compilescripts turns into a message before going on with the next source or script.
constexpr int MAXNESTING = 200;  // parser depth: deeper sources are refused

// ---- Lexer --------------------------------------------------------------------

enum TokKind { T_END, T_NEWLINE, T_IDENT, T_NUMBER, T_STRING, T_PUNCT };

// A lexed token with its 1-based position. The number is 64 bits wide so that 2147483648 can be
// held until a minus sign in front of it has been taken into account.
struct Token {
  TokKind kind = T_END;
  std::string text;
  int64_t number = 0;
  int line = 1, col = 1;
};

// Thrown by the lexer and parser without a path; compilescripts knows the source and adds it
// through where.
struct CompileError {
  int line, col;
  std::string message;
};

// Splits a source into tokens ending in one T_END, which Parser::peek relies on. Line ends are
// tokens because they end statements, except inside parentheses.
std::vector<Token> lex(const std::string& src) {
  std::vector<Token> out;
  size_t i = 0;
  int line = 1, col = 1, depth = 0;
  // Moves i and keeps line and col in step, so the main loop must move only through it. The caller
  // makes sure n characters remain.
  auto advance = [&](size_t n) {
    for (size_t k = 0; k < n; k++) {
      if (src[i] == '\n') {
        line++;
        col = 1;
      } else {
        col++;
      }
      i++;
    }
  };
  // The first match wins, so two-character operators must stand before their one-character
  // beginnings; otherwise "<=" would be read as "<" and "=".
  static const char* const puncts[] = {"+=", "-=", "==", "!=", "<>", "<=", ">=", "&&", "||", "^^", "(", ")", "{",
                                       "}",  ",",  ";",  "=",  "+",  "-",  "*",  "/",  "^",  "<",  ">",  "@", "$"};
  while (i < src.size()) {
    char c = src[i];
    Token t;
    t.line = line;
    t.col = col;
    // Stops before the line end, so a statement followed by a comment is still ended by its
    // newline token.
    if (c == '#') {
      while (i < src.size() && src[i] != '\n') advance(1);
      continue;
    }
    if (c == '\n') {
      // Inside parentheses the newline is dropped, which lets an argument list run over several
      // lines. Braces do not count here.
      if (depth == 0) {
        t.kind = T_NEWLINE;
        out.push_back(t);
      }
      advance(1);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      advance(1);
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < src.size() && (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_')) j++;
      t.kind = T_IDENT;
      t.text = src.substr(i, j - i);
      // Names and keywords are matched in lower case throughout, so their case in the source does
      // not matter; string text keeps its case.
      std::transform(t.text.begin(), t.text.end(), t.text.begin(), ::tolower);
      advance(j - i);
      out.push_back(t);
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      int base = 10;
      if (c == '0' && i + 1 < src.size() && (src[i + 1] == 'x' || src[i + 1] == 'X')) {
        base = 16;
        j += 2;
      }
      size_t start = j;
      while (j < src.size() && std::isxdigit(static_cast<unsigned char>(src[j]))) {
        // isxdigit also accepts a..f, so a decimal number stops here at the first letter. The test
        // below then refuses "12ab", as well as "0x" without digits.
        if (base == 10 && !std::isdigit(static_cast<unsigned char>(src[j]))) break;
        j++;
      }
      if (j == start || (j < src.size() && (std::isalpha(static_cast<unsigned char>(src[j])) || src[j] == '_')))
        throw CompileError{line, col, "malformed number"};
      std::string digits = src.substr(start, j - start);
      // Ten digits of either base fit in 64 bits, so strtoll cannot overflow. Leading zeros count
      // towards the ten.
      if (digits.size() > 10) throw CompileError{line, col, "number too large for 32 bits"};
      t.number = std::strtoll(digits.c_str(), nullptr, base);
      // Decimal 2147483648 passes because "-2147483648" is valid; number and constnumber refuse it
      // when it has no minus sign.
      if (t.number > 0xFFFFFFFFLL || (base == 10 && t.number > 2147483648LL))
        throw CompileError{line, col, "number too large for 32 bits"};
      // Hex numbers are taken as 32-bit patterns, so 0xFFFFFFFF becomes -1.
      if (base == 16) t.number = static_cast<int32_t>(static_cast<uint32_t>(t.number));
      t.kind = T_NUMBER;
      advance(j - i);
      out.push_back(t);
      continue;
    }
    if (c == '"') {
      advance(1);
      std::string s;
      for (;;) {
        // A string cannot run over a line end; the error points at its opening quote.
        if (i >= src.size() || src[i] == '\n') throw CompileError{t.line, t.col, "unterminated string"};
        if (src[i] == '"') break;
        if (src[i] == '\\' && i + 1 < src.size() && (src[i + 1] == '"' || src[i + 1] == '\\')) advance(1);
        s += src[i];
        advance(1);
      }
      advance(1);
      t.kind = T_STRING;
      t.text = s;
      out.push_back(t);
      continue;
    }
    bool found = false;
    for (const char* p : puncts) {
      size_t n = std::char_traits<char>::length(p);
      if (src.compare(i, n, p) == 0) {
        t.kind = T_PUNCT;
        t.text = p;
        if (t.text == "(") depth++;
        // An extra ")" leaves the depth at 0, so later line ends still count; the token itself
        // goes on to the parser.
        if (t.text == ")" && depth > 0) depth--;
        advance(n);
        out.push_back(t);
        found = true;
        break;
      }
    }
    if (!found) throw CompileError{line, col, std::string("unexpected character '") + c + "'"};
  }
  Token end;
  end.line = line;
  end.col = col;
  out.push_back(end);
  return out;
}

// ---- Node tree ----------------------------------------------------------------

struct Node {
  // One of the NODE_ kinds. It decides what value holds: a number, a local's index, a global's
  // number, a script id, a command number, or a flow or math operation.
  int kind = 0;
  int32_t value = 0;
  std::vector<std::unique_ptr<Node>> args;
  int line = 0, col = 0;
};
using NodeP = std::unique_ptr<Node>;

NodeP mknode(int kind, int32_t value, const Token& at) {
  NodeP n = std::make_unique<Node>();
  n->kind = kind;
  n->value = value;
  n->line = at.line;
  n->col = at.col;
  return n;
}

// A script as found by the first pass, with its body still unparsed. An id of 0 means the source
// gave none, and compilescripts fills it in before any body is compiled.
struct ScriptDef {
  std::string name;
  int id = 0;
  std::vector<std::string> args;
  size_t file = 0;
  size_t bodytoken = 0;  // index of the body's "{"
  int line = 0, col = 0;
};

// The declarations of all sources together: the first pass fills it and the second looks names up
// in it. byname holds positions in scripts, which stay valid while that vector grows.
struct Program {
  std::vector<ScriptDef> scripts;
  std::map<std::string, size_t> byname;
  std::map<std::string, int> globals;
  std::map<std::string, int32_t> consts;
  std::map<int, std::string> triggers;  // trigger number -> script name
};

struct MathName {
  const char* name;
  int id;
};
// Math functions that are called by name (the others are operators).
constexpr MathName MATHCALLS[] = {{"random", MATH_RANDOM},     {"exponent", MATH_EXPONENT}, {"divide", MATH_DIVIDE},
                                  {"multiply", MATH_MULTIPLY}, {"subtract", MATH_SUBTRACT}, {"add", MATH_ADD},
                                  {"equal", MATH_EQUAL},       {"setvar", MATH_SETVAR},     {"inc", MATH_INC},
                                  {"dec", MATH_DEC}};

// The words that name() refuses. The names in MATHCALLS are not among them, so a script or
// variable may use one.
const std::set<std::string>& keywords() {
  static const std::set<std::string> k = {"script", "var",    "global", "const",      "trigger", "if",  "else",
                                          "while",  "for",    "do",     "switch",     "case",    "default",
                                          "break",  "continue", "return", "exit",     "exitreturn", "mod", "and",
                                          "or",     "xor",    "not",    "true",       "false"};
  return k;
}

// ---- Parser -------------------------------------------------------------------

struct Parser {
  // Held by reference, so the token list must outlive the parser. It must not be empty either,
  // because peek falls back on its last token.
  const std::vector<Token>& toks;
  size_t pos = 0;
  Program& prog;
  bool version0 = false;
  // Per script being compiled.
  std::vector<std::string> locals;
  // Starts empty for each script; string literals evaluate to positions in it.
  std::vector<int32_t> strings;  // the string table words
  // Raised by enter and lowered by hand on normal return. An error leaves it raised, which does no
  // harm because the parser is then dropped.
  int nesting = 0;

  Parser(const std::vector<Token>& t, Program& p) : toks(t), prog(p) {}

  // Looking past the end gives the final T_END again, so lookahead needs no bounds check.
  const Token& peek(size_t k = 0) const { return toks[std::min(pos + k, toks.size() - 1)]; }
  [[noreturn]] void error(const Token& at, const std::string& message) const {
    throw CompileError{at.line, at.col, message};
  }
  bool ispunct(const std::string& p, size_t k = 0) const { return peek(k).kind == T_PUNCT && peek(k).text == p; }
  bool isword(const std::string& w, size_t k = 0) const { return peek(k).kind == T_IDENT && peek(k).text == w; }
  void expect(const std::string& p) {
    if (!ispunct(p)) error(peek(), "expected '" + p + "'" + found());
    pos++;
  }
  // The tail of an "expected ..." message. It describes the current token, so it must be called
  // before pos moves past it.
  std::string found() const {
    const Token& t = peek();
    switch (t.kind) {
      case T_END: return " but the file ended";
      case T_NEWLINE: return " but the line ended";
      case T_NUMBER: return " but found a number";
      case T_STRING: return " but found a string";
      default: return " but found '" + t.text + "'";
    }
  }
  void skipnewlines() {
    while (peek().kind == T_NEWLINE || ispunct(";")) pos++;
  }
  std::string name() {
    if (peek().kind != T_IDENT) error(peek(), "expected a name" + found());
    if (keywords().count(peek().text)) error(peek(), "'" + peek().text + "' is a keyword and cannot be a name");
    return toks[pos++].text;
  }
  // Reads an optional minus and then a number or a const. In declarations the const must already
  // have been read, from this source or an earlier one; script bodies see all of them.
  int32_t constnumber() {
    bool neg = false;
    if (ispunct("-")) {
      neg = true;
      pos++;
    }
    int64_t v = 0;
    if (peek().kind == T_NUMBER) {
      v = peek().number;
    } else if (peek().kind == T_IDENT && prog.consts.count(peek().text)) {
      v = prog.consts[peek().text];
    } else {
      error(peek(), "expected a number" + found());
    }
    pos++;
    // Negated in 64 bits before the range check, so -2147483648 is accepted and 2147483648 is not.
    v = neg ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN) error(peek(), "number too large for 32 bits");
    return static_cast<int32_t>(v);
  }
  void endofline() {
    if (peek().kind == T_NEWLINE || ispunct(";")) {
      pos++;
      return;
    }
    // A closing brace or the end of the file also ends a statement but is not consumed, so "{
    // return 1 }" fits on one line and block still finds its brace.
    if (peek().kind == T_END || ispunct("}")) return;
    error(peek(), "expected the end of the statement" + found());
  }

  // -- Declarations (first pass) --

  void declarations(size_t file) {
    skipnewlines();
    while (peek().kind != T_END) {
      const Token& t = peek();
      if (isword("script")) {
        pos++;
        ScriptDef d;
        d.file = file;
        d.line = t.line;
        d.col = t.col;
        if (peek().kind == T_NUMBER) {
          int32_t id = constnumber();
          // Ids start at 1, which leaves 0 free to mean that no id was given.
          if (id < 1 || id >= TRIGGERBASE) error(t, "script ids are 1.." + std::to_string(TRIGGERBASE - 1));
          d.id = id;
        }
        const Token& nt = peek();
        d.name = name();
        // 36 characters is the room putnamerecord has for a name.
        if (d.name.size() > 36) error(nt, "script name '" + d.name + "' is longer than 36 characters");
        // call looks for scripts before commands, so a script of the same name would hide the
        // command.
        if (commandnumber(d.name) >= 0) error(nt, "'" + d.name + "' is the name of a command");
        if (prog.byname.count(d.name)) error(nt, "script '" + d.name + "' is defined twice");
        if (ispunct("(")) {
          pos++;
          while (!ispunct(")")) {
            std::string a = name();
            // name() has already moved on, so the argument's own token is the one before pos.
            if (std::find(d.args.begin(), d.args.end(), a) != d.args.end()) error(toks[pos - 1], "argument '" + a + "' given twice");
            d.args.push_back(a);
            if (!ispunct(")")) expect(",");
          }
          pos++;
        }
        skipnewlines();
        if (!ispunct("{")) error(peek(), "expected '{' to begin the script" + found());
        // The second pass starts block() at this brace.
        d.bodytoken = pos;
        skipblock();
        // Taken before push_back, so the size is the position the new script will have.
        prog.byname[d.name] = prog.scripts.size();
        prog.scripts.push_back(d);
      } else if (isword("global")) {
        pos++;
        const Token& at = peek();
        int32_t n = constnumber();
        if (n < 0 || n >= GLOBALCOUNT) error(at, "global numbers are 0.." + std::to_string(GLOBALCOUNT - 1));
        const Token& nt = peek();
        std::string g = name();
        // Globals and consts share one set of names. Locals are not compared with them and hide
        // them inside their script.
        if (prog.globals.count(g) || prog.consts.count(g)) error(nt, "'" + g + "' is declared twice");
        prog.globals[g] = n;
        endofline();
      } else if (isword("const")) {
        pos++;
        const Token& nt = peek();
        std::string c = name();
        if (prog.globals.count(c) || prog.consts.count(c)) error(nt, "'" + c + "' is declared twice");
        expect("=");
        prog.consts[c] = constnumber();
        endofline();
      } else if (isword("trigger")) {
        pos++;
        const Token& at = peek();
        int32_t n = constnumber();
        if (n < 0 || n >= TRIGGERBASE) error(at, "trigger numbers are 0.." + std::to_string(TRIGGERBASE - 1));
        if (prog.triggers.count(n)) error(at, "trigger " + std::to_string(n) + " is given twice");
        const Token& nt = peek();
        std::string s = name();
        if (s.size() > 36) error(nt, "script name '" + s + "' is longer than 36 characters");
        // The script need not exist: a name that is never defined is written to the lookup list
        // with id 0.
        prog.triggers[n] = s;
        endofline();
      } else {
        error(t, "expected 'script', 'global', 'const' or 'trigger'" + found());
      }
      skipnewlines();
    }
  }

  // Steps over a body by counting braces, starting on the opening one. A string is a single token,
  // so braces in its text do not count.
  void skipblock() {
    int depth = 0;
    do {
      if (peek().kind == T_END) error(peek(), "the block is not closed with '}'");
      if (ispunct("{")) depth++;
      if (ispunct("}")) depth--;
      pos++;
    } while (depth > 0);
  }

  // -- Statements --

  void enter(const Token& at) {
    // Limits the parser's recursion. An expression enters seven binary levels and one unary, so
    // each pair of parentheses costs 8 of the 200.
    if (++nesting > MAXNESTING) error(at, "the script nests too deep");
  }

  // Parses "{ ... }" into a flow node of the given id and consumes the closing brace, but not the
  // line end; that is left to the statement around it.
  NodeP block(int flowid) {
    const Token& at = peek();
    skipnewlines();
    if (!ispunct("{")) error(peek(), "expected '{'" + found());
    NodeP b = mknode(NODE_FLOW, flowid, peek());
    pos++;
    enter(at);
    skipnewlines();
    while (!ispunct("}")) {
      if (peek().kind == T_END) error(peek(), "the block is not closed with '}'");
      NodeP s = statement();
      // A "var" without initial values gives no node, since it only adds names to locals.
      if (s) b->args.push_back(std::move(s));
      skipnewlines();
    }
    pos++;
    nesting--;
    return b;
  }

  // Encodes which variable is meant, not its value: a global is its number, 0 or more, and the
  // local at index i is -i - 1. The first local is -1 and the third is -3.
  int32_t varref(const Token& at, const std::string& n) {
    auto l = std::find(locals.begin(), locals.end(), n);
    if (l != locals.end()) return -static_cast<int32_t>(l - locals.begin()) - 1;
    auto g = prog.globals.find(n);
    if (g != prog.globals.end()) return g->second;
    error(at, "unknown variable '" + n + "'");
  }

  // A variable reference argument: a variable name, or "@" and an expression
  // whose value is the reference itself.
  NodeP refarg() {
    const Token& at = peek();
    if (ispunct("@")) {
      pos++;
      return expression();
    }
    std::string n = name();
    // A plain number node, because the operation needs to know where to write; NODE_LOCAL or
    // NODE_GLOBAL would pass the current value.
    return mknode(NODE_NUMBER, varref(at, n), at);
  }

  NodeP statement() {
    const Token& t = peek();
    enter(t);
    NodeP r = statementbody();
    nesting--;
    return r;
  }

  // Tries the keyword statements, then an assignment by looking one token ahead, then "$", and
  // takes whatever is left as an expression. Returns null only for a "var" without initial values.
  NodeP statementbody() {
    const Token& t = peek();
    if (t.kind == T_IDENT) {
      const std::string& w = t.text;
      if (w == "var") {
        pos++;
        NodeP assigns = mknode(NODE_FLOW, FLOW_DO, t);
        for (;;) {
          const Token& nt = peek();
          std::string n = name();
          // locals begins with the script's arguments and is not cut back when a block ends, so a
          // name can be declared once per script, whatever block it stands in.
          if (std::find(locals.begin(), locals.end(), n) != locals.end())
            error(nt, "variable '" + n + "' is declared twice");
          locals.push_back(n);
          if (ispunct("=")) {
            pos++;
            NodeP set = mknode(NODE_MATH, MATH_SETVAR, nt);
            // The reference of the name just added, in the encoding of varref: with three locals
            // its index is 2 and the reference is -3.
            set->args.push_back(mknode(NODE_NUMBER, -static_cast<int32_t>(locals.size()), nt));
            set->args.push_back(expression());
            assigns->args.push_back(std::move(set));
          }
          if (!ispunct(",")) break;
          pos++;
        }
        endofline();
        // No initial value gives no node and one gives the bare assignment; several are wrapped in
        // a FLOW_DO block so that the caller gets a single statement.
        if (assigns->args.empty()) return nullptr;
        if (assigns->args.size() == 1) return std::move(assigns->args[0]);
        return assigns;
      }
      if (w == "if") {
        pos++;
        return ifstatement(t);
      }
      if (w == "while") {
        pos++;
        NodeP n = mknode(NODE_FLOW, FLOW_WHILE, t);
        n->args.push_back(condition());
        n->args.push_back(block(FLOW_DO));
        endofline();
        return n;
      }
      if (w == "for") {
        pos++;
        // The node always has five arguments: the variable's reference, three values and the
        // block. The third value is 1 when the source leaves it out.
        NodeP n = mknode(NODE_FLOW, FLOW_FOR, t);
        expect("(");
        n->args.push_back(refarg());
        expect(",");
        n->args.push_back(expression());
        expect(",");
        n->args.push_back(expression());
        if (ispunct(",")) {
          pos++;
          n->args.push_back(expression());
        } else {
          n->args.push_back(mknode(NODE_NUMBER, 1, t));
        }
        expect(")");
        n->args.push_back(block(FLOW_DO));
        endofline();
        return n;
      }
      if (w == "do") {
        pos++;
        NodeP n = block(FLOW_DO);
        endofline();
        return n;
      }
      if (w == "switch") {
        pos++;
        return switchstatement(t);
      }
      if (w == "break" || w == "continue") {
        pos++;
        NodeP n = mknode(NODE_FLOW, w == "break" ? FLOW_BREAK : FLOW_CONTINUE, t);
        // A count may stand bare, but a const must be put in parentheses: "break 2" or "break
        // (n)". Without a count it is 1.
        if (peek().kind == T_NUMBER || ispunct("(") || ispunct("-")) {
          n->args.push_back(mknode(NODE_NUMBER, constcount(), t));
        } else {
          n->args.push_back(mknode(NODE_NUMBER, 1, t));
        }
        endofline();
        return n;
      }
      if (w == "return" || w == "exitreturn") {
        pos++;
        NodeP n = mknode(NODE_FLOW, w == "return" ? FLOW_RETURN : FLOW_EXITRETURN, t);
        n->args.push_back(expression());
        endofline();
        return n;
      }
      if (w == "exit") {
        pos++;
        NodeP n = mknode(NODE_FLOW, FLOW_EXIT, t);
        endofline();
        return n;
      }
      if (w == "else" || w == "case" || w == "default")
        error(t, "'" + w + "' without its statement");
      // "==" is a token of its own, so "x == 1" does not match and is parsed as an expression.
      if (!keywords().count(w) && (ispunct("=", 1) || ispunct("+=", 1) || ispunct("-=", 1))) {
        pos++;
        int32_t ref = varref(t, w);
        const Token& op = peek();
        pos++;
        NodeP n = mknode(NODE_MATH, op.text == "=" ? MATH_SETVAR : (op.text == "+=" ? MATH_INC : MATH_DEC), op);
        n->args.push_back(mknode(NODE_NUMBER, ref, t));
        n->args.push_back(expression());
        endofline();
        return n;
      }
    }
    if (ispunct("$")) {
      // $N = "text" and $N += "text": the literal string commands.
      pos++;
      const Token& at = peek();
      int32_t s = constnumber();
      if (s < 0 || s >= SCRIPTSTRINGCOUNT) error(at, "string numbers are 0.." + std::to_string(SCRIPTSTRINGCOUNT - 1));
      bool add = ispunct("+=");
      if (!add && !ispunct("=")) error(peek(), "expected '=' or '+='" + found());
      pos++;
      if (peek().kind != T_STRING) error(peek(), "expected a string" + found());
      // "=" becomes command 251 and "+=" command 252. The text goes through stringliteral, so this
      // statement is refused in the version 0 format.
      NodeP n = mknode(NODE_COMMAND, add ? 252 : 251, t);
      n->args.push_back(mknode(NODE_NUMBER, s, at));
      n->args.push_back(expression());
      endofline();
      return n;
    }
    NodeP e = expression();
    endofline();
    return e;
  }

  int32_t constcount() {
    bool paren = ispunct("(");
    if (paren) pos++;
    const Token& at = peek();
    int32_t n = constnumber();
    if (n < 0) error(at, "the count of blocks to leave cannot be negative");
    if (paren) expect(")");
    return n;
  }

  NodeP condition() {
    expect("(");
    NodeP c = expression();
    expect(")");
    return c;
  }

  // Builds a node of exactly three arguments: condition, then block and else block, the last one
  // empty when none is written.
  NodeP ifstatement(const Token& t) {
    NodeP n = mknode(NODE_FLOW, FLOW_IF, t);
    n->args.push_back(condition());
    n->args.push_back(block(FLOW_THEN));
    // An "else" may follow on a later line, so line ends are skipped to look for it. If there is
    // none, pos goes back, because endofline below needs the newline that was skipped.
    size_t save = pos;
    skipnewlines();
    if (isword("else")) {
      const Token& et = peek();
      pos++;
      if (isword("if")) {
        const Token& it = peek();
        pos++;
        // An "else if" chain recurses here without passing through statement, so each link has to
        // be counted on its own.
        enter(it);
        NodeP e = mknode(NODE_FLOW, FLOW_ELSE, et);
        e->args.push_back(ifstatement(it));
        nesting--;
        n->args.push_back(std::move(e));
        // The inner ifstatement has already consumed the line end, so endofline must not run
        // again.
        return n;
      }
      n->args.push_back(block(FLOW_ELSE));
    } else {
      pos = save;
      n->args.push_back(mknode(NODE_FLOW, FLOW_ELSE, t));
    }
    endofline();
    return n;
  }

  // The arguments are the switched value, a value and a block for each case, and the default block
  // last. Two cases without a default give 1 + 4 + 1 = 6.
  NodeP switchstatement(const Token& t) {
    NodeP n = mknode(NODE_FLOW, FLOW_SWITCH, t);
    n->args.push_back(condition());
    skipnewlines();
    expect("{");
    skipnewlines();
    bool havedefault = false;
    while (!ispunct("}")) {
      const Token& ct = peek();
      if (isword("case")) {
        // The default block has to be the last argument, so no case may come after it.
        if (havedefault) error(ct, "'case' after 'default'");
        pos++;
        NodeP v = expression();
        if (v->kind == NODE_FLOW) error(ct, "a case value cannot be a statement");
        n->args.push_back(std::move(v));
        n->args.push_back(block(FLOW_DO));
      } else if (isword("default")) {
        if (havedefault) error(ct, "two 'default' blocks");
        pos++;
        havedefault = true;
        n->args.push_back(block(FLOW_DO));
      } else {
        error(ct, "expected 'case', 'default' or '}'" + found());
      }
      skipnewlines();
    }
    pos++;
    // The last flow argument is the default block: without one written, an
    // empty block there keeps the last case's block from running as default.
    if (!havedefault) n->args.push_back(mknode(NODE_FLOW, FLOW_DO, t));
    endofline();
    return n;
  }

  // -- Expressions, lowest precedence first --

  NodeP binary(int level) {
    // Levels: 0 ||, 1 ^^, 2 &&, 3 or xor and, 4 comparisons, 5 + -, 6 * / mod.
    if (level == 7) return power();
    const Token& at = peek();
    enter(at);
    // Operands come from the next tighter level, so "a || b && c" groups as a || (b && c).
    NodeP left = binary(level + 1);
    // Each turn makes the tree so far the left operand of the next operator, so operators of one
    // level group from the left: 8 - 3 - 2 is (8 - 3) - 2.
    for (;;) {
      const Token& op = peek();
      int id = -1;
      if (op.kind == T_PUNCT) {
        const std::string& o = op.text;
        if (level == 0 && o == "||") id = MATH_LOGOR;
        if (level == 1 && o == "^^") id = MATH_LOGXOR;
        if (level == 2 && o == "&&") id = MATH_LOGAND;
        if (level == 4) {
          if (o == "==") id = MATH_EQUAL;
          if (o == "!=" || o == "<>") id = MATH_NOTEQUAL;
          if (o == "<") id = MATH_LESS;
          if (o == ">") id = MATH_GREATER;
          if (o == "<=") id = MATH_LESSEQUAL;
          if (o == ">=") id = MATH_GREATEREQUAL;
        }
        if (level == 5 && o == "+") id = MATH_ADD;
        if (level == 5 && o == "-") id = MATH_SUBTRACT;
        if (level == 6 && o == "*") id = MATH_MULTIPLY;
        if (level == 6 && o == "/") id = MATH_DIVIDE;
      } else if (op.kind == T_IDENT) {
        if (level == 3 && op.text == "or") id = MATH_OR;
        if (level == 3 && op.text == "xor") id = MATH_XOR;
        if (level == 3 && op.text == "and") id = MATH_AND;
        if (level == 6 && op.text == "mod") id = MATH_MOD;
      }
      // An operator of another level stays unread for a caller further out.
      if (id < 0) break;
      pos++;
      NodeP n = mknode(NODE_MATH, id, op);
      n->args.push_back(std::move(left));
      n->args.push_back(binary(level + 1));
      left = std::move(n);
    }
    nesting--;
    return left;
  }

  NodeP expression() { return binary(0); }

  // Groups from the right, so 2 ^ 3 ^ 2 is 2 ^ (3 ^ 2). The base comes from unary, so a sign binds
  // tighter: -x ^ 2 is (-x) ^ 2.
  NodeP power() {
    NodeP base = unary();
    if (ispunct("^")) {
      const Token& op = peek();
      pos++;
      enter(op);
      NodeP n = mknode(NODE_MATH, MATH_EXPONENT, op);
      n->args.push_back(std::move(base));
      n->args.push_back(power());
      nesting--;
      return n;
    }
    return base;
  }

  // "not" and "-" take only the next operand, so "not a == b" means (not a) == b.
  NodeP unary() {
    const Token& t = peek();
    enter(t);
    NodeP r;
    if (ispunct("-")) {
      pos++;
      if (peek().kind == T_NUMBER) {
        // The minus is folded into a literal before the range check, which makes -2147483648
        // possible. Before anything else it becomes the subtraction 0 - x.
        int64_t v = -peek().number;
        pos++;
        r = number(t, v);
      } else {
        r = mknode(NODE_MATH, MATH_SUBTRACT, t);
        r->args.push_back(mknode(NODE_NUMBER, 0, t));
        r->args.push_back(unary());
      }
    } else if (isword("not")) {
      pos++;
      r = mknode(NODE_MATH, MATH_NOT, t);
      r->args.push_back(unary());
    } else {
      r = primary();
    }
    nesting--;
    return r;
  }

  NodeP number(const Token& at, int64_t v) {
    if (v > INT32_MAX || v < INT32_MIN) error(at, "number too large for 32 bits");
    return mknode(NODE_NUMBER, static_cast<int32_t>(v), at);
  }

  NodeP primary() {
    const Token& t = peek();
    if (t.kind == T_NUMBER) {
      pos++;
      return number(t, t.number);
    }
    if (t.kind == T_STRING) {
      pos++;
      return stringliteral(t);
    }
    if (ispunct("(")) {
      pos++;
      NodeP e = expression();
      expect(")");
      return e;
    }
    if (t.kind != T_IDENT) error(t, "expected an expression" + found());
    const std::string& w = t.text;
    if (w == "true" || w == "false") {
      pos++;
      return mknode(NODE_NUMBER, w == "true" ? 1 : 0, t);
    }
    if (keywords().count(w)) error(t, "'" + w + "' cannot begin an expression");
    pos++;
    // Decided before variables are looked up, so a local or global may share its name with a
    // script or command.
    if (ispunct("(")) return call(t);
    auto l = std::find(locals.begin(), locals.end(), w);
    // Reading a variable uses its index from 0 up, unlike the negative references of varref.
    if (l != locals.end()) return mknode(NODE_LOCAL, static_cast<int32_t>(l - locals.begin()), t);
    auto g = prog.globals.find(w);
    if (g != prog.globals.end()) return mknode(NODE_GLOBAL, g->second, t);
    auto c = prog.consts.find(w);
    if (c != prog.consts.end()) return mknode(NODE_NUMBER, c->second, t);
    if (prog.byname.count(w) || commandnumber(w) >= 0) error(t, "'" + w + "' is called with '(' and ')'");
    error(t, "unknown name '" + w + "'");
  }

  // Adds the text to the script's string table and returns its word position there as a number. A
  // string is a length word and then its bytes, four to a word with the lowest byte first: "Hello"
  // takes three words, so a string after it starts three words later. Equal strings are stored
  // again.
  NodeP stringliteral(const Token& t) {
    if (version0) error(t, "strings need the 32-bit code format (not with --version0)");
    int32_t at = static_cast<int32_t>(strings.size());
    strings.push_back(static_cast<int32_t>(t.text.size()));
    for (size_t i = 0; i < t.text.size(); i += 4) {
      uint32_t w = 0;
      for (size_t k = 0; k < 4 && i + k < t.text.size(); k++)
        w |= static_cast<uint32_t>(static_cast<uint8_t>(t.text[i + k])) << (8 * k);
      strings.push_back(static_cast<int32_t>(w));
    }
    return mknode(NODE_NUMBER, at, t);
  }

  // Looks the name up as a script, then a command, then a math function. A comma before the
  // closing parenthesis is accepted.
  NodeP call(const Token& t) {
    const std::string& w = t.text;
    NodeP n;
    bool refmath = false;
    auto s = prog.byname.find(w);
    if (s != prog.byname.end()) {
      // The id is final here, because compilescripts numbers all scripts before it parses a body.
      n = mknode(NODE_SCRIPT, prog.scripts[s->second].id, t);
    } else if (commandnumber(w) >= 0) {
      n = mknode(NODE_COMMAND, commandnumber(w), t);
    } else {
      for (const MathName& m : MATHCALLS)
        if (w == m.name) {
          n = mknode(NODE_MATH, m.id, t);
          // These three write to a variable, so their first argument is read by refarg as a
          // reference.
          refmath = m.id == MATH_SETVAR || m.id == MATH_INC || m.id == MATH_DEC;
        }
      if (!n) error(t, "unknown script or command '" + w + "'");
    }
    expect("(");
    while (!ispunct(")")) {
      n->args.push_back(refmath && n->args.empty() ? refarg() : expression());
      if (!ispunct(")")) expect(",");
    }
    pos++;
    if (n->kind == NODE_MATH) {
      int want = (n->value == MATH_NOT) ? 1 : 2;
      if (static_cast<int>(n->args.size()) != want)
        error(t, "'" + w + "' takes " + std::to_string(want) + " arguments");
    }
    // Fewer arguments than declared are accepted; more are an error.
    if (n->kind == NODE_SCRIPT && n->args.size() > prog.scripts[s->second].args.size())
      error(t, "script '" + w + "' takes " + std::to_string(prog.scripts[s->second].args.size()) + " arguments");
    if (n->kind == NODE_COMMAND && n->args.size() > SCRIPTARGCOUNT)
      error(t, "a command takes at most " + std::to_string(SCRIPTARGCOUNT) + " arguments");
    return n;
  }
};

// ---- Emission -----------------------------------------------------------------

int32_t emit(const Node& n, std::vector<int32_t>& out) {
  // Writes a node as kind, value, argument count and one position per argument, followed by the
  // arguments themselves, and returns where it starts. A sum of two numbers takes 5 words, with
  // its operands at 5 and 8: 11 words in all.
  int32_t at = static_cast<int32_t>(out.size());
  out.push_back(n.kind);
  out.push_back(n.value);
  out.push_back(static_cast<int32_t>(n.args.size()));
  size_t slots = out.size();
  // The slots must be reserved before the children are written behind them. They are reached by
  // index because out may move in memory as it grows.
  out.resize(out.size() + n.args.size());
  for (size_t i = 0; i < n.args.size(); i++) {
    int32_t child = emit(*n.args[i], out);
    out[slots + i] = child;
  }
  return at;
}

// Keeps the low 16 bits, low byte first, so -1 is stored as 0xFFFF.
void putu16(std::vector<uint8_t>& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; k++) b.push_back(static_cast<uint8_t>(u >> (8 * k)));
}
// A 20-word record of id, name length and the name two characters a word.
void putnamerecord(std::vector<uint8_t>& b, int id, const std::string& name) {
  putu16(b, id);
  putu16(b, static_cast<int>(name.size()));
  // Always 36 bytes, padded with zeros, which makes the record 40 bytes. declarations refuses
  // longer names, so the stored length agrees with the text.
  for (int k = 0; k < 36; k++) b.push_back(k < static_cast<int>(name.size()) ? static_cast<uint8_t>(name[k]) : 0);
}

std::string where(const ScriptSource& src, int line, int col, const std::string& message) {
  return src.path + ":" + std::to_string(line) + ":" + std::to_string(col) + ": " + message;
}

}  // namespace

// Returns true only when there were no errors. After a failure, members and ids may hold the
// scripts that did compile, so they are no complete result.
bool compilescripts(const std::vector<ScriptSource>& sources, const ScriptCompileOptions& options,
                    CompiledScripts& out) {
  out = CompiledScripts{};
  Program prog;
  // Kept until the end, because the second pass returns to these tokens through
  // ScriptDef::bodytoken.
  std::vector<std::vector<Token>> tokens(sources.size());
  bool ok = true;
  for (size_t f = 0; f < sources.size(); f++) {
    try {
      tokens[f] = lex(sources[f].text);
      Parser p(tokens[f], prog);
      p.declarations(f);
    } catch (const CompileError& e) {
      out.errors.push_back(where(sources[f], e.line, e.col, e.message));
      ok = false;
    }
  }
  // With a source missing from prog, correct calls in the others would be reported as unknown
  // names, so no body is parsed.
  if (!ok) return false;
  // Ids: explicit ones first, then the next free ones in order of definition.
  std::set<int> used;
  for (const ScriptDef& d : prog.scripts) {
    if (d.id == 0) continue;
    if (!used.insert(d.id).second) {
      out.errors.push_back(where(sources[d.file], d.line, d.col, "script id " + std::to_string(d.id) + " is used twice"));
      ok = false;
    }
  }
  // Ids given in the source are already in used. If the second of three scripts has id 1, the
  // first gets 2 and the third gets 3.
  int next = 1;
  for (ScriptDef& d : prog.scripts) {
    if (d.id != 0) continue;
    while (used.count(next)) next++;
    d.id = next;
    used.insert(next);
  }
  if (!ok) return false;

  for (const ScriptDef& d : prog.scripts) {
    Parser p(tokens[d.file], prog);
    p.version0 = options.version0;
    p.pos = d.bodytoken;
    // The arguments are the first locals, so argument k is local k.
    p.locals = d.args;
    std::vector<int32_t> code;
    try {
      NodeP root = p.block(FLOW_DO);
      emit(*root, code);
      // Covers every emitted word, argument positions included, so code that needs a position
      // above 32767 is refused as well.
      if (options.version0) {
        for (size_t i = 0; i < code.size(); i++)
          if (code[i] < -32768 || code[i] > 32767)
            throw CompileError{d.line, d.col, "a value of the script does not fit the 16-bit code format"};
      }
      if (code.size() + p.strings.size() > static_cast<size_t>(SCRIPTMAXWORDS))
        throw CompileError{d.line, d.col, "script '" + d.name + "' is larger than 65536 words"};
      if (p.locals.size() > static_cast<size_t>(SCRIPTHEAPSIZE - 1))
        throw CompileError{d.line, d.col, "script '" + d.name + "' has more variables than the heap holds"};
    } catch (const CompileError& e) {
      out.errors.push_back(where(sources[d.file], e.line, e.col, e.message));
      ok = false;
      // The other scripts are still compiled, so one run reports an error for each faulty script.
      continue;
    }
    std::vector<uint8_t> bytes;
    if (options.version0) {
      // The version 0 header is four 16-bit words: header length, number of variables including
      // arguments, number of arguments, and version.
      putu16(bytes, 8);
      putu16(bytes, static_cast<int>(p.locals.size()));
      putu16(bytes, static_cast<int>(d.args.size()));
      putu16(bytes, 0);
      for (int32_t w : code) putu16(bytes, w);
    } else {
      const int header = 12;
      putu16(bytes, header);
      putu16(bytes, static_cast<int>(p.locals.size()));
      putu16(bytes, static_cast<int>(d.args.size()));
      putu16(bytes, 2);
      // Byte offset of the string table from the start of the member, or 0 without strings. With
      // 10 words of code it is 12 + 40 = 52.
      put32(bytes, p.strings.empty() ? 0 : header + 4 * static_cast<int32_t>(code.size()));
      for (int32_t w : code) put32(bytes, w);
      for (int32_t w : p.strings) put32(bytes, w);
    }
    out.members.push_back({std::to_string(d.id) + ".vkx", std::move(bytes)});
    out.ids[d.name] = d.id;
  }
  if (!ok) return false;

  std::vector<uint8_t> lookup;
  int lasttrigger = prog.triggers.empty() ? -1 : prog.triggers.rbegin()->first;
  // A record's position is its trigger number, so unused numbers need empty records: trigger 3
  // begins at byte 120.
  for (int n = 0; n <= lasttrigger; n++) {
    auto t = prog.triggers.find(n);
    if (t == prog.triggers.end()) {
      putnamerecord(lookup, 0, "");
      continue;
    }
    auto id = out.ids.find(t->second);
    putnamerecord(lookup, id == out.ids.end() ? 0 : id->second, t->second);
    // A script given for several triggers keeps the highest number, since n only rises.
    out.triggers[t->second] = n;
  }
  std::vector<uint8_t> list;
  for (const ScriptDef& d : prog.scripts) putnamerecord(list, d.id, d.name);
  out.members.push_back({"lookup1.bin", std::move(lookup)});
  out.members.push_back({"plotscr.lst", std::move(list)});
  return true;
}

// Does not look at compiled.errors, so the caller must have seen compilescripts succeed.
bool packscripts(const CompiledScripts& compiled, const std::string& vkpfile, std::string& error) {
  return packarchive(vkpfile, compiled.members, error);
}

// Reads back the words after the header of a compiled script. In the 32-bit format the string
// table follows the code and is included. An unknown id gives an empty result.
std::vector<int32_t> scriptcodewords(const CompiledScripts& compiled, int id) {
  std::string name = std::to_string(id) + ".vkx";
  for (const LumpEntry& m : compiled.members) {
    if (m.name != name) continue;
    const std::vector<uint8_t>& b = m.data;
    if (b.size() < 8) return {};
    int header = b[0] | (b[1] << 8);
    int version = b[6] | (b[7] << 8);
    // The version word of the member decides the word size, so the caller need not know which
    // options it was compiled with.
    int wordsize = version == 0 ? 2 : 4;
    std::vector<int32_t> words;
    // Stops before an incomplete word at the end.
    for (size_t at = static_cast<size_t>(header); at + wordsize <= b.size(); at += wordsize) {
      // 16-bit words are sign-extended, so a local's reference such as -1 comes back as -1 and not
      // 65535.
      if (wordsize == 2)
        words.push_back(static_cast<int16_t>(b[at] | (b[at + 1] << 8)));
      else
        words.push_back(static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                             (static_cast<uint32_t>(b[at + 3]) << 24)));
    }
    return words;
  }
  return {};
}

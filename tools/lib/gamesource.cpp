// Reading a game's source folder into GameData.
#include "gamesource.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/archive.h"
#include "pictures.h"
#include "scriptcompiler.h"

namespace {

// Kinds of named things a field may refer to.
enum Kind {
  // The order is tied to two other places. KINDNAMES is indexed by these values, and the seven
  // picture kinds follow one another from PT0, so that PT0 + k is the kind of the pictures kept in
  // sprites[k]. A new kind goes before PT0, with its name at the same position in KINDNAMES.
  HERO,
  ENEMY,
  ATTACK,
  ITEM,
  FORMATION,
  FSET,
  TEXTBOX,
  SHOP,
  VEHICLE,
  MAP,
  TILESET,
  BACKDROP,
  SONG,
  SFX,
  TAG,
  SCRIPT,
  ELEMENT,
  PT0,
  KINDCOUNT = PT0 + 7
};
const char* const KINDNAMES[KINDCOUNT] = {"hero",
                                          "enemy",
                                          "attack",
                                          "item",
                                          "formation",
                                          "formation set",
                                          "textbox",
                                          "shop",
                                          "vehicle",
                                          "map",
                                          "tileset",
                                          "backdrop",
                                          "song",
                                          "sound effect",
                                          "tag",
                                          "script",
                                          "element",
                                          "battle picture (.pt0)",
                                          "small enemy picture (.pt1)",
                                          "medium enemy picture (.pt2)",
                                          "large enemy picture (.pt3)",
                                          "walkabout (.pt4)",
                                          "weapon picture (.pt5)",
                                          "attack picture (.pt6)"};

// The position of a name is the number of the stat in the records: "speed" is stat 8, and a stat
// block that starts at word 62 keeps it in word 70. Changing the order would change what existing
// sources produce. The closing nullptr is what ends the loops in enumval.
const char* const STATNAMES[] = {"hp",   "mp",    "attack", "accuracy", "defence", "dodge", "magic",
                                 "will", "speed", "stat9",  "focus",    "hits",    nullptr};
// An attack may change the twelve stats or a fighter's status registers.
const char* const TARGETSTATS[] = {"hp",    "mp",    "attack", "accuracy", "defence", "dodge",  "magic", "will",
                                   "speed", "stat9", "focus",  "hits",     "poison",  "regen", "stun",  "mute",
                                   nullptr};

// Carries a finished message, file and position included, from any depth of the reading up to
// readgamesource, which hands it to the caller as plain text. Reading therefore stops at the first
// fault, and the functions below need no error results of their own.
struct SourceError {
  std::string text;
};

// The state shared by the whole reading: where the source lies, which file is being read, the
// names known so far and the game being filled. The names must be complete before a record that
// refers to them is read, and file must match the nodes in hand, because messages are built from
// it.
struct Reader {
  std::string folder;  // ends in "/"
  std::string file;    // the file being read, relative to the folder
  // Not owned: readgamesource points both this and warnings at its caller's objects before
  // readgame starts, and they are used from then on without a null test.
  GameData* g = nullptr;
  std::vector<std::string>* warnings = nullptr;
  // One table for each Kind, from name to the number that ref returns. Textboxes count from 1 and
  // listed tags from 2; the other sections count from 0. Script names arrive when the scripts have
  // been compiled and picture names while the sheets are read.
  std::map<std::string, int> names[KINDCOUNT];
  // Indexed by map number and filled for the whole game before the first map is read, so that a
  // link can name a door on a later map.
  std::vector<std::map<std::string, int>> doornames;  // per map
  std::map<std::string, std::string> texts;           // the YAML files read, by name
};

std::string where(const Reader& r, const YAML::Node& n) {
  YAML::Mark m = n.Mark();
  if (m.line < 0) return r.file;
  return r.file + ":" + std::to_string(m.line + 1) + ":" + std::to_string(m.column + 1);
}

// Marked noreturn so that functions such as ref and asbool can end in a call to it without a
// return value. The position printed is that of n, so callers pass the most exact node they have:
// the key for an unknown field, the value for a bad one.
[[noreturn]] void fail(const Reader& r, const YAML::Node& n, const std::string& field, const std::string& msg) {
  throw SourceError{where(r, n) + ": " + field + ": " + msg};
}

// Leaves r.file set to the file it loaded, also after success; callers that go on with nodes of
// game.yaml have to set it back. The text is kept in r.texts because gridfail later searches it
// for the exact row of a map. Parser exceptions are turned into SourceError here, while the name
// of the file is certain.
YAML::Node loadyaml(Reader& r, const std::string& relative) {
  r.file = relative;
  std::string path = r.folder + relative;
  std::vector<uint8_t> bytes;
  if (!readwholefile(path, bytes)) throw SourceError{relative + ": cannot read the file"};
  r.texts[relative] = std::string(bytes.begin(), bytes.end());
  try {
    return YAML::Load(r.texts[relative]);
  } catch (const YAML::Exception& e) {
    throw SourceError{relative + ":" + std::to_string(e.mark.line + 1) + ":" + std::to_string(e.mark.column + 1) +
                      ": " + e.msg};
  }
}

// The name is taken relative to the game's folder, also when the list naming it stands in a file
// in a subfolder. A node that is not a scalar counts as an empty name and gives the same message.
std::vector<uint8_t> readsourcefile(const Reader& r, const YAML::Node& n, const std::string& field) {
  std::string rel = n.IsScalar() ? n.Scalar() : "";
  if (rel.empty()) fail(r, n, field, "a file name is needed");
  std::vector<uint8_t> data;
  if (!readwholefile(r.folder + rel, data)) fail(r, n, field, "cannot read " + rel);
  return data;
}

// Adds the file name to the decoder's message, since the position alone points at the YAML line
// and not at the picture that could not be decoded.
Picture readpicture(const Reader& r, const YAML::Node& n, const std::string& field) {
  std::vector<uint8_t> data = readsourcefile(r, n, field);
  Picture p;
  std::string error;
  if (!readpngmemory(data.data(), data.size(), p, error)) fail(r, n, field, n.Scalar() + ": " + error);
  return p;
}

std::string asstring(const Reader& r, const YAML::Node& n, const std::string& field) {
  if (!n.IsScalar()) fail(r, n, field, "a text is needed");
  return n.Scalar();
}

// Accepts an optional sign followed by decimal digits: "-12" and "+3" pass, while "", "-", "1.5"
// and "0x10" do not. The other readers use it to tell a number from a name, so widening it would
// turn some names into numbers.
bool isinteger(const std::string& s) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// The default limits are those of a signed 16-bit word. strtol stops at the largest or smallest
// long when the digits overflow, and that value lies outside the limits used here, so an enormous
// number is refused by the range test and does not wrap round.
int asint(const Reader& r, const YAML::Node& n, const std::string& field, long lo = -32768, long hi = 32767) {
  if (!n.IsScalar() || !isinteger(n.Scalar())) fail(r, n, field, "a whole number is needed");
  long v = std::strtol(n.Scalar().c_str(), nullptr, 10);
  if (v < lo || v > hi) fail(r, n, field, n.Scalar() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return static_cast<int>(v);
}

// The words are compared exactly, in lower case: "yes" is accepted, while "Yes" and "1" end in the
// message.
bool asbool(const Reader& r, const YAML::Node& n, const std::string& field) {
  if (n.IsScalar()) {
    const std::string& s = n.Scalar();
    if (s == "true" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "no" || s == "off") return false;
  }
  fail(r, n, field, "true or false is needed");
}

// A record number: a whole number, or the id or name of a record.
int ref(const Reader& r, const YAML::Node& n, Kind kind, const std::string& field) {
  // Digits are taken as a number before names are tried, so a record whose id is "12" cannot be
  // reached by that id. A number is checked for its range but not against the count of records;
  // places that index a table with the result compare it with the size of that table first.
  if (n.IsScalar() && isinteger(n.Scalar())) return asint(r, n, field, 0, 32767);
  if (!n.IsScalar()) fail(r, n, field, std::string("a ") + KINDNAMES[kind] + " name or number is needed");
  auto it = r.names[kind].find(n.Scalar());
  if (it == r.names[kind].end())
    fail(r, n, field, std::string("no ") + KINDNAMES[kind] + " named '" + n.Scalar() + "'");
  return it->second;
}

// A reference stored as the record number + 1; "none" is 0.
int ref1(const Reader& r, const YAML::Node& n, Kind kind, const std::string& field) {
  // The shift by one keeps 0 free for "nothing": record 0 is stored as 1 and record 7 as 8. An
  // empty YAML value counts as "none" too.
  if (n.IsNull() || (n.IsScalar() && n.Scalar() == "none")) return 0;
  return ref(r, n, kind, field) + 1;
}

// A tag value: a number, a tag name, or "!name" for the tag being off;
// as a condition also "always" (-1) and "never" (1).
int tagvalue(const Reader& r, const YAML::Node& n, const std::string& field) {
  if (!n.IsScalar()) fail(r, n, field, "a tag name or number is needed");
  const std::string& s = n.Scalar();
  // With tag 5 named metelder, "metelder" gives 5 and "!metelder" gives -5. The values 1 and -1
  // are taken by the two fixed conditions, which is why named tags are numbered from 2. "always"
  // and "never" are tested before the names, so a tag of that name would have to be given by
  // number.
  if (isinteger(s)) return asint(r, n, field, -2031, 2031);
  if (s == "always") return -1;
  if (s == "never") return 1;
  bool off = !s.empty() && s[0] == '!';
  std::string name = off ? s.substr(1) : s;
  auto it = r.names[TAG].find(name);
  if (it == r.names[TAG].end()) fail(r, n, field, "no tag named '" + name + "'");
  return off ? -it->second : it->second;
}

// The stored value is the position of the name in the list. A plain number is passed through with
// nothing but the 16-bit check, which lets a source use values that have no name; a caller that
// needs a narrower range must test the result itself, as the enemy picture does.
int enumval(const Reader& r, const YAML::Node& n, const char* const* names, const std::string& field) {
  if (n.IsScalar() && isinteger(n.Scalar())) return asint(r, n, field);
  if (n.IsScalar())
    for (int i = 0; names[i]; ++i)
      if (n.Scalar() == names[i]) return i;
  std::string all;
  for (int i = 0; names[i]; ++i) all += std::string(all.empty() ? "" : ", ") + names[i];
  fail(r, n, field, "one of " + all + " (or a number) is needed");
}

// Refuses keys of a map that are not in allowed (a nullptr-ended list).
void checkkeys(const Reader& r, const YAML::Node& n, const char* const* allowed, const std::string& field) {
  // A node that is not a map passes without a word, so the caller has to test the shape itself
  // where it matters. The message points at the offending key and not at the whole map.
  if (!n.IsMap()) return;
  for (auto it = n.begin(); it != n.end(); ++it) {
    bool ok = false;
    for (int i = 0; allowed[i] && !ok; ++i) ok = it->first.Scalar() == allowed[i];
    if (!ok) fail(r, it->first, field, "unknown field '" + it->first.Scalar() + "'");
  }
}

// The length is counted in bytes, so a character that takes two bytes in UTF-8 uses up two of the
// max places. Text that is too long is refused and not cut, because a cut name would go unnoticed
// until the game is played.
void putchars(const Reader& r, const YAML::Node& n, IntArray& rec, int word, int max, const std::string& field) {
  std::string s = asstring(r, n, field);
  if (static_cast<int>(s.size()) > max)
    fail(r, n, field, "'" + s + "' is longer than " + std::to_string(max) + " characters");
  writecharstring(rec, word, s, max, 0);
}

// The same length rule as putchars, but for fields that writewordstring stores; the field type
// F_WORDS or F_CHARS in a table decides which of the two is used.
void putwords(const Reader& r, const YAML::Node& n, IntArray& rec, int word, int max, const std::string& field) {
  std::string s = asstring(r, n, field);
  if (static_cast<int>(s.size()) > max)
    fail(r, n, field, "'" + s + "' is longer than " + std::to_string(max) + " characters");
  writewordstring(rec, word, s, max);
}

// Bit numbers run on over the following words: bit 57 from word 74 is bit 9 of word 77, since 57 /
// 16 is 3 and 57 % 16 is 9. The word is cut to 16 bits first, so that the sign of a negative word
// does not spread into the arithmetic, and storedword then puts it back into the form the record
// holds.
void setrecbit(IntArray& rec, int word, int bit, bool on) {
  int w = word + bit / 16;
  int32_t v = rec[w] & 0xFFFF;
  v = on ? (v | (1 << (bit % 16))) : (v & ~(1 << (bit % 16)));
  rec[w] = storedword(v);
}

// Songs are stored as number + 1 with 0 for silence. What "keep" is stored as depends on the
// record: formations and maps pass -1, while textboxes and the title and victory music pass 0, the
// same value as silence.
int songvalue(const Reader& r, const YAML::Node& n, const std::string& field, int keep) {
  if (n.IsScalar() && (n.Scalar() == "none" || n.Scalar() == "silence")) return 0;
  if (n.IsScalar() && n.Scalar() == "keep") return keep;
  return ref1(r, n, SONG, field);
}

// ----- Record fields described by tables -----

enum FType {
  // The type decides how readfield reads a value and what Field's arg and arg2 mean. A type added
  // here needs a case in that switch, which has no default: without one the value would be dropped
  // with no message.
  F_INT,
  F_REF,
  F_REF1,
  F_CHARS,
  F_WORDS,
  F_TAG,
  F_ENUM,
  F_BIT,
  F_BITS,
  F_ELEMS,
  F_STATS,
  F_REFS1,
  F_PAL,
  F_HEROBITS,
  F_SONG
};
// One row of a record table: the YAML key, how to read the value and the word where it goes. Two
// keys may share a word, as the bit fields do. Each table ends with a row whose key is nullptr,
// because readrecord searches until it meets one.
struct Field {
  const char* key;
  FType type;
  int word;
  int arg = 0;   // kind, maximum length, bit number or bit offset
  int arg2 = 0;  // count of words (F_REFS1), bit count (F_BITS)
  const char* const* names = nullptr;
};

// Writes one value into rec as its table row says. The words come straight from the table and are
// not compared with the size of rec, so a new row must fit the record length with which readlist
// or its caller made rec.
void readfield(const Reader& r, const Field& f, const YAML::Node& v, IntArray& rec) {
  std::string key = f.key;
  switch (f.type) {
    case F_INT:
      rec[f.word] = asint(r, v, key);
      break;
    case F_REF:
      rec[f.word] = ref(r, v, static_cast<Kind>(f.arg), key);
      break;
    case F_REF1:
      rec[f.word] = ref1(r, v, static_cast<Kind>(f.arg), key);
      break;
    case F_CHARS:
      putchars(r, v, rec, f.word, f.arg, key);
      break;
    case F_WORDS:
      putwords(r, v, rec, f.word, f.arg, key);
      break;
    case F_TAG:
      rec[f.word] = tagvalue(r, v, key);
      break;
    case F_ENUM:
      rec[f.word] = enumval(r, v, f.names, key);
      break;
    // Sets or clears the bit, whereas the list types below can only set bits. Fields are read in
    // source order, so "bits" followed by a named flag set to "no" ends with that flag off, and
    // the other order ends with it on if the list holds it.
    case F_BIT:
      setrecbit(rec, f.word, f.arg, asbool(r, v, key));
      break;
    case F_SONG:
      rec[f.word] = songvalue(r, v, key, -1);
      break;
    case F_PAL:
      // -1 stands for the default palette. The records also start with -1 in this word, so leaving
      // the field out has the same effect as writing "default".
      rec[f.word] = (v.IsScalar() && v.Scalar() == "default") ? -1 : asint(r, v, key, -1, 32767);
      break;
    case F_BITS:
    case F_ELEMS:
    case F_HEROBITS: {
      // The three list types differ in how an entry becomes a bit number and in the limit on it.
      // An entry may be a number in all three; heroes and elements may also be given by name.
      if (!v.IsSequence()) fail(r, v, key, "a list is needed");
      for (const YAML::Node& e : v) {
        int b;
        if (f.type == F_BITS)
          b = asint(r, e, key, 0, f.arg2 - 1);
        else if (f.type == F_HEROBITS)
          b = ref(r, e, HERO, key);
        else
          b = ref(r, e, ELEMENT, key);
        if (f.type == F_ELEMS && b > 7) fail(r, e, key, "elements are numbered 0..7");
        if (f.type == F_HEROBITS && b > 63) fail(r, e, key, "only heroes 0..63 can be named here");
        // For elements arg is the first bit of a group: in an enemy "strong" starts at bit 8, so
        // element 3 there is bit 11, while in an attack the group starts at bit 5 and element 3 is
        // bit 8. For the other two types arg is not an offset and 0 is added.
        setrecbit(rec, f.word, b + (f.type == F_ELEMS ? f.arg : 0), true);
      }
      break;
    }
    case F_STATS: {
      if (v.IsSequence()) {
        // A plain list must hold the twelve stats in the order of STATNAMES, since nothing else
        // tells which is which. A map may name a few of them and leaves the others as they were.
        if (v.size() != 12) fail(r, v, key, "a list of the 12 stats is needed");
        for (int s = 0; s < 12; ++s) rec[f.word + s] = asint(r, v[s], key);
      } else if (v.IsMap()) {
        for (auto it = v.begin(); it != v.end(); ++it)
          rec[f.word + enumval(r, it->first, STATNAMES, key)] = asint(r, it->second, key + "." + it->first.Scalar());
      } else {
        fail(r, v, key, "a list or a map of stats is needed");
      }
      break;
    }
    case F_REFS1: {
      if (!v.IsSequence()) fail(r, v, key, "a list is needed");
      if (static_cast<int>(v.size()) > f.arg2) fail(r, v, key, "at most " + std::to_string(f.arg2) + " entries");
      // The entries fill the words from f.word on in list order. A list shorter than arg2 leaves
      // zeros behind it, which is the same as writing "none" there.
      for (size_t i = 0; i < v.size(); ++i) rec[f.word + i] = ref1(r, v[i], static_cast<Kind>(f.arg), key);
      break;
    }
  }
}

// Reads the fields of one record map; custom handles the keys the table
// does not name (returns false for an unknown key). "words" sets raw words
// last, for fields that have no name of their own.
template <typename Custom>
void readrecord(Reader& r, const YAML::Node& n, IntArray& rec, const Field* fields, const std::string& what,
                Custom custom) {
  // Fields are handled in the order of the source, table first and custom second, so a custom
  // handler is not asked about a key that the table names. A handler that needs another field of
  // the record has to look it up in the node, since that field may come later.
  if (!n.IsMap()) fail(r, n, what, "a map of fields is needed");
  for (auto it = n.begin(); it != n.end(); ++it) {
    std::string key = it->first.Scalar();
    // "id" was already taken up by collectnames, or by the caller for NPC definitions, and "words"
    // has to wait until the named fields are done.
    if (key == "id" || key == "words") continue;
    const Field* f = fields;
    while (f->key && key != f->key) ++f;
    if (f->key)
      readfield(r, *f, it->second, rec);
    else if (!custom(key, it->second))
      fail(r, it->first, what, "unknown field '" + key + "'");
  }
  // Done after the loop, wherever it stands in the source, so a raw word wins over a named field
  // that writes the same place: {price: 10, words: {46: 25}} leaves 25 in an item. The index is
  // kept inside the record by the limits given to asint.
  if (n["words"]) {
    const YAML::Node w = n["words"];
    if (!w.IsMap()) fail(r, w, "words", "a map of word number: value is needed");
    for (auto it = w.begin(); it != w.end(); ++it) {
      int k = asint(r, it->first, "words", 0, static_cast<long>(rec.size()) - 1);
      rec[k] = asint(r, it->second, "words." + it->first.Scalar());
    }
  }
}

// The handler for records whose table names every field they have; any other key then becomes an
// "unknown field" fault.
auto nocustom = [](const std::string&, const YAML::Node&) { return false; };

// An empty table, for spell lists: every key then goes to the custom handler, while the checks and
// "words" of readrecord still work.
const Field NOFIELDS[] = {{nullptr, F_INT, 0}};
// In this list and those that follow, a name stands at the position of the number stored for it,
// so a new name goes at the end, before the nullptr. The first names are stored as 0, which is
// also what a zeroed record holds when the field is left out.
const char* const SIZES[] = {"small", "medium", "large", nullptr};
const char* const FRAMEORDERS[] = {"forward", "backward", "bounce", "random", nullptr};
const char* const TARGETCLASSES[] = {"enemy",    "ally",    "self",     "all",    "allyordead", "allybutself",
                                     "lasthurt", "allhurt", "attacked", "stored", "deadally",   nullptr};
const char* const TARGETSETTINGS[] = {"one", "all", "spread", "random", "first", nullptr};
const char* const DAMAGEFORMULAS[] = {"normal", "weak",       "strong",         "nodefence",
                                      "none",   "percentmax", "percentcurrent", nullptr};
const char* const AIMFORMULAS[] = {"normal", "poor", "bad", "sure", "magic", nullptr};
const char* const BASEVALUES[] = {"attack", "magic", "hp", "hplost", "random", "hundred", nullptr};
const char* const SLOTS[] = {"none", "weapon", nullptr};
const char* const USEKINDS[] = {"normal", "consumed", "kept", nullptr};
const char* const SPELLKINDS[] = {"mp", "levelmp", "random", nullptr};
const char* const MOVES[] = {"still",       "wander", "pace",  "rightturns", "leftturns",
                             "randomturns", "chase",  "avoid", "inplace",    nullptr};
const char* const FACINGS[] = {"face", "faceandback", "none", nullptr};
const char* const PUSHES[] = {"none", "any", "vertical", "horizontal", "up", "right", "down", "left", nullptr};
const char* const ACTIVATIONS[] = {"use", "touch", "step", nullptr};
const char* const DIRECTIONS[] = {"north", "east", "south", "west", nullptr};
const char* const VEHICLETESTS[] = {"default", "A", "B", "AB", "AorB", "notA", "notB", "neither", "always", nullptr};
const char* const SELLTYPES[] = {"normal", "unlimited", "grow", "refuse", nullptr};
const char* const SERVICES[] = {"buy", "sell", "hire", "inn", "equip", "save", "map", "team", nullptr};
const char* const EDGES[] = {"crop", "wrap", "tile", nullptr};
const char* const STATEMODES[] = {"forget", "remember", "reload", nullptr};
const char* const ANIMOPS[] = {"end", "up", "down", "right", "left", "wait", "iftag", nullptr};
// Positions are bit numbers in word 101 of the general data: "caravan" is bit 1 and sets 2,
// "teammode" is bit 5 and sets 32. The fifteen names take bits 0 to 14, so they fit in that one
// word.
const char* const OPTIONBITS[] = {"pausebattlemenus", "caravan",        "levelupkeepshp",  "levelupkeepsmp",
                                  "innskipsdead",     "teammode",       "noreadymeters",   "nohpbars",
                                  "nodebugkeys",      "levelupbonuses", "rerunscripts",    "skiptitle",
                                  "skipload",         "pauseheromenus", "nobattlepointer", nullptr};

// Stats and spell lists are missing here because their layout needs the custom handler in
// readrecords: stats take words 23 to 46 and spells words 47 to 238, both between the fields of
// this table. The three element groups share word 240 and the next, at bits 0, 8 and 16, and the
// two name flags follow at bits 24 and 25.
const Field HEROFIELDS[] = {{"name", F_CHARS, 0, 16},     {"battlepicture", F_REF, 17, PT0},
                            {"battlepalette", F_PAL, 18}, {"picture", F_REF, 19, PT0 + 4},
                            {"palette", F_PAL, 20},       {"level", F_INT, 21},
                            {"weapon", F_REF, 22, ITEM},  {"weak", F_ELEMS, 240, 0},
                            {"strong", F_ELEMS, 240, 8},  {"absorb", F_ELEMS, 240, 16},
                            {"askname", F_BIT, 240, 24},  {"rename", F_BIT, 240, 25},
                            {"havetag", F_TAG, 292},      {"alivetag", F_TAG, 293},
                            {"leadertag", F_TAG, 294},    {"partytag", F_TAG, 295},
                            {"maxname", F_INT, 296},      {nullptr, F_INT, 0}};

// "picture" and "steal" are handled in readrecords, since the first depends on the size and the
// second is a map. The 80 bits from word 74 end with word 78, just before "ondeath", and the named
// flags are bits of that same block, so "norun: yes" and "bits: [57]" do the same.
const Field ENEMYFIELDS[] = {{"name", F_CHARS, 0, 16},
                             {"palette", F_PAL, 54},
                             {"size", F_ENUM, 55, 0, 0, SIZES},
                             {"gold", F_INT, 56},
                             {"exp", F_INT, 57},
                             {"item", F_REF, 58, ITEM},
                             {"itemchance", F_INT, 59},
                             {"rareitem", F_REF, 60, ITEM},
                             {"rarechance", F_INT, 61},
                             {"stats", F_STATS, 62},
                             {"weak", F_ELEMS, 74, 0},
                             {"strong", F_ELEMS, 74, 8},
                             {"absorb", F_ELEMS, 74, 16},
                             {"bits", F_BITS, 74, 0, 80},
                             {"harmedbycures", F_BIT, 74, 54},
                             {"loseturn", F_BIT, 74, 55},
                             {"anchor", F_BIT, 74, 56},
                             {"norun", F_BIT, 74, 57},
                             {"diesalone", F_BIT, 74, 58},
                             {"slides", F_BIT, 74, 59},
                             {"ignored", F_BIT, 74, 60},
                             {"untargetable", F_BIT, 74, 61},
                             {"ondeath", F_REF1, 79, ENEMY},
                             {"onkill", F_REF1, 80, ENEMY},
                             {"onhit", F_REF1, 82, ENEMY},
                             {"onspawncount", F_INT, 91},
                             {"whenalone", F_REF1, 81, ENEMY},
                             {"attacks", F_REFS1, 92, ATTACK, 5},
                             {"desperate", F_REFS1, 97, ATTACK, 5},
                             {"aloneattacks", F_REFS1, 102, ATTACK, 5},
                             {nullptr, F_INT, 0}};

// The named flags and the elements lie inside the 64 bits of "bits", words 20 to 23. Elements
// start at bit 5 there, so they take bits 5 to 12, between "steal" at bit 4 and "exacthits" at bit
// 49.
const Field ATTACKFIELDS[] = {{"picture", F_REF, 0, PT0 + 6},
                              {"palette", F_PAL, 1},
                              {"frames", F_ENUM, 2, 0, 0, FRAMEORDERS},
                              {"target", F_ENUM, 3, 0, 0, TARGETCLASSES},
                              {"targets", F_ENUM, 4, 0, 0, TARGETSETTINGS},
                              {"damage", F_ENUM, 5, 0, 0, DAMAGEFORMULAS},
                              {"aim", F_ENUM, 6, 0, 0, AIMFORMULAS},
                              {"base", F_ENUM, 7, 0, 0, BASEVALUES},
                              {"mp", F_INT, 8},
                              {"hp", F_INT, 9},
                              {"money", F_INT, 10},
                              {"extra", F_INT, 11},
                              {"chain", F_REF1, 12, ATTACK},
                              {"chainchance", F_INT, 13},
                              {"attackermotion", F_INT, 14},
                              {"spritemotion", F_INT, 15},
                              {"delay", F_INT, 16},
                              {"hits", F_INT, 17},
                              {"targetstat", F_ENUM, 18, 0, 0, TARGETSTATS},
                              {"bits", F_BITS, 20, 0, 64},
                              {"elements", F_ELEMS, 20, 5},
                              {"cure", F_BIT, 20, 0},
                              {"divided", F_BIT, 20, 1},
                              {"absorbs", F_BIT, 20, 2},
                              {"steal", F_BIT, 20, 4},
                              {"exacthits", F_BIT, 20, 49},
                              {"autotarget", F_BIT, 20, 54},
                              {"showname", F_BIT, 20, 55},
                              {"nonumber", F_BIT, 20, 56},
                              {"fieldusable", F_BIT, 20, 59},
                              {"novariation", F_BIT, 20, 61},
                              {"escape", F_BIT, 20, 63},
                              {"name", F_CHARS, 24, 10},
                              {"captiontime", F_INT, 36},
                              {"caption", F_WORDS, 37, 38},
                              {"captiondelay", F_INT, 57},
                              {"defencestat", F_INT, 58},
                              {"bits2", F_BITS, 65, 0, 16},
                              {"description", F_WORDS, 73, 38},
                              {"sound", F_REF1, 99, SFX},
                              {nullptr, F_INT, 0}};

const Field ITEMFIELDS[] = {{"name", F_CHARS, 0, 8},
                            {"description", F_CHARS, 9, 36},
                            {"price", F_INT, 46},
                            {"battleuse", F_REF1, 47, ATTACK},
                            {"weaponattack", F_REF1, 48, ATTACK},
                            {"slot", F_ENUM, 49, 0, 0, SLOTS},
                            {"teaches", F_REF1, 50, ATTACK},
                            {"weaponpicture", F_REF, 52, PT0 + 5},
                            {"weaponpalette", F_PAL, 53},
                            {"bonus", F_STATS, 54},
                            {"equipby", F_HEROBITS, 66},
                            {"bits", F_BITS, 70, 0, 80},
                            {"weak", F_ELEMS, 70, 0},
                            {"strong", F_ELEMS, 70, 8},
                            {"absorb", F_ELEMS, 70, 16},
                            {"usekind", F_ENUM, 73, 0, 0, USEKINDS},
                            {"havetag", F_TAG, 74},
                            {"invtag", F_TAG, 75},
                            {"equiptag", F_TAG, 76},
                            {"activetag", F_TAG, 77},
                            {nullptr, F_INT, 0}};

// The enemies fill words 0 to 31, eight places of four words, and are read by the custom handler;
// the table starts right behind them.
const Field FORMATIONFIELDS[] = {{"backdrop", F_REF, 32, BACKDROP},
                                 {"music", F_SONG, 33},
                                 {"backdropframes", F_INT, 34},
                                 {"backdropticks", F_INT, 35},
                                 {nullptr, F_INT, 0}};
// The twenty formations follow the rate in words 1 to 20, each stored as number + 1, so unused
// places are 0.
const Field FSETFIELDS[] = {{"rate", F_INT, 0}, {"formations", F_REFS1, 1, FORMATION, 20}, {nullptr, F_INT, 0}};
const Field SHOPFIELDS[] = {
    {"name", F_CHARS, 0, 15}, {"innprice", F_INT, 18}, {"innscript", F_REF, 19, SCRIPT}, {nullptr, F_INT, 0}};
// Used after the entry has been given its item or hero: the name and prices copied from that
// record are in place by then, and a field named here replaces the copy.
const Field STOCKFIELDS[] = {{"name", F_CHARS, 0, 16}, {"stock", F_INT, 19},
                             {"showif", F_TAG, 20},    {"sellif", F_TAG, 21},
                             {"buytag", F_TAG, 22},    {"selltag", F_TAG, 23},
                             {"price", F_INT, 24},     {"selltype", F_ENUM, 26, 0, 0, SELLTYPES},
                             {"sellprice", F_INT, 27}, {"sellgives", F_REF1, 28, ITEM},
                             {nullptr, F_INT, 0}};
const Field VEHICLEFIELDS[] = {{"name", F_CHARS, 0, 7},
                               {"speed", F_INT, 8},
                               {"passwalls", F_BIT, 9, 0},
                               {"steponnpcs", F_BIT, 9, 2},
                               {"doors", F_BIT, 9, 3},
                               {"drawleader", F_BIT, 9, 4},
                               {"drawparty", F_BIT, 9, 5},
                               {"walkoff", F_BIT, 9, 6},
                               {"walkahead", F_BIT, 9, 7},
                               {"noshadow", F_BIT, 9, 8},
                               {"tag", F_TAG, 14},
                               {"walltest", F_ENUM, 17, 0, 0, VEHICLETESTS},
                               {"blocktest", F_ENUM, 18, 0, 0, VEHICLETESTS},
                               {"boardtest", F_ENUM, 19, 0, 0, VEHICLETESTS},
                               {"dismounttest", F_ENUM, 20, 0, 0, VEHICLETESTS},
                               {"height", F_INT, 21},
                               {nullptr, F_INT, 0}};
// "textbox" and "script" are stored as the plain number because boxes are numbered from 1, and a
// script number comes from the compiler; "item" and "vehicle" count from 0 and are therefore
// stored with 1 added.
const Field NPCFIELDS[] = {{"picture", F_REF, 0, PT0 + 4},
                           {"palette", F_PAL, 1},
                           {"move", F_ENUM, 2, 0, 0, MOVES},
                           {"speed", F_INT, 3},
                           {"textbox", F_REF, 4, TEXTBOX},
                           {"facing", F_ENUM, 5, 0, 0, FACINGS},
                           {"item", F_REF1, 6, ITEM},
                           {"push", F_ENUM, 7, 0, 0, PUSHES},
                           {"activation", F_ENUM, 8, 0, 0, ACTIVATIONS},
                           {"tag1", F_TAG, 9},
                           {"tag2", F_TAG, 10},
                           {"onetime", F_INT, 11},
                           {"script", F_REF, 12, SCRIPT},
                           {"scriptarg", F_INT, 13},
                           {"vehicle", F_REF1, 14, VEHICLE},
                           {nullptr, F_INT, 0}};

// ----- Sections: a list given inline in game.yaml or as a file name -----

struct Section {
  // The file is kept beside the list because the nodes do not know which file they came from;
  // whoever walks the list sets r.file from it so that messages name the right one.
  std::string file;
  YAML::Node list;
};

// A scalar under the key is a file name and is loaded; anything else is the list itself. A missing
// key gives an empty node, which the users of a section treat as no entries. The result is checked
// to be a list or empty, with the fault placed in whichever file held it.
Section section(Reader& r, const YAML::Node& game, const std::string& key) {
  Section s{"game.yaml", YAML::Node()};
  const YAML::Node n = game[key];
  if (!n) return s;
  r.file = "game.yaml";
  if (n.IsScalar()) {
    s.file = n.Scalar();
    if (!fileexists(r.folder + s.file)) fail(r, n, key, "cannot read " + s.file);
    s.list = loadyaml(r, s.file);
    // loadyaml has moved r.file to the section's file, while the caller goes on with nodes of
    // game.yaml.
    r.file = "game.yaml";
  } else {
    s.list = n;
  }
  if (!s.list.IsNull() && !s.list.IsSequence()) {
    r.file = s.file;
    fail(r, s.list, key, "a list is needed");
  }
  return s;
}

// Names of the entries of a list: "id", else "name"; numbered from first.
void collectnames(Reader& r, const Section& s, Kind kind, int first) {
  // An entry without a name is skipped but still counted, so the numbers agree with the positions
  // at which the records are stored later. With first 0, the third entry is number 2 even if the
  // two before it have no name.
  r.file = s.file;
  if (!s.list.IsSequence()) return;
  for (size_t i = 0; i < s.list.size(); ++i) {
    const YAML::Node e = s.list[i];
    const YAML::Node id = e.IsMap() ? (e["id"] ? e["id"] : e["name"]) : YAML::Node();
    if (id && id.IsScalar()) {
      // Two entries with one name would make references depend on which came last, so the second
      // is refused. The name field counts as the id when there is no id, hence two enemies shown
      // under the same name need ids of their own.
      if (r.names[kind].count(id.Scalar()))
        fail(r, id, "id", std::string("a second ") + KINDNAMES[kind] + " named '" + id.Scalar() + "'");
      r.names[kind][id.Scalar()] = static_cast<int>(i) + first;
    }
  }
}

// ----- Pictures -----

void readpictures(Reader& r, const YAML::Node& game) {
  // Fills palette, font, tilesets, backdrops and sprites, in that order. The palette has to be
  // first: the matcher made below turns the colours of later pictures into numbers of g.master, so
  // a palette read after them would no longer fit the pixels already converted.
  GameData& g = *r.g;
  r.file = "game.yaml";
  g.master = defaultmasterpalette();
  if (game["palette"]) {
    Picture p = readpicture(r, game["palette"], "palette");
    std::string error;
    if (!picturetopalette(p, g.master, error)) fail(r, game["palette"], "palette", error);
  }
  if (game["font"]) {
    Picture p = readpicture(r, game["font"], "font");
    std::string error;
    if (!picturetofont(p, g.font, error)) fail(r, game["font"], "font", game["font"].Scalar() + ": " + error);
  }
  // Points at g.master and the caller's warnings, and is used for the rest of this function. Its
  // text "what" is set to the picture's file name before each conversion, so that a warning can
  // name the picture concerned.
  ColourMatcher m;
  m.palette = &g.master;
  m.warnings = r.warnings;

  Section tilesets = section(r, game, "tilesets");
  r.file = tilesets.file;
  for (const YAML::Node& t : tilesets.list) {
    if (!t.IsMap() || !t["picture"]) fail(r, t, "tilesets", "each tileset needs a picture");
    static const char* const KEYS[] = {"id", "picture", "walls", "animations", nullptr};
    checkkeys(r, t, KEYS, "tilesets");
    Picture p = readpicture(r, t["picture"], "picture");
    if (p.width % 20 != 0 || p.height % 20 != 0)
      fail(r, t["picture"], "picture", "a tileset picture is a grid of 20x20 tiles (16 a row, 10 rows at most)");
    m.what = t["picture"].Scalar();
    std::vector<uint8_t> page;
    std::string error;
    if (!picturetopage(p, m, page, error)) fail(r, t["picture"], "picture", error);
    g.tilesets.push_back(page);
    // A table of tile animations is stored for every tileset, all zero when none are given, so
    // that tileanims and tilesets keep the same numbering.
    IntArray tap(TAPLUMPWORDS, 0);
    if (t["animations"]) {
      const YAML::Node a = t["animations"];
      if (!a.IsSequence() || a.size() > 2) fail(r, a, "animations", "a list of at most two patterns is needed");
      for (size_t i = 0; i < a.size(); ++i) {
        // A pattern takes 20 words: the start tile, the pausing tag, nine operation codes from
        // word 2 and nine arguments from word 11. The second pattern starts at word 20, so its
        // third operation is in word 24 and the argument of it in word 33. The limits of two
        // patterns and nine operations keep the writes within these blocks.
        int w = static_cast<int>(i) * 20;
        static const char* const KEYS[] = {"start", "pauseif", "ops", nullptr};
        checkkeys(r, a[i], KEYS, "animations");
        if (a[i]["start"]) tap[w] = asint(r, a[i]["start"], "start", 0, 159);
        if (a[i]["pauseif"]) tap[w + 1] = tagvalue(r, a[i]["pauseif"], "pauseif");
        const YAML::Node ops = a[i]["ops"];
        if (ops) {
          if (!ops.IsSequence() || ops.size() > 9) fail(r, ops, "ops", "a list of at most nine operations is needed");
          for (size_t k = 0; k < ops.size(); ++k) {
            const YAML::Node op = ops[k];
            if (!op.IsSequence() || op.size() < 1 || op.size() > 2)
              fail(r, op, "ops", "each operation is [name, argument]");
            tap[w + 2 + k] = enumval(r, op[0], ANIMOPS, "ops");
            // Code 6 is "iftag" in ANIMOPS, whose argument is a tag and may be given by name; the
            // other codes take a plain number. The test reads the code stored just above, so the
            // order of the two statements matters.
            if (op.size() == 2)
              tap[w + 11 + k] = tap[w + 2 + k] == 6 ? tagvalue(r, op[1], "ops") : asint(r, op[1], "ops");
          }
        }
      }
    }
    g.tileanims.push_back(tap);
  }

  if (g.tilesets.empty()) {
    // A game without tilesets gets one where tile t is a square of colour t,
    // so that a map drawn with plain numbers can be seen.
    std::vector<uint8_t> page(64000, 0);
    // The page is 320 pixels wide with 16 tiles in a row. Tile 37 is in row 2, column 5, so its
    // first pixel is at 40 * 320 + 100 = 12900. The 160 tiles make ten rows of 20 lines, which is
    // exactly the 64000 bytes of the page.
    for (int t = 0; t < 160; ++t)
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
          page[static_cast<size_t>(((t / 16) * 20 + y) * 320 + (t % 16) * 20 + x)] = static_cast<uint8_t>(t);
    g.tilesets.push_back(page);
    g.tileanims.push_back(IntArray(TAPLUMPWORDS, 0));
  }

  Section backdrops = section(r, game, "backdrops");
  r.file = backdrops.file;
  for (const YAML::Node& b : backdrops.list) {
    if (!b.IsMap() || !b["picture"]) fail(r, b, "backdrops", "each backdrop needs a picture");
    static const char* const KEYS[] = {"id", "picture", nullptr};
    checkkeys(r, b, KEYS, "backdrops");
    Picture p = readpicture(r, b["picture"], "picture");
    m.what = b["picture"].Scalar();
    std::vector<uint8_t> page;
    std::string error;
    if (!picturetopage(p, m, page, error)) fail(r, b["picture"], "picture", error);
    g.backdrops.push_back(page);
  }

  if (game["sprites"]) {
    static const char* const KEYS[] = {"pt0", "pt1", "pt2", "pt3", "pt4", "pt5", "pt6", nullptr};
    r.file = "game.yaml";
    if (!game["sprites"].IsMap()) fail(r, game["sprites"], "sprites", "a map of pt0 .. pt6: sheets is needed");
    checkkeys(r, game["sprites"], KEYS, "sprites");
  }
  // The loop runs over the seven types in turn and not over the source, so a type left out keeps
  // an empty list. Sheets of one type are joined: the number of a picture counts on from the
  // sheets before it.
  for (int k = 0; k < 7; ++k) {
    std::string key = "pt" + std::to_string(k);
    if (!game["sprites"] || !game["sprites"][key]) continue;
    r.file = "game.yaml";
    const YAML::Node sheets = game["sprites"][key];
    if (!sheets.IsSequence()) fail(r, sheets, key, "a list of sprite sheets is needed");
    for (const YAML::Node& sh : sheets) {
      static const char* const KEYS[] = {"picture", "names", nullptr};
      checkkeys(r, sh, KEYS, key);
      const YAML::Node pic = sh.IsMap() ? sh["picture"] : sh;
      Picture p = readpicture(r, pic, key);
      m.what = pic.Scalar();
      std::vector<SpriteSet> sets;
      std::string error;
      if (!picturetosprites(p, k, m, sets, error)) fail(r, pic, key, pic.Scalar() + ": " + error);
      const YAML::Node names = sh.IsMap() ? sh["names"] : YAML::Node();
      if (names && (!names.IsSequence() || names.size() > sets.size()))
        fail(r, names, "names", "a list of at most one name a row of the sheet is needed");
      for (size_t i = 0; i < sets.size(); ++i) {
        // Taken before the record is added, so it is the index that the new record will have. The
        // same number is given to the name, which makes the names usable by the records read
        // afterwards.
        int number = static_cast<int>(g.sprites[k].size());
        if (names && i < names.size()) {
          // Names must differ within one type, over all its sheets; the same name may be used
          // again for another type, since every type has a table of its own.
          if (r.names[PT0 + k].count(names[i].Scalar())) fail(r, names[i], "names", "a second picture of that name");
          r.names[PT0 + k][names[i].Scalar()] = number;
        }
        g.sprites[k].push_back(sets[i].record);
        // The set's colours become a 16-colour palette (shared when equal).
        std::vector<uint8_t> pal(sets[i].palette, sets[i].palette + 16);
        int pn = -1;
        for (size_t q = 0; q < g.palettes16.size() && pn < 0; ++q)
          if (g.palettes16[q] == pal) pn = static_cast<int>(q);
        // No equal palette was found in the search above, so a new one is added. Sprites with the
        // same sixteen colours in the same order thus share one number; the same colours in
        // another order make a second palette.
        if (pn < 0) {
          pn = static_cast<int>(g.palettes16.size());
          g.palettes16.push_back(pal);
        }
        // defpal runs side by side with sprites[k]: entry n is the palette number that belongs to
        // picture n, so both lists must grow together.
        g.defpal[k].push_back(pn);
      }
    }
  }
}

// ----- Records -----

template <typename Fill>
void readlist(Reader& r, const Section& s, std::vector<IntArray>& out, int words, const std::string& what, Fill fill) {
  // Makes a zeroed record of the given length for each entry, lets fill read into it and adds it
  // to out. Every entry adds one record, in order, which keeps the positions equal to the numbers
  // given out by collectnames. A missing list adds nothing.
  r.file = s.file;
  if (!s.list.IsSequence()) return;
  for (const YAML::Node& e : s.list) {
    IntArray rec(static_cast<size_t>(words), 0);
    r.file = s.file;
    fill(e, rec);
    out.push_back(rec);
  }
}

// A script name or number; 0 when the node is "none".
int scriptref(const Reader& r, const YAML::Node& n, const std::string& field) {
  // Unlike ref1 nothing is added to the number, so 0 stands for no script. Names can be found here
  // once readgame has compiled the scripts.
  if (n.IsScalar() && n.Scalar() == "none") return 0;
  return ref(r, n, SCRIPT, field);
}

void readrecords(Reader& r, const YAML::Node& game, const Section& heroes, const Section& enemies,
                 const Section& attacks, const Section& items, const Section& formations, const Section& fsets,
                 const Section& vehicles, const Section& shops) {
  // Attacks, items and heroes are read before the shops because stock entries copy names and
  // prices out of the finished records. References between the lists need no such order: they go
  // through the name tables, which are complete before this is called.
  GameData& g = *r.g;
  readlist(r, attacks, g.attacks, ATTACKLUMPWORDS, "attack", [&](const YAML::Node& e, IntArray& rec) {
    // -1 is the default palette; the zero that a new record starts with would mean palette 0.
    // Items, heroes and enemies below get the same start value in their palette words.
    rec[1] = -1;
    rec[17] = 1;  // one hit unless the source says otherwise
    readrecord(r, e, rec, ATTACKFIELDS, "attack", nocustom);
  });
  readlist(r, items, g.items, ITEMLUMPWORDS, "item", [&](const YAML::Node& e, IntArray& rec) {
    rec[53] = -1;
    readrecord(r, e, rec, ITEMFIELDS, "item", [&](const std::string& key, const YAML::Node& v) {
      if (key != "use") return false;
      // One word serves two uses, told apart by the sign: attack 4 is stored as 5 and textbox 4 as
      // -4. The box needs no shift, because the numbering of boxes starts at 1 and 0 is left for
      // no use at all.
      if (v.IsMap() && v["textbox"])
        rec[51] = -ref(r, v["textbox"], TEXTBOX, "use.textbox");
      else
        rec[51] = ref1(r, v, ATTACK, "use");
      return true;
    });
  });
  readlist(r, heroes, g.heroes, HEROLUMPWORDS, "hero", [&](const YAML::Node& e, IntArray& rec) {
    rec[18] = rec[20] = -1;
    readrecord(r, e, rec, HEROFIELDS, "hero", [&](const std::string& key, const YAML::Node& v) {
      if (key == "stats") {
        if (!v.IsMap()) fail(r, v, "stats", "a map of stat: [level 0, level 99] is needed");
        for (auto it = v.begin(); it != v.end(); ++it) {
          // Each stat has two words, its value at level 0 and at level 99, from word 23 on:
          // "speed" is stat 8 and goes to words 39 and 40. A single number in place of the pair is
          // stored in both, which gives a stat that does not grow.
          int s = enumval(r, it->first, STATNAMES, "stats");
          const YAML::Node pair = it->second;
          std::string f = "stats." + it->first.Scalar();
          if (pair.IsSequence() && pair.size() == 2) {
            rec[23 + 2 * s] = asint(r, pair[0], f);
            rec[24 + 2 * s] = asint(r, pair[1], f);
          } else {
            rec[23 + 2 * s] = rec[24 + 2 * s] = asint(r, pair, f);
          }
        }
        return true;
      }
      if (key == "spells") {
        if (!v.IsSequence() || v.size() > 4) fail(r, v, "spells", "a list of at most four spell lists is needed");
        for (size_t L = 0; L < v.size(); ++L) {
          const YAML::Node list = v[L];
          // Each spell list has 24 places of two words, so the lists start at words 47, 95, 143
          // and 191 and the last ends at 238. The names lie elsewhere, eleven words apart from
          // word 243, and the kinds in words 288 to 291.
          int base = 47 + 48 * static_cast<int>(L);
          // Reuses readrecord for a part of the hero: the same rec is passed on, so the word
          // numbers, also those under "words" in a spell list, count from the start of the hero
          // and not from the list.
          readrecord(r, list, rec, NOFIELDS, "spells", [&](const std::string& k, const YAML::Node& x) {
            if (k == "name") {
              putchars(r, x, rec, 243 + 11 * static_cast<int>(L), 10, "spells.name");
            } else if (k == "kind") {
              rec[288 + L] = enumval(r, x, SPELLKINDS, "spells.kind");
            } else if (k == "list") {
              if (!x.IsSequence() || x.size() > 24) fail(r, x, "spells.list", "at most 24 spells");
              for (size_t q = 0; q < x.size(); ++q) {
                const YAML::Node sp = x[q];
                const YAML::Node at = sp.IsMap() ? sp["attack"] : sp;
                rec[base + 2 * q] = ref1(r, at, ATTACK, "spells.list");
                // The level is stored with 1 added, so a spell learned at level 0 is stored as 1
                // and a place without a level stays 0. The two cases would look the same without
                // the shift.
                if (sp.IsMap() && sp["level"]) rec[base + 2 * q + 1] = asint(r, sp["level"], "level", 0, 99) + 1;
              }
            } else {
              return false;
            }
            return true;
          });
        }
        return true;
      }
      return false;
    });
  });
  readlist(r, enemies, g.enemies, ENEMYLUMPWORDS, "enemy", [&](const YAML::Node& e, IntArray& rec) {
    rec[54] = -1;
    readrecord(r, e, rec, ENEMYFIELDS, "enemy", [&](const std::string& key, const YAML::Node& v) {
      if (key == "picture") {
        // The size is looked up in the entry itself, since "picture" may stand before "size" in
        // the source. It chooses the list in which the picture is searched: small is PT0 + 1,
        // medium PT0 + 2 and large PT0 + 3. A number outside 0 to 2 is refused because it would
        // lead to another kind.
        int size = e["size"] ? enumval(r, e["size"], SIZES, "size") : 0;
        if (size < 0 || size > 2) fail(r, e["size"], "size", "small, medium or large");
        rec[53] = ref(r, v, static_cast<Kind>(PT0 + 1 + size), "picture");
        return true;
      }
      if (key == "steal") {
        if (!v.IsMap()) fail(r, v, "steal", "a map is needed");
        // Word 17 tells how stealing works: -1 for not at all, 0 when there is an item and 1 for
        // "always". A steal map without "item" or "always" leaves it at -1.
        rec[17] = -1;
        for (auto it = v.begin(); it != v.end(); ++it) {
          std::string k = it->first.Scalar();
          if (k == "item") {
            rec[18] = ref(r, it->second, ITEM, "steal.item");
            // Raises the word from -1 only, so that an "always: yes" standing before "item" is not
            // undone.
            if (rec[17] < 0) rec[17] = 0;
          } else if (k == "chance") {
            rec[19] = asint(r, it->second, "steal.chance", 0, 100);
          } else if (k == "rareitem") {
            rec[20] = ref(r, it->second, ITEM, "steal.rareitem");
          } else if (k == "rarechance") {
            rec[21] = asint(r, it->second, "steal.rarechance", 0, 100);
          } else if (k == "always") {
            rec[17] = asbool(r, it->second, "steal.always") ? 1 : 0;
          } else {
            fail(r, it->first, "steal", "unknown field '" + k + "'");
          }
        }
        return true;
      }
      return false;
    });
  });
  readlist(r, formations, g.formations, FORMATIONLUMPWORDS, "formation", [&](const YAML::Node& e, IntArray& rec) {
    readrecord(r, e, rec, FORMATIONFIELDS, "formation", [&](const std::string& key, const YAML::Node& v) {
      if (key != "enemies") return false;
      if (!v.IsSequence() || v.size() > 8) fail(r, v, "enemies", "a list of at most eight enemies is needed");
      for (size_t i = 0; i < v.size(); ++i) {
        const YAML::Node en = v[i];
        if (!en.IsMap()) fail(r, en, "enemies", "each entry is {enemy, x, y}");
        static const char* const KEYS[] = {"enemy", "x", "y", nullptr};
        checkkeys(r, en, KEYS, "enemies");
        // An entry without an enemy is an empty place: an enemy added during
        // the battle appears there.
        if (en["enemy"]) rec[4 * i] = ref1(r, en["enemy"], ENEMY, "enemies.enemy");
        if (en["x"]) rec[4 * i + 1] = asint(r, en["x"], "enemies.x");
        if (en["y"]) rec[4 * i + 2] = asint(r, en["y"], "enemies.y");
      }
      return true;
    });
  });
  readlist(r, fsets, g.formationsets, FORMATIONSETLUMPWORDS, "formation set",
           [&](const YAML::Node& e, IntArray& rec) { readrecord(r, e, rec, FSETFIELDS, "formation set", nocustom); });
  // Turns an action into one number, in one of two codings chosen by keys. For the two vehicle
  // keys the fixed actions are -2, -1 and 0 and a script is its own number; for boarding and
  // dismounting a script is negative, a textbox positive and 0 is nothing. The two must not be
  // mixed, since the same number has another meaning in each.
  auto action = [&](const YAML::Node& v, const std::string& field, bool keys) {
    // Vehicle key actions: nothing, menu, dismount or a script.
    if (keys && v.IsScalar()) {
      if (v.Scalar() == "nothing") return -2;
      if (v.Scalar() == "menu") return -1;
      if (v.Scalar() == "dismount") return 0;
    }
    if (!keys && v.IsScalar() && v.Scalar() == "nothing") return 0;
    if (v.IsMap() && v["script"]) return keys ? scriptref(r, v["script"], field) : -scriptref(r, v["script"], field);
    if (!keys && v.IsMap() && v["textbox"]) return ref(r, v["textbox"], TEXTBOX, field);
    fail(r, v, field,
         keys ? "nothing, menu, dismount or {script: name} is needed"
              : "nothing, {script: name} or {textbox: name} is needed");
  };
  readlist(r, vehicles, g.vehicles, VEHICLELUMPWORDS, "vehicle", [&](const YAML::Node& e, IntArray& rec) {
    // Start values for fields left out: speed 4, the use key dismounts (0) and the menu key opens
    // the menu (-1). They are set before readrecord so that the source can replace them.
    rec[8] = 4;
    rec[12] = 0;
    rec[13] = -1;
    readrecord(r, e, rec, VEHICLEFIELDS, "vehicle", [&](const std::string& key, const YAML::Node& v) {
      if (key == "encounters") {
        if (v.IsScalar() && v.Scalar() == "none")
          rec[11] = -1;
        else if (v.IsScalar() && v.Scalar() == "map")
          rec[11] = 0;
        else
          rec[11] = ref1(r, v, FSET, "encounters");
      } else if (key == "usekey") {
        rec[12] = action(v, "usekey", true);
      } else if (key == "menukey") {
        rec[13] = action(v, "menukey", true);
      } else if (key == "onboard") {
        rec[15] = action(v, "onboard", false);
      } else if (key == "ondismount") {
        rec[16] = action(v, "ondismount", false);
      } else {
        return false;
      }
      return true;
    });
  });
  // Shops and their stock.
  r.file = shops.file;
  // Shops do not go through readlist because each entry produces two records, the shop and its
  // block of stock, which are added together so that one number finds both.
  if (shops.list.IsSequence()) {
    for (const YAML::Node& e : shops.list) {
      IntArray rec(SHOPLUMPWORDS, 0);
      IntArray stock(STOCKLUMPENTRIES * STOCKLUMPWORDS, 0);
      int entries = 0;
      readrecord(r, e, rec, SHOPFIELDS, "shop", [&](const std::string& key, const YAML::Node& v) {
        if (key == "services") {
          if (!v.IsSequence()) fail(r, v, "services", "a list is needed");
          // Every service sets the bit of its position in SERVICES: [buy, inn] gives 1 + 8 = 9.
          // Naming a service twice changes nothing.
          for (const YAML::Node& s : v) rec[17] |= 1 << enumval(r, s, SERVICES, "services");
          return true;
        }
        if (key != "stock") return false;
        if (!v.IsSequence() || v.size() > 50) fail(r, v, "stock", "a list of at most 50 entries is needed");
        for (size_t i = 0; i < v.size(); ++i) {
          IntArray ent(STOCKLUMPWORDS, 0);
          const YAML::Node se = v[i];
          if (!se.IsMap() || (!se["item"] && !se["hero"])) fail(r, se, "stock", "each entry names an item or a hero");
          // Stock of -1 is the start value for an entry that does not give an amount, so that a
          // missing "stock" differs from a stock of 0. The field in the table replaces it.
          ent[19] = -1;
          // When both keys are present the item wins and the hero is not looked at. Word 17 holds
          // 0 for an item and 1 for a hero, and word 18 the plain number, without the shift by
          // one.
          if (se["item"]) {
            int it = ref(r, se["item"], ITEM, "stock.item");
            ent[17] = 0;
            ent[18] = it;
            // An item given by number may lie beyond the list, which has not been padded yet at
            // this point; such an entry simply gets no copied name or prices.
            if (it < static_cast<int>(g.items.size())) {
              writecharstring(ent, 0, readcharstring(g.items[it], 0, 8, 0), 16, 0);
              ent[24] = g.items[it][46];
              // The selling price starts at half the price, rounded down: an item of 25 sells for
              // 12. "price" and "sellprice" in the entry replace the two separately, so a new
              // price alone does not change the selling price.
              ent[27] = g.items[it][46] / 2;
            }
          } else {
            int h = ref(r, se["hero"], HERO, "stock.hero");
            ent[17] = 1;
            ent[18] = h;
            if (h < static_cast<int>(g.heroes.size()))
              writecharstring(ent, 0, readcharstring(g.heroes[h], 0, 16, 0), 16, 0);
          }
          // The item or hero was dealt with above and is let through here, since returning false
          // would report it as an unknown field.
          readrecord(r, se, ent, STOCKFIELDS, "stock", [&](const std::string& k, const YAML::Node& x) {
            if (k == "item" || k == "hero") return true;
            if (k == "tradein") {
              if (!x.IsSequence() || x.size() > 4) fail(r, x, "tradein", "a list of at most four {item, count}");
              // The four item and count pairs are not spaced evenly, the first being 25 and 30, so
              // the places are listed. Counts are stored less 1: a count of 3 is stored as 2, and
              // an item without a count is stored as 0, meaning one.
              const int words[4] = {25, 31, 33, 35}, counts[4] = {30, 32, 34, 36};
              for (size_t q = 0; q < x.size(); ++q) {
                const YAML::Node ti = x[q];
                ent[words[q]] = ref1(r, ti.IsMap() ? ti["item"] : ti, ITEM, "tradein");
                ent[counts[q]] = (ti.IsMap() && ti["count"]) ? asint(r, ti["count"], "tradein.count", 1, 99) - 1 : 0;
              }
              return true;
            }
            if (k == "sellgivescount") {
              ent[29] = asint(r, x, k, 1, 99) - 1;
              return true;
            }
            return false;
          });
          // The entry is built in a record of its own and then copied into its place, so the word
          // numbers in the table count from the entry: entry i begins at i * STOCKLUMPWORDS in the
          // block.
          std::copy(ent.begin(), ent.end(), stock.begin() + static_cast<long>(i) * STOCKLUMPWORDS);
        }
        entries = static_cast<int>(v.size());
        return true;
      });
      // The number of the last entry and not the count, so a shop without stock holds -1. It is
      // written after readrecord and therefore also replaces a raw value given for word 16.
      rec[16] = entries - 1;
      g.shops.push_back(rec);
      g.stock.push_back(stock);
    }
  }
  (void)game;
}

// ----- Textboxes -----

void putbyteword(std::vector<uint8_t>& rec, size_t at, int v) {
  rec[at] = static_cast<uint8_t>(v & 255);
  rec[at + 1] = static_cast<uint8_t>((v >> 8) & 255);
}

// A conditional block: {if: condition, ...}, or a plain value for the one
// field of the block. Returns the condition word (always when "if" is absent).
int blockcondition(const Reader& r, const YAML::Node& v) {
  // -1 is the same value that tagvalue gives for "always". A block that is missing altogether
  // keeps a condition of 0, so a block written without "if" can still be told from one that was
  // not written.
  if (v.IsMap() && v["if"]) return tagvalue(r, v["if"], "if");
  return -1;
}

// Collects the box in three tables, cond, bits and look, and writes them at their places once the
// keys are done; text and choices go straight into the bytes. The text takes bytes 0 to 303, the
// conditions 305 to 346, the flags byte 348, the choices 349 to 383 and the look 386 to 399.
std::vector<uint8_t> readtextbox(Reader& r, const YAML::Node& e) {
  std::vector<uint8_t> rec(TEXTBOXLUMPBYTES, 0);
  int cond[21] = {};
  int bits = 0;
  int look[7] = {};
  // Most blocks are a pair: the condition at w and the value at then. Both are written in one call
  // so that a value is not left without its condition.
  auto setcond = [&](int w, int c, int then, int value) {
    cond[w] = c;
    cond[then] = value;
  };
  auto target = [&](const YAML::Node& v, const std::string& field) {
    // A textbox (>= 0) or a script (< 0).
    const YAML::Node b = v.IsMap() ? v["box"] : v;
    // A script is stored as a negative number and a box as its own number, so the sign tells them
    // apart. When both are given the script is taken.
    if (v.IsMap() && v["script"]) return -scriptref(r, v["script"], field + ".script");
    if (!b) fail(r, v, field, "{box: name} or {script: name} is needed");
    return ref(r, b, TEXTBOX, field);
  };
  if (!e.IsMap()) fail(r, e, "textboxes", "a map of fields is needed");
  for (auto it = e.begin(); it != e.end(); ++it) {
    std::string key = it->first.Scalar();
    const YAML::Node v = it->second;
    if (key == "id") continue;
    if (key == "text") {
      std::string text = asstring(r, v, "text");
      // A YAML block written with "|" ends with a line break, which would otherwise count as one
      // more, empty line. One break is removed, so eight lines of text fit and blank lines put on
      // purpose before the end are kept.
      if (!text.empty() && text.back() == '\n') text.pop_back();
      std::vector<std::string> lines;
      size_t start = 0;
      // Splits at line breaks and also keeps the piece after the last one, so an empty text gives
      // one empty line. substr gets npos for the last piece, because there is no break to measure
      // up to.
      while (true) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
      if (lines.size() > 8) fail(r, v, "text", "a textbox holds at most 8 lines");
      for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > 38)
          fail(r, v, "text", "line " + std::to_string(i + 1) + " is longer than 38 characters: '" + lines[i] + "'");
        for (size_t c = 0; c < lines[i].size(); ++c) rec[38 * i + c] = static_cast<uint8_t>(lines[i][c]);
      }
    } else if (key == "choice") {
      if (!v.IsSequence() || v.size() != 2) fail(r, v, "choice", "a list of two choices {text, tag} is needed");
      bits |= 1;
      for (int c = 0; c < 2; ++c) {
        const YAML::Node ch = v[c];
        std::string t = asstring(r, ch.IsMap() ? ch["text"] : ch, "choice.text");
        if (t.size() > 15) fail(r, ch, "choice.text", "'" + t + "' is longer than 15 characters");
        // A choice has 15 bytes for its text and two for its tag, the second starting 18 bytes
        // after the first. The tags are thus at bytes 364 and 382, and the length test keeps the
        // text from running into them.
        size_t at = c == 0 ? 349 : 367;
        for (size_t q = 0; q < t.size(); ++q) rec[at + q] = static_cast<uint8_t>(t[q]);
        if (ch.IsMap() && ch["tag"]) putbyteword(rec, at + 15, tagvalue(r, ch["tag"], "choice.tag"));
      }
    } else if (key == "instead") {
      setcond(0, blockcondition(r, v), 1, target(v, "instead"));
    } else if (key == "next") {
      setcond(11, blockcondition(r, v), 12, target(v, "next"));
    } else if (key == "settags") {
      const YAML::Node tags = v.IsMap() ? v["tags"] : v;
      if (!tags || !tags.IsSequence() || tags.size() > 2) fail(r, v, "settags", "a list of at most two tags is needed");
      // Has one condition for both tags, so it does not use setcond. With fewer than two tags the
      // remaining word stays 0.
      cond[2] = blockcondition(r, v);
      for (size_t i = 0; i < tags.size(); ++i) cond[3 + i] = tagvalue(r, tags[i], "settags");
    } else if (key == "battle") {
      const YAML::Node f = v.IsMap() ? v["formation"] : v;
      if (!f) fail(r, v, "battle", "{formation: name} is needed");
      setcond(5, blockcondition(r, v), 6, ref(r, f, FORMATION, "battle.formation"));
    } else if (key == "shop") {
      int value;
      // One number stands for three things: a shop is stored as number + 1, the refill without a
      // shop as 0 and an inn as its price made negative, so a night for 30 is -30. This is why an
      // inn must cost at least 1.
      if (v.IsMap() && v["inn"])
        value = -asint(r, v["inn"], "shop.inn", 1, 32767);
      else if (v.IsMap() && v["restore"])
        value = 0;
      else
        value = ref1(r, v.IsMap() ? v["shop"] : v, SHOP, "shop");
      setcond(7, blockcondition(r, v), 8, value);
    } else if (key == "hero") {
      if (!v.IsMap()) fail(r, v, "hero", "a map of add/remove/swapin/swapout/unlock/lock is needed");
      // The three kinds of change share one condition. The hero number is raised by 1 before the
      // sign is added, since hero 0 could not be made negative otherwise: adding hero 0 is 1 and
      // removing it is -1.
      cond[9] = blockcondition(r, v);
      for (auto h = v.begin(); h != v.end(); ++h) {
        std::string k = h->first.Scalar();
        if (k == "if") continue;
        int hero = ref(r, h->second, HERO, "hero." + k) + 1;
        // "add" and "remove" write the same word, as do the other two pairs, so when both of a
        // pair are given the one that stands later in the source remains.
        if (k == "add")
          cond[10] = hero;
        else if (k == "remove")
          cond[10] = -hero;
        else if (k == "swapin")
          cond[19] = hero;
        else if (k == "swapout")
          cond[19] = -hero;
        else if (k == "unlock")
          cond[20] = hero;
        else if (k == "lock")
          cond[20] = -hero;
        else
          fail(r, h->first, "hero", "unknown field '" + k + "'");
      }
    } else if (key == "money") {
      const YAML::Node a = v.IsMap() ? v["amount"] : v;
      if (!a) fail(r, v, "money", "{amount: n} is needed");
      setcond(13, blockcondition(r, v), 14, asint(r, a, "money"));
    } else if (key == "door") {
      const YAML::Node d = v.IsMap() ? v["door"] : v;
      if (!d) fail(r, v, "door", "{door: n} is needed");
      setcond(15, blockcondition(r, v), 16, asint(r, d, "door", 0, 99));
    } else if (key == "item") {
      if (!v.IsMap() || (!v["add"] && !v["remove"])) fail(r, v, "item", "{add: item} or {remove: item} is needed");
      setcond(17, blockcondition(r, v), 18,
              v["add"] ? ref1(r, v["add"], ITEM, "item.add") : -ref1(r, v["remove"], ITEM, "item.remove"));
    } else if (key == "position") {
      look[0] = asint(r, v, key);
    } else if (key == "shrink") {
      look[1] = asint(r, v, key);
    } else if (key == "colour" || key == "color") {
      look[2] = asint(r, v, key, 0, 255);
    } else if (key == "style") {
      look[3] = asint(r, v, key, 0, 15);
    } else if (key == "backdrop") {
      look[4] = ref1(r, v, BACKDROP, key);
    } else if (key == "music") {
      look[5] = songvalue(r, v, key, 0);
    } else if (key == "nobox") {
      // The flags only add their bit, so "no" is the same as leaving the key out. Together with
      // the choice flag they make up byte 348: a box with a choice and without a frame around it
      // holds 1 + 2 = 3.
      if (asbool(r, v, key)) bits |= 2;
    } else if (key == "solid") {
      if (asbool(r, v, key)) bits |= 4;
    } else if (key == "restoremusic") {
      if (asbool(r, v, key)) bits |= 8;
    } else {
      fail(r, it->first, "textbox", "unknown field '" + key + "'");
    }
  }
  for (int w = 0; w < 21; ++w) putbyteword(rec, 305 + 2 * w, cond[w]);
  rec[348] = static_cast<uint8_t>(bits);
  for (int w = 0; w < 7; ++w) putbyteword(rec, 386 + 2 * w, look[w]);
  return rec;
}

// ----- Maps -----

int passflags(const Reader& r, const YAML::Node& v, const std::string& field) {
  // The position gives the bit: north 1, east 2, south 4, west 8, then A, B, harm and overhead
  // from 16 to 128. The four walls come first, so "all" is 15 and leaves out the other four.
  static const char* const FLAGS[] = {"north", "east", "south", "west", "A", "B", "harm", "overhead", nullptr};
  if (v.IsScalar() && isinteger(v.Scalar())) return asint(r, v, field, 0, 255);
  if (v.IsScalar() && v.Scalar() == "all") return 15;
  if (v.IsScalar()) return 1 << enumval(r, v, FLAGS, field);
  if (!v.IsSequence()) fail(r, v, field, "a list of north, east, south, west, all, A, B, harm, overhead is needed");
  int bits = 0;
  // The bits are joined, so order and repeats do not matter: [north, harm] is 1 + 64 = 65 and
  // [all, A] is 15 + 16 = 31. An empty list gives 0, an open tile.
  for (const YAML::Node& f : v) bits |= (f.IsScalar() && f.Scalar() == "all") ? 15 : 1 << enumval(r, f, FLAGS, field);
  return bits;
}

// A fault at row y, column x of a grid: a block scalar ("|") starts its rows
// on the next line, so the message can point at the character itself.
[[noreturn]] void gridfail(const Reader& r, const YAML::Node& grid, int y, int x, const std::string& field,
                           const std::string& msg) {
  // The mark of a block scalar stands at its "|" sign, and its rows begin on the next line. The
  // stored text of r.file is used to make sure of that; for a text in quotes the rows cannot be
  // located this way, and the last line reports the start of the grid.
  YAML::Mark m = grid.Mark();
  auto t = r.texts.find(r.file);
  if (m.line >= 0 && t != r.texts.end() && m.pos >= 0 && static_cast<size_t>(m.pos) < t->second.size() &&
      (t->second[static_cast<size_t>(m.pos)] == '|' || t->second[static_cast<size_t>(m.pos)] == '>')) {
    // Find the line of row y and its indentation.
    const std::string& text = t->second;
    size_t at = text.find('\n', static_cast<size_t>(m.pos));
    // The first search ended at the break before row 0, and every further step moves one row down.
    // If the text ends too early, at becomes npos and the plain message is used.
    for (int k = 0; k < y && at != std::string::npos; ++k) at = text.find('\n', at + 1);
    if (at != std::string::npos) {
      size_t start = at + 1, indent = 0;
      while (start + indent < text.size() && text[start + indent] == ' ') ++indent;
      throw SourceError{r.file + ":" + std::to_string(m.line + 2 + y) + ":" + std::to_string(indent + x + 1) + ": " +
                        field + ": " + msg};
    }
  }
  fail(r, grid, field, msg);
}

// A grid of characters, each looked up in a legend.
void readgrid(const Reader& r, const YAML::Node& grid, const std::map<char, int>& legend, int width, int height,
              uint8_t* out, const std::string& field) {
  std::string text = asstring(r, grid, field);
  std::vector<std::string> rows;
  size_t start = 0;
  // Unlike the split in readtextbox, a final line break does not add an empty row, so the grid may
  // end with or without one. A blank line in the middle counts as a row and then fails the width
  // test.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    rows.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  // Every grid of a map has to have the size found by gridsize. Checking the rows first keeps the
  // loops below inside both rows and out, for which the caller provides width * height bytes.
  if (static_cast<int>(rows.size()) != height)
    fail(r, grid, field,
         "has " + std::to_string(rows.size()) + " rows; the map is " + std::to_string(height) + " tall");
  for (int y = 0; y < height; ++y) {
    if (static_cast<int>(rows[y].size()) != width)
      gridfail(r, grid, y, 0, field,
               "row " + std::to_string(y + 1) + " has " + std::to_string(rows[y].size()) + " characters; the map is " +
                   std::to_string(width) + " wide");
    for (int x = 0; x < width; ++x) {
      auto it = legend.find(rows[y][x]);
      if (it == legend.end())
        gridfail(r, grid, y, x, field,
                 std::string("row ") + std::to_string(y + 1) + ": '" + rows[y][x] + "' is not in the legend");
      // Stored row by row, so column 3 of row 2 on a map 20 wide is byte 43. The legend value is
      // narrowed to a byte here.
      out[y * width + x] = static_cast<uint8_t>(it->second);
    }
  }
}

std::map<char, int> readlegend(const Reader& r, const YAML::Node& n, const std::string& field, int what) {
  // what: 0 tiles, 1 passability flags, 2 formation sets
  std::map<char, int> legend;
  if (!n) return legend;
  if (!n.IsMap()) fail(r, n, field, "a map of character: value is needed");
  for (auto it = n.begin(); it != n.end(); ++it) {
    // A legend key is one byte, the unit in which readgrid walks through the rows. A digit works
    // as a key as well, since the key is read as text.
    std::string k = it->first.Scalar();
    if (k.size() != 1) fail(r, it->first, field, "legend keys are single characters; '" + k + "' is not");
    // The same reader serves three grids, and what selects the reading of the values. Formation
    // sets are stored as number + 1, which leaves 0 for cells without encounters.
    int v = what == 0   ? asint(r, it->second, field, 0, 255)
            : what == 1 ? passflags(r, it->second, field)
                        : ref1(r, it->second, FSET, field);
    legend[k[0]] = v;
  }
  return legend;
}

void gridsize(const Reader& r, const YAML::Node& grid, int& width, int& height) {
  // The size of the map is that of its "tiles" grid: the longest row gives the width. Shorter rows
  // are not filled up; readgrid reports them later, with their position.
  std::string text = asstring(r, grid, "tiles");
  width = height = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    width = std::max(width, static_cast<int>(nl - start));
    ++height;
    start = nl + 1;
  }
  if (width < 1 || height < 1) fail(r, grid, "tiles", "the map is empty");
  // The three layers together may take 64000 bytes, which is 21333 cells. A map of 146 by 146 has
  // 21316 cells and fits; 147 by 146 has 21462 and is refused.
  if (width * height * 3 > 32000 * 2) fail(r, grid, "tiles", "the map is too large");
}

void readmap(Reader& r, const YAML::Node& m, int number, const std::vector<std::array<uint8_t, 256>>& tilepass,
             MapData& md) {
  IntArray& gm = md.gmap;
  gm[19] = 3;  // both upper layers drawn
  if (!m.IsMap() || !m["tiles"]) fail(r, m, "map", "a map needs its tiles");
  // Must come before everything else, as the size decides the buffers below and the limits for
  // doors and NPCs.
  gridsize(r, m["tiles"], md.width, md.height);
  int cells = md.width * md.height;
  // The layers lie one after the other, so layer l starts at l * cells. A layer that is not given
  // stays at tile 0.
  md.tiles.assign(static_cast<size_t>(cells) * 3, 0);
  md.pass.assign(static_cast<size_t>(cells), 0);
  md.foe.assign(static_cast<size_t>(cells), 0);
  std::map<char, int> legend = readlegend(r, m["legend"], "legend", 0);
  readgrid(r, m["tiles"], legend, md.width, md.height, md.tiles.data(), "tiles");
  for (int l = 1; l <= 2; ++l) {
    std::string key = "layer" + std::to_string(l);
    if (!m[key]) continue;
    // A layer uses its own legend when it has one and the map's otherwise; the two are not joined,
    // so "legend1" must hold every character that layer 1 uses.
    std::map<char, int> lg =
        m["legend" + std::to_string(l)] ? readlegend(r, m["legend" + std::to_string(l)], "legend", 0) : legend;
    readgrid(r, m[key], lg, md.width, md.height, md.tiles.data() + l * cells, key);
  }
  int tileset = m["tileset"] ? ref(r, m["tileset"], TILESET, "tileset") : 0;
  gm[0] = tileset;
  // A passability grid replaces the tileset's walls for the whole map and is not combined with
  // them. Without a grid each cell takes the walls of its tile on the lowest layer; the upper
  // layers do not count.
  if (m["passability"]) {
    readgrid(r, m["passability"], readlegend(r, m["walls"], "walls", 1), md.width, md.height, md.pass.data(),
             "passability");
  } else if (tileset < static_cast<int>(tilepass.size())) {
    for (int i = 0; i < cells; ++i) {
      int t = md.tiles[static_cast<size_t>(i)];
      md.pass[static_cast<size_t>(i)] = tilepass[static_cast<size_t>(tileset)][static_cast<size_t>(t)];
    }
  }
  if (m["foemap"])
    readgrid(r, m["foemap"], readlegend(r, m["foes"], "foes", 2), md.width, md.height, md.foe.data(), "foemap");

  // Keys that are read outside the loop below. A key added to the map format belongs either here
  // or in the chain of tests, or the loop reports it as unknown.
  static const char* const HANDLED[] = {"id",      "tiles",   "legend",      "layer1", "layer2", "legend1",
                                        "legend2", "tileset", "passability", "walls",  "foemap", "foes",
                                        "doors",   "links",   "npcdefs",     "npcs",   nullptr};
  for (auto it = m.begin(); it != m.end(); ++it) {
    std::string key = it->first.Scalar();
    const YAML::Node v = it->second;
    bool handled = false;
    for (int i = 0; HANDLED[i]; ++i) handled = handled || key == HANDLED[i];
    if (handled) continue;
    if (key == "name") {
      md.name = asstring(r, v, key);
      if (md.name.size() > 39) fail(r, v, key, "a map name has at most 39 characters");
    } else if (key == "music")
      gm[1] = songvalue(r, v, key, -1);
    else if (key == "minimap")
      gm[2] = asbool(r, v, key) ? 1 : 0;
    else if (key == "save")
      gm[3] = asbool(r, v, key) ? 1 : 0;
    else if (key == "nameframes")
      gm[4] = asint(r, v, key, 0, 32767);
    else if (key == "edge")
      gm[5] = enumval(r, v, EDGES, key);
    else if (key == "edgetile")
      gm[6] = asint(r, v, key, 0, 255);
    else if (key == "autorun")
      gm[7] = scriptref(r, v, key);
    else if (key == "autorunarg")
      gm[8] = asint(r, v, key);
    else if (key == "harmdamage")
      gm[9] = asint(r, v, key);
    else if (key == "harmflash")
      gm[10] = asint(r, v, key, 0, 255);
    else if (key == "footoffset")
      gm[11] = asint(r, v, key);
    else if (key == "afterbattle")
      gm[12] = scriptref(r, v, key);
    else if (key == "insteadbattle")
      gm[13] = scriptref(r, v, key);
    else if (key == "eachstep")
      gm[14] = scriptref(r, v, key);
    else if (key == "onkey")
      gm[15] = scriptref(r, v, key);
    else if (key == "heroesfirst")
      gm[16] = asbool(r, v, key) ? 1 : 0;
    else if (key == "npcstate")
      gm[17] = enumval(r, v, STATEMODES, key);
    else if (key == "tilestate")
      gm[18] = enumval(r, v, STATEMODES, key);
    else if (key == "drawlayers") {
      if (!v.IsSequence()) fail(r, v, key, "a list of the layers 1 and 2 to draw is needed");
      gm[19] = 0;
      // The layers are numbered 1 and 2 in the source and are bits 0 and 1 here: [2] gives 2, [1,
      // 2] gives 3, the same as leaving the key out, and an empty list gives 0.
      for (const YAML::Node& l : v) gm[19] |= 1 << (asint(r, l, key, 1, 2) - 1);
    } else if (key == "origin") {
      if (!v.IsSequence() || v.size() != 2) fail(r, v, key, "[x, y] is needed");
      gm[20] = asint(r, v[0], key);
      gm[21] = asint(r, v[1], key);
    } else {
      fail(r, it->first, "map", "unknown field '" + key + "'");
    }
  }

  // Doors.
  if (m["doors"]) {
    const YAML::Node d = m["doors"];
    if (!d.IsSequence() || d.size() > 100) fail(r, d, "doors", "a list of at most 100 doors is needed");
    for (size_t i = 0; i < d.size(); ++i) {
      if (!d[i].IsMap() || !d[i]["x"] || !d[i]["y"]) fail(r, d[i], "doors", "each door is {id, x, y}");
      static const char* const KEYS[] = {"id", "x", "y", nullptr};
      checkkeys(r, d[i], KEYS, "doors");
      // The map's size limits the place, so this needs the result of gridsize. With a width of 20,
      // x may be 0 to 19.
      int x = asint(r, d[i]["x"], "doors.x", 0, md.width - 1), y = asint(r, d[i]["y"], "doors.y", 0, md.height - 1);
      // The table has columns of 100: x, y and a mark for doors in use. Door 3 is in words 3, 103
      // and 203. y is stored with 1 added, so a door in the top row holds 1.
      md.doors[i] = x;
      md.doors[100 + i] = y + 1;
      md.doors[200 + i] = 1;
    }
  }
  if (m["links"]) {
    const YAML::Node l = m["links"];
    if (!l.IsSequence() || l.size() > 200) fail(r, l, "links", "a list of at most 200 door links is needed");
    for (size_t i = 0; i < l.size(); ++i) {
      const YAML::Node k = l[i];
      if (!k.IsMap() || !k["door"] || !k["map"] || !k["dest"]) fail(r, k, "links", "each link is {door, map, dest}");
      static const char* const KEYS[] = {"door", "map", "dest", "tag1", "tag2", nullptr};
      checkkeys(r, k, KEYS, "links");
      // Finds a door by number or by name on the given map. The names come from r.doornames, which
      // readgame filled for every map, so mapnum must be tested against its size before the call,
      // as is done for dest below.
      auto doorref = [&](const YAML::Node& n, int mapnum, const std::string& field) {
        if (n.IsScalar() && isinteger(n.Scalar())) return asint(r, n, field, 0, 99);
        const std::map<std::string, int>& names = r.doornames[static_cast<size_t>(mapnum)];
        auto f = names.find(n.IsScalar() ? n.Scalar() : "");
        if (f == names.end()) fail(r, n, field, "no door named '" + (n.IsScalar() ? n.Scalar() : "") + "' on that map");
        return f->second;
      };
      int dest = ref(r, k["map"], MAP, "links.map");
      // ref lets a map number through that lies beyond the last map, and this number is about to
      // be used as an index.
      if (dest >= static_cast<int>(r.doornames.size())) fail(r, k["map"], "links.map", "no such map");
      // The table has five columns of 200: the door here, the door there, the map there and two
      // tags. The first door is looked up on this map and the second on the target, which is why
      // number is passed in.
      md.links[i] = doorref(k["door"], number, "links.door");
      md.links[200 + i] = doorref(k["dest"], dest, "links.dest");
      md.links[400 + i] = dest;
      md.links[600 + i] = k["tag1"] ? tagvalue(r, k["tag1"], "links.tag1") : 0;
      md.links[800 + i] = k["tag2"] ? tagvalue(r, k["tag2"], "links.tag2") : 0;
    }
    // Links not in use point at no door.
    for (size_t i = l.size(); i < 200; ++i) md.links[i] = -1;
  } else {
    // Without any links the column is filled the same way as behind the last link; a zero left
    // there would point at door 0.
    for (size_t i = 0; i < 200; ++i) md.links[i] = -1;
  }

  // NPC definitions and placements.
  std::map<std::string, int> defnames;
  if (m["npcdefs"]) {
    const YAML::Node d = m["npcdefs"];
    if (!d.IsSequence() || d.size() > 36) fail(r, d, "npcdefs", "a list of at most 36 NPC definitions is needed");
    for (size_t i = 0; i < d.size(); ++i) {
      IntArray def(NPCDEFLUMPWORDS, 0);
      // The default palette and speed 4 apply when the definition does not give its own.
      def[1] = -1;
      def[3] = 4;
      readrecord(r, d[i], def, NPCFIELDS, "npcdefs", nocustom);
      // Only an "id" makes a name here, and the names hold for this map alone. They are collected
      // before the placements are read, wherever the two lists stand in the file.
      if (d[i]["id"]) defnames[d[i]["id"].Scalar()] = static_cast<int>(i);
      std::copy(def.begin(), def.end(), md.npcdefs.begin() + static_cast<long>(i) * NPCDEFLUMPWORDS);
    }
  }
  if (m["npcs"]) {
    const YAML::Node n = m["npcs"];
    if (!n.IsSequence() || n.size() > 300) fail(r, n, "npcs", "a list of at most 300 NPCs is needed");
    for (size_t i = 0; i < n.size(); ++i) {
      const YAML::Node p = n[i];
      if (!p.IsMap() || !p["def"] || !p["x"] || !p["y"]) fail(r, p, "npcs", "each NPC is {def, x, y}");
      static const char* const KEYS[] = {"def", "x", "y", "dir", "frame", nullptr};
      checkkeys(r, p, KEYS, "npcs");
      int def;
      // A number may refer to any of the 36 definitions, whether the list holds it or not; a name
      // must have been defined above.
      if (p["def"].IsScalar() && isinteger(p["def"].Scalar())) {
        def = asint(r, p["def"], "npcs.def", 0, 35);
      } else {
        auto f = defnames.find(p["def"].Scalar());
        if (f == defnames.end()) fail(r, p["def"], "npcs.def", "no NPC definition named '" + p["def"].Scalar() + "'");
        def = f->second;
      }
      // Five columns of 300: x, y + 1, definition + 1, direction and frame. NPC 2 with definition
      // 0 at 5, 0 is stored as 5, 1 and 1 in words 2, 302 and 602. The third column is 0 for
      // unused places, which definition 0 could not be told from without the shift.
      md.npcs[i] = asint(r, p["x"], "npcs.x", 0, md.width - 1);
      md.npcs[300 + i] = asint(r, p["y"], "npcs.y", 0, md.height - 1) + 1;
      md.npcs[600 + i] = def + 1;
      // Position 2 in DIRECTIONS is south, so an NPC without "dir" looks south.
      md.npcs[900 + i] = p["dir"] ? enumval(r, p["dir"], DIRECTIONS, "npcs.dir") : 2;
      md.npcs[1200 + i] = p["frame"] ? asint(r, p["frame"], "npcs.frame", 0, 3) : 0;
    }
  }
}

// ----- Songs and sound effects -----

void readfiles(Reader& r, const Section& s, std::vector<FileData>& out, bool songs) {
  // Reads songs or sounds, which differ in the file types allowed and in the words of the
  // messages. Each entry adds one file, so the numbers match those from collectnames.
  r.file = s.file;
  if (!s.list.IsSequence()) return;
  for (const YAML::Node& e : s.list) {
    if (!e.IsMap() || !e["file"]) fail(r, e, songs ? "songs" : "sounds", "each entry needs a file");
    static const char* const KEYS[] = {"id", "name", "file", nullptr};
    checkkeys(r, e, KEYS, songs ? "songs" : "sounds");
    FileData f;
    f.name = e["name"] ? asstring(r, e["name"], "name") : (e["id"] ? e["id"].Scalar() : "");
    if (f.name.size() > 30) fail(r, e["name"], "name", "a song name has at most 30 characters");
    f.bytes = readsourcefile(r, e["file"], "file");
    std::string ext = extensionof(e["file"].Scalar());
    // The ending is compared and stored in lower case, so "Town.OGG" is accepted as ogg. The
    // unsigned char is needed because tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    f.ext = ext;
    static const char* const SONGEXTS[] = {"zuv", "mid", "mp3", "ogg", "mod", "xm", "s3m", nullptr};
    static const char* const SFXEXTS[] = {"ogg", "mp3", "wav", nullptr};
    const char* const* exts = songs ? SONGEXTS : SFXEXTS;
    bool known = false;
    for (int i = 0; exts[i]; ++i) known = known || ext == exts[i];
    if (!known) fail(r, e["file"], "file", "the player cannot play ." + ext + " files here");
    // The size is tested first, so a file shorter than the sign is refused and not read past its
    // end. Three formats are checked by their first four bytes; for the others the ending is
    // trusted.
    auto starts = [&](const char* magic) {
      size_t n = std::char_traits<char>::length(magic);
      return f.bytes.size() >= n && std::equal(magic, magic + n, f.bytes.begin());
    };
    if (ext == "zuv" && !starts("CBMF")) fail(r, e["file"], "file", "a ZUV song begins with \"CBMF\"");
    if (ext == "mid" && !starts("MThd")) fail(r, e["file"], "file", "a MIDI song begins with \"MThd\"");
    if (ext == "wav" && !starts("RIFF")) fail(r, e["file"], "file", "a WAV sound begins with \"RIFF\"");
    out.push_back(std::move(f));
  }
}

// ----- The whole game -----

void readgame(Reader& r) {
  // The order of the steps is the main rule here. Names of sections and maps come first, then the
  // scripts, which use those names as constants and add their own, then pictures, which add sprite
  // names. After that come the records, textboxes and maps, which may refer to any of them, and
  // last the general data, which needs the counts.
  GameData& g = *r.g;
  YAML::Node game = loadyaml(r, "game.yaml");
  if (!game.IsMap()) fail(r, game, "game.yaml", "the top of game.yaml is a map of fields");
  static const char* const TOPKEYS[] = {
      "title",    "caption",    "base",        "palette",    "font",         "tilesets",      "backdrops", "sprites",
      "heroes",   "enemies",    "attacks",     "items",      "formations",   "formationsets", "textboxes", "shops",
      "vehicles", "maps",       "songs",       "sounds",     "scripts",      "tags",          "elements",  "texts",
      "start",    "money",      "titlescreen", "titlemusic", "victorymusic", "newgame",       "death",     "loadgame",
      "options",  "menusounds", "damagecap",   "statcaps",   "gen",          nullptr};
  // Unknown keys are refused at once, so a misspelt section does not quietly vanish from the game.
  // A key read further down has to be listed above as well.
  for (auto it = game.begin(); it != game.end(); ++it) {
    bool known = false;
    for (int i = 0; TOPKEYS[i]; ++i) known = known || it->first.Scalar() == TOPKEYS[i];
    if (!known) fail(r, it->first, "game.yaml", "unknown field '" + it->first.Scalar() + "'");
  }
  g.title = game["title"] ? asstring(r, game["title"], "title") : "";
  g.caption = game["caption"] ? asstring(r, game["caption"], "caption") : "";
  if (g.title.size() > 38) fail(r, game["title"], "title", "a title has at most 38 characters");
  if (g.caption.size() > 38) fail(r, game["caption"], "caption", "a caption has at most 38 characters");
  if (game["base"]) {
    g.base = asstring(r, game["base"], "base");
  } else {
    // The folder ends in "/", which is cut off here so that the last part of the path remains as
    // the name.
    std::string f = r.folder.substr(0, r.folder.size() - 1);
    g.base = namewithoutfolder(f);
  }
  std::string b;
  for (char c : g.base)
    if (std::isalnum(static_cast<unsigned char>(c)))
      b += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Lower case, letters and digits only, at most eight: a folder "My Game 2000" gives "mygame20".
  // A name with nothing usable in it, such as ".", becomes "game".
  if (b.empty()) b = "game";
  if (b.size() > 8) b.resize(8);
  // A base given by the source must already have the final form; it is not changed without notice.
  // A name taken from the folder is adapted, since the folder need not follow these rules.
  if (game["base"] && b != g.base) fail(r, game["base"], "base", "1 to 8 lower-case letters and digits are needed");
  g.base = b;

  // Names first, so that any record may refer to any other.
  if (game["tags"]) {
    const YAML::Node t = game["tags"];
    if (t.IsSequence()) {
      // Listed tags are numbered from 2, because 1 and -1 are "never" and "always" in tagvalue.
      // The third name in the list is tag 4. In a map the numbers are given by the source, with
      // the same lower limit.
      for (size_t i = 0; i < t.size(); ++i) r.names[TAG][asstring(r, t[i], "tags")] = static_cast<int>(i) + 2;
    } else if (t.IsMap()) {
      for (auto it = t.begin(); it != t.end(); ++it)
        r.names[TAG][it->first.Scalar()] = asint(r, it->second, "tags." + it->first.Scalar(), 2, 999);
    } else {
      fail(r, t, "tags", "a list of tag names (numbered from 2) or a map of name: number is needed");
    }
    // The stored name is cut to 20 bytes, while references in the source go on using the whole
    // name.
    for (const auto& [name, n] : r.names[TAG]) g.tagnames[n] = name.substr(0, 20);
  }
  if (game["elements"]) {
    const YAML::Node e = game["elements"];
    if (!e.IsSequence() || e.size() > 8) fail(r, e, "elements", "a list of at most eight element names is needed");
    for (size_t i = 0; i < e.size(); ++i) {
      std::string name = asstring(r, e[i], "elements");
      r.names[ELEMENT][name] = static_cast<int>(i);
      g.texts[17 + static_cast<int>(i)] = name.substr(0, 10);  // shown by the status screen
    }
  }
  Section heroes = section(r, game, "heroes"), enemies = section(r, game, "enemies"),
          attacks = section(r, game, "attacks"), items = section(r, game, "items"),
          formations = section(r, game, "formations"), fsets = section(r, game, "formationsets"),
          textboxes = section(r, game, "textboxes"), shops = section(r, game, "shops"),
          vehicles = section(r, game, "vehicles"), songs = section(r, game, "songs"),
          sounds = section(r, game, "sounds"), tilesets = section(r, game, "tilesets"),
          backdrops = section(r, game, "backdrops");
  // Numbers are given by position, before any record is read, so an attack can chain to one that
  // comes later in the list.
  collectnames(r, heroes, HERO, 0);
  collectnames(r, enemies, ENEMY, 0);
  collectnames(r, attacks, ATTACK, 0);
  collectnames(r, items, ITEM, 0);
  collectnames(r, formations, FORMATION, 0);
  collectnames(r, fsets, FSET, 0);
  collectnames(r, textboxes, TEXTBOX, 1);  // box 0 is the empty box that "none" stands for
  collectnames(r, shops, SHOP, 0);
  collectnames(r, vehicles, VEHICLE, 0);
  collectnames(r, songs, SONG, 0);
  collectnames(r, sounds, SFX, 0);
  collectnames(r, tilesets, TILESET, 0);
  collectnames(r, backdrops, BACKDROP, 0);

  // Maps: files listed in order; each map's id is its "id" or file name.
  std::vector<YAML::Node> mapnodes;
  std::vector<std::string> mapfiles;
  r.file = "game.yaml";
  if (!game["maps"] || !game["maps"].IsSequence() || game["maps"].size() == 0)
    fail(r, game, "maps", "a list of at least one map file is needed");
  // Map files are loaded here and kept as nodes; readmap sees them at the end, when every name is
  // known. Their ids and door names are taken now because links and the start refer to them.
  for (const YAML::Node& f : game["maps"]) {
    r.file = "game.yaml";
    std::string rel = asstring(r, f, "maps");
    if (!fileexists(r.folder + rel)) fail(r, f, "maps", "cannot read " + rel);
    YAML::Node m = loadyaml(r, rel);
    // A repeated id is a fault of the list in game.yaml, where f stands, and not of the map file
    // just loaded.
    r.file = "game.yaml";
    std::string id = m.IsMap() && m["id"] ? m["id"].Scalar() : namewithoutextension(namewithoutfolder(rel));
    if (r.names[MAP].count(id)) fail(r, f, "maps", "a second map named '" + id + "'");
    r.names[MAP][id] = static_cast<int>(mapnodes.size());
    // A door's number is its position in the list, counted also over doors without an id. Wrong
    // shapes are passed over here and reported by readmap.
    std::map<std::string, int> doors;
    if (m.IsMap() && m["doors"] && m["doors"].IsSequence())
      for (size_t i = 0; i < m["doors"].size(); ++i)
        if (m["doors"][i].IsMap() && m["doors"][i]["id"]) doors[m["doors"][i]["id"].Scalar()] = static_cast<int>(i);
    r.doornames.push_back(doors);
    mapnodes.push_back(m);
    mapfiles.push_back(rel);
  }

  // Scripts.
  if (game["scripts"]) {
    r.file = "game.yaml";
    const YAML::Node s = game["scripts"];
    if (!s.IsSequence()) fail(r, s, "scripts", "a list of script files is needed");
    std::vector<ScriptSource> sources;
    // The numbers of the game's named records, as constants the scripts can
    // use: textbox_greeting, tag_metelder, formation_boss, song_town...
    std::string consts;
    std::set<std::string> constnames;
    const std::pair<Kind, const char*> prefixes[] = {{HERO, "hero"},           {ENEMY, "enemy"},
                                                     {ATTACK, "attack"},       {ITEM, "item"},
                                                     {FORMATION, "formation"}, {FSET, "formationset"},
                                                     {TEXTBOX, "textbox"},     {SHOP, "shop"},
                                                     {VEHICLE, "vehicle"},     {MAP, "map"},
                                                     {BACKDROP, "backdrop"},   {SONG, "song"},
                                                     {SFX, "sound"},           {TAG, "tag"}};
    // The names are walked in the order of the map, that is sorted and not as in the source. When
    // two names lead to one constant, the one sorted first gets it.
    for (const auto& [kind, prefix] : prefixes)
      for (const auto& [name, number] : r.names[kind]) {
        std::string id = std::string(prefix) + "_";
        // Every byte that is not a letter or digit becomes "_": the hero "Old Man" is
        // hero_old_man, and "Old-Man" would be the same. The second of two such names gets a
        // warning and no constant, so that no constant is defined twice.
        for (char c : name)
          id += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
        if (id.size() > 36) {
          r.warnings->push_back(std::string(KINDNAMES[kind]) + " '" + name + "' has no script constant: " + id +
                                " is longer than 36 characters");
        } else if (!constnames.insert(id).second) {
          r.warnings->push_back(std::string(KINDNAMES[kind]) + " '" + name + "' has no script constant: " + id +
                                " already names another");
        } else {
          consts += "const " + id + " = " + std::to_string(number) + "\n";
        }
      }
    // The constants are passed as one more source, ahead of the game's files; the name in brackets
    // is what stands for it in place of a file name.
    sources.push_back(ScriptSource{"(names of game.yaml)", consts});
    for (const YAML::Node& f : s) {
      std::vector<uint8_t> text = readsourcefile(r, f, "scripts");
      sources.push_back(ScriptSource{f.Scalar(), std::string(text.begin(), text.end())});
    }
    CompiledScripts compiled;
    // The compiler's errors are joined, one to a line, so that a script author sees them together,
    // unlike the faults of the YAML files, where the first one ends the reading.
    if (!compilescripts(sources, ScriptCompileOptions{}, compiled)) {
      std::string all;
      for (const std::string& e : compiled.errors) all += (all.empty() ? "" : "\n") + e;
      throw SourceError{all.empty() ? "the scripts do not compile" : all};
    }
    // From here on records can name scripts. A game without scripts leaves the table empty, and a
    // script name anywhere then ends in "no script named".
    for (const auto& [name, id] : compiled.ids) r.names[SCRIPT][name] = id;
    g.scriptmembers = compiled.members;
  }

  readpictures(r, game);
  // Default passability of each tileset's tiles.
  std::vector<std::array<uint8_t, 256>> tilepass;
  r.file = tilesets.file;
  if (tilesets.list.IsSequence())
    for (const YAML::Node& t : tilesets.list) {
      // One table of 256 tiles for each tileset, all open at first. It is added for tilesets
      // without "walls" too, so that the index stays the tileset's number.
      std::array<uint8_t, 256> p = {};
      if (t["walls"]) {
        const YAML::Node w = t["walls"];
        if (!w.IsMap()) fail(r, w, "walls", "a map of tile number: walls is needed");
        for (auto it = w.begin(); it != w.end(); ++it)
          p[static_cast<size_t>(asint(r, it->first, "walls", 0, 255))] =
              static_cast<uint8_t>(passflags(r, it->second, "walls." + it->first.Scalar()));
      }
      tilepass.push_back(p);
    }

  readrecords(r, game, heroes, enemies, attacks, items, formations, fsets, vehicles, shops);
  // The empty box 0 takes the first place, so the first box of the source becomes number 1, as
  // collectnames counted it.
  g.textboxes.push_back(std::vector<uint8_t>(TEXTBOXLUMPBYTES, 0));
  r.file = textboxes.file;
  if (textboxes.list.IsSequence())
    for (const YAML::Node& t : textboxes.list) {
      r.file = textboxes.file;
      g.textboxes.push_back(readtextbox(r, t));
    }
  for (size_t i = 0; i < mapnodes.size(); ++i) {
    r.file = mapfiles[i];
    MapData md;
    // The index is the map's number, with which readmap finds its own doors in doornames.
    readmap(r, mapnodes[i], static_cast<int>(i), tilepass, md);
    g.maps.push_back(std::move(md));
  }
  readfiles(r, songs, g.songs, true);
  readfiles(r, sounds, g.sfx, false);

  // General data.
  r.file = "game.yaml";
  IntArray& gen = g.gen;
  // These words hold the highest number in use and not a count: three heroes give 2. std::max
  // keeps an empty list from giving -1. They must be set before the padding at the end, which
  // would make gen[35] count empty heroes.
  gen[0] = static_cast<int>(g.maps.size()) - 1;
  gen[26] = std::max(0, static_cast<int>(g.sprites[0].size()) - 1);
  gen[30] = std::max(0, static_cast<int>(g.sprites[4].size()) - 1);
  gen[34] = std::max(0, static_cast<int>(g.attacks.size()) - 1);
  gen[35] = std::max(0, static_cast<int>(g.heroes.size()) - 1);
  gen[36] = std::max(0, static_cast<int>(g.enemies.size()) - 1);
  gen[37] = std::max(0, static_cast<int>(g.formations.size()) - 1);
  gen[39] = static_cast<int>(g.textboxes.size()) - 1;
  gen[77] = std::max(0, static_cast<int>(g.sfx.size()) - 1);
  gen[95] = 6;
  // Backdrops are recorded twice, as a count here and as the highest number in gen[172]: four
  // backdrops give 4 and 3.
  gen[100] = static_cast<int>(g.backdrops.size());
  gen[172] = std::max(0, static_cast<int>(g.backdrops.size()) - 1);
  if (game["titlescreen"]) gen[1] = ref(r, game["titlescreen"], BACKDROP, "titlescreen");
  if (game["titlemusic"]) gen[2] = songvalue(r, game["titlemusic"], "titlemusic", 0);
  if (game["victorymusic"]) gen[3] = songvalue(r, game["victorymusic"], "victorymusic", 0);
  if (game["newgame"]) gen[41] = scriptref(r, game["newgame"], "newgame");
  if (game["death"]) gen[42] = scriptref(r, game["death"], "death");
  if (game["loadgame"]) gen[57] = scriptref(r, game["loadgame"], "loadgame");
  if (game["money"]) gen[96] = asint(r, game["money"], "money");
  if (game["damagecap"]) gen[63] = asint(r, game["damagecap"], "damagecap");
  // The twelve caps are words 65 to 76 and take the same forms as other stats, a list of twelve or
  // a map of some, so one table row made on the spot is enough.
  if (game["statcaps"]) readfield(r, Field{"statcaps", F_STATS, 65}, game["statcaps"], gen);
  if (game["options"]) {
    const YAML::Node o = game["options"];
    if (!o.IsSequence()) fail(r, o, "options", "a list of option names is needed");
    for (const YAML::Node& n : o) setrecbit(gen, 101, enumval(r, n, OPTIONBITS, "options"), true);
  }
  if (game["start"]) {
    const YAML::Node s = game["start"];
    if (!s.IsMap()) fail(r, s, "start", "{map, x, y} is needed");
    static const char* const KEYS[] = {"map", "x", "y", nullptr};
    checkkeys(r, s, KEYS, "start");
    if (s["map"]) gen[104] = ref(r, s["map"], MAP, "start.map");
    // The map number is 0 when "map" is left out, and at least one map exists by now. Its size
    // sets the limits for x and y, so the map must be settled first.
    const MapData& sm = g.maps[static_cast<size_t>(gen[104])];
    if (s["x"]) gen[102] = asint(r, s["x"], "start.x", 0, sm.width - 1);
    if (s["y"]) gen[103] = asint(r, s["y"], "start.y", 0, sm.height - 1);
  }
  if (game["menusounds"]) {
    const YAML::Node s = game["menusounds"];
    if (!s.IsMap()) fail(r, s, "menusounds", "a map of accept, cancel, cursor, textline is needed");
    static const char* const MS[] = {"accept", "cancel", "cursor", "textline", nullptr};
    for (auto it = s.begin(); it != s.end(); ++it)
      gen[173 + enumval(r, it->first, MS, "menusounds")] = ref1(r, it->second, SFX, "menusounds." + it->first.Scalar());
  }
  if (game["texts"]) {
    const YAML::Node t = game["texts"];
    if (!t.IsMap()) fail(r, t, "texts", "a map of slot: text is needed");
    for (auto it = t.begin(); it != t.end(); ++it)
      g.texts[asint(r, it->first, "texts", 0, 10000)] = asstring(r, it->second, "texts." + it->first.Scalar());
  }
  if (game["gen"]) {
    const YAML::Node raw = game["gen"];
    if (!raw.IsMap()) fail(r, raw, "gen", "a map of index: value is needed");
    // Raw values come last and win over whatever was set above, including the counts: {gen: {96:
    // 500}} replaces the starting money. The index is limited to the size of the table.
    for (auto it = raw.begin(); it != raw.end(); ++it)
      gen[asint(r, it->first, "gen", 0, GENLUMPWORDS - 1)] = asint(r, it->second, "gen." + it->first.Scalar());
  }
  std::string error;
  std::vector<uint8_t> stt;
  // Called here for its check: texts that cannot be stored are reported with their place in
  // game.yaml. The bytes it makes in stt are not used further.
  if (!globaltextlump(g.texts, stt, error)) fail(r, game["texts"], "texts", error);

  // Padding the tables the player reads by every number: items 0..254, the
  // formation sets 0..254 and the heroes 0..59 (hero and item tags).
  g.items.resize(std::max<size_t>(g.items.size(), 255), IntArray(ITEMLUMPWORDS, 0));
  g.formationsets.resize(std::max<size_t>(g.formationsets.size(), 255), IntArray(FORMATIONSETLUMPWORDS, 0));
  g.heroes.resize(std::max<size_t>(g.heroes.size(), 60), IntArray(HEROLUMPWORDS, 0));
}

}  // namespace

// Sets up the Reader and is the place where exceptions end: the caller gets false and a message,
// while game may be partly filled. Warnings gathered before the fault remain in the caller's list.
bool readgamesource(const std::string& folder, GameData& game, std::vector<std::string>& warnings, std::string& error) {
  Reader r;
  // The other functions put file names straight behind the folder, so it must end in "/": "mygame"
  // becomes "mygame/", and an empty name becomes "./".
  r.folder = folder.empty() ? "./" : (folder.back() == '/' ? folder : folder + "/");
  r.g = &game;
  r.warnings = &warnings;
  try {
    readgame(r);
  } catch (const SourceError& e) {
    error = e.text;
    return false;
  } catch (const YAML::Exception& e) {
    // Catches what yaml-cpp throws when a node is used in a way it does not support. The exception
    // knows the line but not the file, so the name comes from r.file, one more reason to keep it
    // up to date.
    error = r.file + ":" + std::to_string(e.mark.line + 1) + ":" + std::to_string(e.mark.column + 1) + ": " + e.msg;
    return false;
  }
  return true;
}

// Reads the whole source first and writes afterwards, so a fault in the source is reported before
// any output is touched. Failures of either step come back through error.
bool buildgame(const std::string& folder, const std::string& output, std::vector<std::string>& warnings,
               std::string& error) {
  GameData game;
  if (!readgamesource(folder, game, warnings, error)) return false;
  return writegame(game, output, error);
}

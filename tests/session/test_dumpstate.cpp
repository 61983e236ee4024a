// The state dump's texts are UTF-8 whatever bytes the game's texts and the
// file names hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "session/dumpstate.h"

namespace {

TEST(DumpText, BytesThatAreNotUtf8AreTheirLatin1Characters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"Ann", "Ann"},
      {"\xff", "\xc3\xbf"},
      {"\xff\xff" "A", "\xc3\xbf\xc3\xbf" "A"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},             // UTF-8 stays
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},  // three and four bytes
      {"caf\xe9", "caf\xc3\xa9"},                 // Latin-1 e-acute
      {"\xc3", "\xc3\x83"},                       // a sequence cut short
      {"\xc3(", "\xc3\x83("},
      {"\x80", "\xc2\x80"},                       // a stray continuation byte
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},           // an overlong "/"
      {"\xe0\x80\xaf", "\xc3\xa0\xc2\x80\xc2\xaf"},
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},  // a surrogate
      {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // above U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8text(c.in), c.out) << c.in;
    // What comes out is what the JSON writer takes.
    EXPECT_NO_THROW(nlohmann::json(utf8text(c.in)).dump()) << c.in;
  }
}

TEST(DumpText, EveryTextOfADumpKeysToo) {
  nlohmann::json j = {{"name", "\xff"}, {"list", {"ok", "\xfe", 3}}, {"nested", {{"\xfd", "x"}}}};
  makeutf8(j);
  EXPECT_EQ(j["name"], "\xc3\xbf");
  EXPECT_EQ(j["list"][1], "\xc3\xbe");
  EXPECT_EQ(j["list"][2], 3);
  EXPECT_EQ(j["nested"]["\xc3\xbd"], "x");
  EXPECT_NO_THROW(j.dump());
}

}  // namespace

/*
 * Holds the single game instance and manages its contents: emptying it, filling the general data
 * from its lump, and starting and ending the battle's attack store. A reset replaces the whole
 * struct, so whatever must outlive a game has to be copied out and put back, as the paths and
 * links are. The dump leaves party and inventory to their own functions.
 */
#include "game/game.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/archive.h"
#include "engine/errors.h"
#include "game/tags.h"
#include "platform/platform.h"

Game game;

void resetgamedata() {
  const RecordPaths paths = game.paths;
  const GameLinks links = game.links;
  game = Game{};
  game.paths = paths;
  game.links = links;
}

void loadgeneraldata(const std::string& gamebase, const std::string& missing) {
  std::string file = gamebase + ".gen";
  std::vector<uint8_t> bytes;
  if (!readfilestart(file, 7 + 2 * GENWORDS, bytes)) {
    fatalscreen(missing + gamebase);
    return;
  }
  IntArray words(GENWORDS, 0);
  size_t n = bytes.size() > 7 ? std::min<size_t>((bytes.size() - 7) / 2, GENWORDS) : 0;
  // Words are little-endian and signed, after 7 leading bytes: FF FF becomes -1. Words a short
  // lump lacks stay 0.
  for (size_t k = 0; k < n; k++) words[k] = static_cast<int16_t>(bytes[7 + 2 * k] | (bytes[8 + 2 * k] << 8));
  game.gen = words;
  game.gencount = static_cast<int>(n);
}

void openattackstore() {
  game.attacks = AttackStore{};
  game.attacks.open = true;
}

void closeattackstore() { game.attacks = AttackStore{}; }

void dumpgamedata(nlohmann::json& j) {
  j["gen"] = std::vector<int32_t>(game.gen.begin(), game.gen.end());
  nlohmann::json tags = nlohmann::json::array();
  for (int t = 0; t < TAGWORDS * 16; t++)
    if (istag(t)) tags.push_back(t);
  j["tags"] = tags;
  nlohmann::json hp = nlohmann::json::array();
  for (int s = 0; s < 4; s++) hp.push_back(game.party.partystats.stat[s][ROW_CURRENT][STAT_HP]);
  j["hp"] = hp;
  dumpparty(game.party, j);
  dumpinventory(j);
}

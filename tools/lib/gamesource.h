// Reading a game's source: a folder of YAML files ("game.yaml" at the top)
// and PNG pictures, songs, sound effects and script sources, turned into
// the tables of GameData. The format is described in docs/gamesource.md.
#pragma once

#include <string>
#include <vector>

#include "gamewriter.h"

// Fills game from the source folder. Errors name the file, the line, the
// column and the field ("maps/town.yaml:12:5: npcs: no NPC definition named
// 'gaurd'"); warnings (colours not in the palette...) do not stop the build.
bool readgamesource(const std::string& folder, GameData& game, std::vector<std::string>& warnings, std::string& error);
// readgamesource, then writegame to output (".rpg" archive or ".rpgdir").
bool buildgame(const std::string& folder, const std::string& output, std::vector<std::string>& warnings,
               std::string& error);

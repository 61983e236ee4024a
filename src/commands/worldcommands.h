// The script commands that act on the world: the caravan's heroes on the
// map, the camera, NPC instances and definitions, tags and the current map's
// data, tiles and saved states, the backdrop, the suspend switches that
// rebuild something, and the screens a script may open.
#pragma once

// Installs these commands and the NPC reference resolver, the status-line
// note and the re-entry option of scripts.hooks.
void registerworldcommands();

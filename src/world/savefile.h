// The save file on disk: which file holds a game's saves (one rule for
// reading and writing), reading bytes of it, and replacing it under a lock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The largest save file the game writes: the slots 0..32 (the quick-save
// slot last). A larger file is not read.
constexpr int64_t MAXSAVEFILEBYTES = 33 * int64_t(60000);

// Where a game's saves are. `file` is read and written; while it does not
// exist yet (or is empty), `seed` (when not "") is read in its place and the
// first save starts from its slots.
//   --save-path DIR (or savepath= in the settings): DIR/<game>.sav, seeded
//     from the save beside the game;
//   else beside the game (<game>.sav) when it can be written there (through
//     a link: where the link leads);
//   else $XDG_DATA_HOME/veltamor/saves/<game>-<hash of the game's real
//     path>.sav (by default under ~/.local/share), seeded from the save
//     beside the game.
struct SavePlace {
  std::string file;
  std::string seed;
};
SavePlace saveplace();
// The fallback file for the game (the third case above).
std::string usersavefile();
// The file loading reads now: `file`, or `seed` while `file` is missing or
// empty.
std::string savefileforreading();
// A game's readable name and hash as they name its fallback file:
// "My Game.rpg" at /g/My Game.rpg gives "My_Game-<16 hex digits>".
std::string savefilekey(const std::string& gamepath);

// Reads count bytes at byte `at` of the save file into out (zeros past its
// end; all zeros for a missing file, or for one that is not a regular file,
// which is said once in the debug log and never opened for reading). The
// number of bytes that came from a file.
size_t readsavebytes(int64_t at, size_t count, std::vector<uint8_t>& out);

// A save file's contents with bytes put at byte `at`, grown with zeros to
// reach it when shorter. False, with contents untouched, when the bytes
// would lie outside the MAXSAVEFILEBYTES a save file can hold.
bool putsavebytes(std::vector<uint8_t>& contents, int64_t at, std::span<const uint8_t> bytes);

// Puts the bytes at byte offset `at` of the save file and replaces the
// file as a whole, under an advisory lock held from reading the file to the
// rename, so that two programs saving at once both keep their saves. The new
// contents are written to an unnamed file beside the save file (beside a
// link's target, keeping the target's mode), which is given a name and
// renamed over the old one only once it is complete and synced: a failure
// or a kill at any point leaves the previous file whole and no temporary
// file behind (where the file system cannot make unnamed files, the one a
// kill leaves is removed by the next save). False, with world.save.failure
// set, when the file could not be written.
bool writesavebytes(int64_t at, const std::vector<uint8_t>& bytes);
// Forgets what the last save kept of the file (its bytes and an open
// descriptor). The tables' reset calls it.
void closesavefile();

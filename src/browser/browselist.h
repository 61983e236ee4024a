// The browser's list: places, the folders of the current path, subfolders
// and games with their titles, sorted; and the title file of a game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "browser/browser.h"

// The title file "browse.txt": two records of 40 bytes, the title and the
// caption, each a 16-bit length (clamped to 0..38) and then one character a
// byte. Whatever the bytes, a missing or short record gives a shorter or
// empty text.
void parsebrowsetitle(std::span<const uint8_t> bytes, std::string& title, std::string& caption);
// Reads the title file of a game (a lump of an archive, a plain file in a
// game folder); false, with empty texts, when there is none.
bool readgametitle(const std::string& game, bool isfolder, std::string& title, std::string& caption);
// The first maxbytes bytes (or fewer) of the lump name of an archive; false
// when the archive has no such lump before its first fault.
bool readlumpstart(const std::string& archive, const std::string& name, size_t maxbytes, std::vector<uint8_t>& out);

// Compares display names character by character without regard to case,
// over the shorter length: a name that is a prefix of another compares equal.
int comparedisplay(const std::string& a, const std::string& b);
// Sorts entries from..count-1 by display name and then, stably, by kind.
void sortbrowseentries(BrowseEntry* entries, int from, int count);

// Fills the places (the home folder, the games that come with the program)
// when they are not set yet.
void setbrowseplaces();
// Rebuilds the list for browser.path; onstep (when set and the list was
// shown before) runs after each entry is added, for the progress mark.
void buildbrowselist(void (*onstep)());
// The path as the bar shows it: a path below the home folder starts "~/".
std::string displaypath(const std::string& path);
// A place's name in the list: its path (as displaypath shows it) and
// suffix, the leading folders shortened to ".../" when both would not fit
// the 38 characters of the bar.
std::string placename(const std::string& path, const std::string& suffix);
// The folder that choosing path entry i (kind 1 or 4) leads to.
std::string pathentryfolder(int i);
// The nearest folder at or above path that can be listed ("/" at worst).
std::string nearestfolder(const std::string& path);
// The info line for the entry at the cursor.
std::string entryinfo(const BrowseEntry& e);

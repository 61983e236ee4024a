// The program's private working folder under the temporary folder:
// tempfolder()/veltamor-XXXXXX/playing.tmp/, made with mode 0700 and unique
// per process, so two players never touch each other's files and no other
// user can plant files or links in it.
#pragma once

#include <string>

// Creates the folder and returns it (ending in "/"), or "" on failure.
// Folders left behind by copies of the program that are no longer running
// are removed first.
std::string makeworkingfolder(const std::string& tempfolder);
// Removes the working folder made by makeworkingfolder with everything in it.
void removeworkingfolder(const std::string& workingfolder);
// Deletes every file (not folder) in folder; with onlytemp, only the
// program's own temporary files: names ending in ".tmp", ".vkx", ".vkz" or
// ".bmd", and "scripts.txt" and "vk".
void cleanfolderfiles(const std::string& folder, bool onlytemp);
// Removes path and everything under it, never following links.
void removetree(const std::string& path);

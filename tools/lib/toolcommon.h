// Helpers shared by the command-line tools.
#pragma once

#include <string>
#include <vector>

// Prints "TOOL: message" to standard error.
void toolerror(const std::string& tool, const std::string& message);
// Reads a file, or fails with a message that names it.
bool readtoolfile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

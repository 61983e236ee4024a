// Command numbers and names of the script command set (0..272).
#pragma once

#include <string>

constexpr int COMMANDCOUNT = 273;

// The command's name, nullptr when the number has no command.
const char* commandname(int id);
// The lowest command number with that name; -1 when there is none.
int commandnumber(const std::string& name);

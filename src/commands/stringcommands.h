// The 32 on-screen script strings: the commands that build, place, colour
// and read them, and their drawing on the map.
#pragma once

#include <string>

// Installs the string commands (204..209, 211..229, 233, 238..241, 251, 252).
void registerstringcommands();
// Draws the shown script strings onto the page: outlined in their colour,
// or as plain text on their background colour when style bit 1 is set.
void drawscriptstrings(int page);
// Every script string back to empty text, colour 15 on 0, at 0,0, hidden.
void resetscriptstrings();
// The literal string at word `offset` of the running script's string table
// (a length word, then the characters four to a word, lowest byte first);
// false when the script has no table or the string does not lie inside it.
bool scriptliteral(int offset, std::string& text);

// Joystick calibration screen and the settings file "joyset.ini".
#pragma once

#include <cstdint>
#include <string>

// "joyset.ini" holds a few short lines; a larger file is not read.
constexpr uint64_t JOYSETFILEMAX = 64 << 10;

// The calibration screen: measures the stick's thresholds and the use
// button, then saves them and marks the joystick calibrated. Esc leaves
// without saving anything.
void joystickcalibration();
// Writes "joyset.ini" from the joystick record.
void savejoysettings();
// Reads "joyset.ini" when it exists, waits one frame and marks the joystick
// calibrated; a missing file changes nothing.
void loadjoysettings();
// Applies the settings text of a "joyset.ini" to the joystick record.
void readjoysettings(const std::string& text);
// The settings text savejoysettings writes.
std::string joysettingstext();
// Where "joyset.ini" is kept: the program's folder when it is writable,
// otherwise the user's config folder.
std::string joysetpath();

// True, with value, when line starts (any case) with key directly followed
// by "="; value is at most 32 characters after it, trimmed and upper-cased.
bool parseinifield(const std::string& line, const std::string& key, std::string& value);
// A leading "-" makes the number negative; every digit counts, all other
// characters are skipped ("-3x5" is -35).
int parseintlenient(const std::string& text);

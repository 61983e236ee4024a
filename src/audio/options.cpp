#include "audio/options.h"

#include <CLI/CLI.hpp>

void addaudiooptions(CLI::App& app) { (void)app; }

// Script commands for money, the inventory and equipment, the party slots,
// the heroes' statistics, pictures, levels, experience and spell lists.
#pragma once

#include <cstdint>

// Installs these commands.
void registerpartycommands();
// Total experience needed to reach `level` from level 0 (held to the 32-bit
// range); 0 for level 0 and below.
int32_t expatlevel(int level);

// The battle loop.
#pragma once

// Fights formation `formation`; true (-1) when the party won, 0 when it lost
// or fled.
int runbattle(int formation);

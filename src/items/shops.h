// Shops, hiring and the inn: the shop menu with its services, the inn
// screen, and the inn's rest.
#pragma once

// The shop menu of shop number `shop`; fadecountdown is the main loop's
// fade-in counter.
void shopmenu(int shop, int& fadecountdown);
// The inn screen: choice is in/out (0 "Pay", 1 "Cancel"; callers start it
// at 0). True when the party paid `price`.
bool innscreen(int& choice, int price, int& fadecountdown);
// Restores the heroes of the active party: current HP and MP to their
// maxima and the level-MP refilled; heroes at 0 HP stay down while gen(101)
// bit 4 is set.
void innrest();

// The inventory: 198 slots of item and count.
#pragma once

void clearinventory();
// Adds count of item (the item value that names an item record + 1).
void getitem(int item, int count);

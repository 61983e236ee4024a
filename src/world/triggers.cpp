/*
 * Starts an event's script one level above the current one, storing arguments only if that
 * succeeds.
 */
#include "world/triggers.h"

#include "script/script.h"

int triggerscript(int id, const char* kind, std::initializer_list<int> args, int table) {
  if (id == 0) return 2;
  int r = startscript(id, scripts.currentscript + 1, true, kind, table);
  if (r == 1) {
    int i = 0;
    for (int a : args) setscriptarg(i++, a);
  }
  return r;
}

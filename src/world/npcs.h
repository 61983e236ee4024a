// NPC instances: movement, blocking, pushing, activation, visibility and
// drawing.
#pragma once

#include "world/walkabouts.h"

void updatenpcs();
// kind 0 use key, 1 touch or step-on (talknpc chosen), 2 script request.
void activatenpc(int kind);
void pushnpc(int npc, int dir);
void refreshnpcvisibility();
bool nearleader(int x, int y);
void drawnpcs(int page);

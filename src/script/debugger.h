// The script debugger: the overlay listing the running script slots, the
// interactive halts at interpreter events with their step modes, and the
// one-line expression text of where a script is (also the Ctrl+D summary).
#pragma once

#include <string>

// Debugger level bits 0..1 (0 off, 1 overlay, 2 interactive) and the point
// bits that enable the interpreter's debug points.
constexpr int DEBUGLEVELMASK = 3;
constexpr int DEBUGPOINT_READ = 4;
constexpr int DEBUGPOINT_NEXT = 8;  // the next and the done points
constexpr int DEBUGPOINT_FOR = 64;
constexpr int DEBUGPOINTS = DEBUGPOINT_READ | DEBUGPOINT_NEXT | DEBUGPOINT_FOR;
// Debug point codes.
enum { POINT_NEXT = 1, POINT_DONE = 2, POINT_READ = 3, POINT_FRAME = 4, POINT_FORTEST = 5 };
// Step modes.
enum { STEP_NONE = 0, STEP_STEP = 1, STEP_FINISHNODE = 2, STEP_OUT = 3, STEP_UNTILSLOT = 4, STEP_OTHERSCRIPT = 8 };
constexpr int STEPNONE = 999;  // no slot or depth watched

// "local" + i when argcount is 999 (not recorded); "arg" + i for the
// arguments; "var" + (i - argcount) for the other locals.
std::string localvarname(int i, int argcount);
// "global" + ref for ref >= 0, else the local -ref - 1.
std::string varrefname(int ref, int argcount);
// Where slot `limit` is, as one line from the innermost node outwards;
// -1: the whole chain from the current slot down to slot 0.
std::string scriptstatetext(int limit);
// Decides whether to halt at this point and, if so, runs the interactive
// debugger; level is the main loop's debugger word (its point bits cleared
// at a halt, set again by a step key).
void scriptdebugpoint(int& level, int point);
// Draws the display; fromdraw: called by the main loop's drawing step (draw
// only), else at a halt (interactive: waits for keys).
void scriptdebugger(int& level, bool fromdraw);
// Back to no step mode, slot 0, the expression view.
void resetscriptdebugger();

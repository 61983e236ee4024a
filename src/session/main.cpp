#include <cstdio>
#include <exception>

#include "session/program.h"

// veltamormain catches what a run throws and cleans up after it; what gets
// past that (a fault before the run starts) is still reported here, never
// left to end the process without a word.
int main(int argc, char** argv) {
  try {
    return veltamormain(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veltamor: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "veltamor: internal error: unknown exception\n");
  }
  return INTERNALERROR;
}

#include "session/program.h"

int main(int argc, char** argv) { return veltamormain(argc, argv); }

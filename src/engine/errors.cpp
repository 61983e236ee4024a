// Interim fatal screen: logs the message and lets play go on. The full
// two-stage screen replaces this.
#include "engine/errors.h"

#include "engine/debuglog.h"

void fatalscreen(const std::string& message) { logdebug("fatal error:" + message); }

void debugwordeditor(IntArray&, const std::string&, int) {}

// The world subsystem's process-wide state: one plain struct, one instance
// (`world`). Later parts of the session add their tables here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SessionState {
  std::string tempfolder;     // ends in "/"
  std::string workingfolder;  // ends in "/"
  bool ownworkingfolder = false;  // made by us (removed at exit)
  std::string gamefile;
  bool gameisfolder = false;
  bool gamegiven = false;
  std::string exename;
  int quitstate = 0;
};

struct World {
  SessionState session;
};

extern World world;

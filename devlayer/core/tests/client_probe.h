// What a test client module records of the layer's calls into it.
#pragma once
#include "velim/errors.h"

struct ClientProbe {
  int errors = 0;
  int warnings = 0;
  int writerRequests = 0;
  int firstLoads = 0;
  int instanceRequests = 0;
  int lastNumber = 0;
  int lastLine = 0;
  char lastText[1100] = {};
  char lastFile[256] = {};
  CDevMonitor* lastMonitor = nullptr;
  bool errResult = false;  // what OrvelErr answers
  char trace[4096] = {};   // lines written through the client's trace writer
};

extern "C" ClientProbe* VelimClientProbe();
using VELIMCLIENTPROBE_FN = ClientProbe* (*)();

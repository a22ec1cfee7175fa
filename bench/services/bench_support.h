// What the services' benchmarks share: a private Windows and runtime folder,
// a child program, and the machine's load for the figures.
#pragma once
#include "platform/wintypes.h"

#include <string>
#include <vector>

struct BenchDirs {
  BenchDirs();
  ~BenchDirs();
  std::string root;
};

HANDLE StartProgram(const std::vector<std::string>& argv);
// Waits for the program's end; false after 60 s.
bool Ended(HANDLE process);
std::string LoadAverage();
double Seconds();

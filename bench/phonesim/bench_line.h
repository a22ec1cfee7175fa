// The engine on the simulated line for the phone benchmark: a fresh Windows
// and runtime folder, the device profile, a program that answers calls and
// collects keys until "#", and the engine running it.
#pragma once
#include <string>

#include "platform/wintypes.h"

class BenchLine {
 public:
  // 'calls': how many calls the program answers before it ends.
  explicit BenchLine(int calls);
  ~BenchLine();
  // Compiles the program and starts the engine; false with the reason.
  bool Start(std::string* why);
  bool Ended();

 private:
  std::string Bin(const std::string& name) const;
  int Run(const std::string& tool, const std::string& arg1 = "", const std::string& arg2 = "");

  int calls_;
  std::string build_, dir_;
  HANDLE engine_ = nullptr;
};

// A run of the engine host with wave media devices on the file back end:
// Velim.INI, the profile, the settings and one program with several modes.
#pragma once
#include <string>
#include <vector>

#include "engine_fixture.h"

struct RmRun {
  // 'mediaCount' wave media devices; 'pym' extra settings.
  explicit RmRun(int mediaCount = 1, const std::string& pym = "");
  // Compiles 'source' as rm.ks and runs it with the engine host; the exit code.
  int run(const std::string& source, int timeoutMs = 30000);
  // Lines written by tasks (stamp removed) that contain 'part'.
  std::vector<std::string> lines(const std::string& part) const;
  std::string log() const { return dir.log(); }

  RunDir dir;
  std::string settings;
};

bool contains(const std::string& text, const std::string& part);

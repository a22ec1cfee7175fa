/*
 * Builds a run folder in which a profile is written from a generated Velim.INI, then compiles a
 * script there, runs it under the engine host and filters its log.
 */
#include "rm_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

RmRun::RmRun(int mediaCount, const std::string& pym) {
  std::string ini = "[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=" + dir.path("out.wav") +
                    "\n[WaveScanner]\n";
  for (int i = 0; i < mediaCount; ++i) ini += "WaveDeviceID" + std::to_string(i) + "=None,0\n";
  std::filesystem::create_directories(dir.win);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // profile program starts.
  std::ofstream(dir.win + "/Velim.INI") << ini;
  EXPECT_EQ(dir.run(std::getenv("QEL_RM_PROFILE"), {}), 0) << "writing the profile";
  // Coming last, 'pym' falls under [Trace] until it opens a section itself.
  settings = "[AutoStart]\nKXProgram1=rm.kx\n[GUI]\nStopIfNoTasks=1\n[Trace]\nBuiltins=1\n" + pym;
}

int RmRun::run(const std::string& source, int timeoutMs) {
  dir.write("app.pym", settings);
  dir.compile("rm", source);
  return dir.run(host_path(), {"app.pym"}, timeoutMs);
}

std::vector<std::string> RmRun::lines(const std::string& part) const {
  std::vector<std::string> out;
  for (const std::string& l : task_lines(dir.log()))
    if (contains(l, part)) out.push_back(l);
  return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

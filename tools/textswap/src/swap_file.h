// One replacement run over a file: read it, replace, write a temporary file
// beside it and put that in its place. Problems are shown in the message box.
#pragma once
#include <string>

namespace textswap {

struct Job {
  std::string search, replacement, file;   // as typed (UTF-8)
  bool verbose = false;
};

// The error box: the message, the error number when set, the arguments once
// the file is known, the build stamp.
void show_error(const std::string& message, const Job* job);

// False after an error was shown: the program then ends with status 1, so
// a batch file or installer that ran it can tell.
bool run(const Job& job);

}  // namespace textswap

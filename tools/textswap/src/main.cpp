// textswap: [-v] <search string> <replace string> <filename>.
#include <string>

#include "platform/debug.h"
#include "swap_file.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  int args = argc - 1;
  if (args != 3 && args != 4) {
    std::string text = "Usage: [-v] textswap.exe <search string> <replace string> <filename>\n    -v = verbose\n\narg count=" +
                       std::to_string(args) + "\ncmdline=" + argv[0];
    for (int i = 1; i < argc; ++i) text += std::string("\n\"") + argv[i] + "\"";
    MessageBox(0, text.c_str(), "Search and Replace", MB_ICONERROR);
    // A POSIX parent sees -1 as exit status 255, which sets wrong usage apart from the 1 of a
    // failed run.
    return -1;
  }
  textswap::Job job;
  int at = 1;
  // With four arguments the first stands for the verbose switch, so the three texts start at
  // argv[2].
  if (args == 4) {
    job.verbose = true;
    at = 2;
  }
  job.search = argv[at];
  job.replacement = argv[at + 1];
  job.file = argv[at + 2];
  return textswap::run(job) ? 0 : 1;
}

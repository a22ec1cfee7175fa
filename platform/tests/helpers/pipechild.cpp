// Child for the anonymous-pipe tests: copies its standard input to its
// standard output through the handle calls, each chunk prefixed with "<n>:",
// and ends when the input pipe breaks. With "--write-fd=N" it instead writes
// "inherited N" to the inherited pipe end N.
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/sync.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--write-fd=", 11) == 0) {
    int fd = std::atoi(argv[1] + 11);
    HANDLE h = plat::AdoptFd(fd, true);
    std::string text = "inherited " + std::to_string(fd);
    DWORD put = 0;
    return WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr) && CloseHandle(h) ? 0 : 1;
  }
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  char buf[256];
  DWORD got = 0, put = 0;
  while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
    std::string line = std::to_string(got) + ":" + std::string(buf, got);
    if (!WriteFile(out, line.data(), DWORD(line.size()), &put, nullptr)) return 2;
  }
  return GetLastError() == ERROR_BROKEN_PIPE || got == 0 ? 0 : 1;
}

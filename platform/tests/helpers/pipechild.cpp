// Child for the anonymous-pipe tests: copies its standard input to its
// standard output through the handle calls, each chunk prefixed with "<n>:",
// and ends when the input pipe breaks.
#include "platform/error.h"
#include "platform/fileio.h"

#include <string>

int main() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  char buf[256];
  DWORD got = 0, put = 0;
  while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
    std::string line = std::to_string(got) + ":" + std::string(buf, got);
    if (!WriteFile(out, line.data(), DWORD(line.size()), &put, nullptr)) return 2;
  }
  return GetLastError() == ERROR_BROKEN_PIPE || got == 0 ? 0 : 1;
}

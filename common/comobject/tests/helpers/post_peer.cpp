// Posts messages to a window of another process, for the tests of what a
// hidden window takes from outside.
//   post_peer <class> <title> <message> <wParam> <lParam> [...]
// Exit status 0 when the window was found and every post was sent.
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) return 2;
  HWND hwnd = FindWindow(argv[1], argv[2]);
  if (!hwnd) {
    std::fprintf(stderr, "post_peer: no window %s \"%s\"\n", argv[1], argv[2]);
    return 1;
  }
  for (int i = 3; i + 2 < argc; i += 3) {
    UINT message = static_cast<UINT>(std::strtoul(argv[i], nullptr, 0));
    WPARAM wParam = std::strtoull(argv[i + 1], nullptr, 0);
    LPARAM lParam = static_cast<LPARAM>(std::strtoll(argv[i + 2], nullptr, 0));
    if (!PostMessage(hwnd, message, wParam, lParam)) return 1;
  }
  return 0;
}

// phonesim: the simulated telephone. Runs the commands given as arguments,
// then those read from standard input, while answering the trunk's
// messages; ends on "quit", at the end of input, or when a command fails.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "platform/window.h"
#include "simphone.h"

namespace {
// Reads standard input line by line while the window's messages are handled.
int RunInput(CSimPhone& phone) {
  std::string pending;
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {plat::QueueFd(), POLLIN, 0}};
    if (poll(fds, 2, 100) < 0) return 1;
    PumpMessages();
    if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) return 0;
    pending.append(buf, static_cast<size_t>(n));
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      CmdResult r = RunCommand(phone, line);
      if (r != CmdResult::Ok) return r == CmdResult::Quit ? 0 : 1;
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  CSimPhone phone;
  if (!phone.Create()) {
    std::fprintf(stderr, "phonesim: cannot create the phone's window\n");
    return 1;
  }
  int code = -1;
  for (int i = 1; i < argc && code < 0; ++i) {
    CmdResult r = RunCommand(phone, argv[i]);
    if (r != CmdResult::Ok) code = r == CmdResult::Quit ? 0 : 1;
  }
  if (code < 0) code = RunInput(phone);
  phone.Destroy();
  return code;
}

/*
 * Runs the console phone: creates and attaches the control, installs a call-progress host that
 * answers for the user, then feeds RunCommand the arguments and after them standard input. The
 * first command that does not return Ok sets the exit code, 0 for quit and 1 for a failure; lost
 * standard output makes it 1 in either case.
 */
#include "console_main.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "console_cpa_host.h"
#include "console_phone.h"
#include "phone_texts.h"
#include "platform/window.h"
#include "simback_ctl.h"

namespace {
// Reads standard input line by line while the window's messages are handled.
int RunInput(ConsolePhone& phone) {
  std::string pending;
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {plat::QueueFd(), POLLIN, 0}};
    if (poll(fds, 2, 100) < 0) return 1;
    PumpMessages();
    // A closed pipe may report only POLLHUP; the read below then finds the end of input.
    if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) return 0;
    pending.append(buf, static_cast<size_t>(n));
    // One read can bring several commands or part of one; the unfinished tail waits in 'pending'.
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      CmdResult r = RunCommand(phone, line);
      if (r != CmdResult::Ok) return r == CmdResult::Quit ? 0 : 1;
    }
  }
}
}  // namespace

int RunConsolePhone(int argc, char** argv) {
  ConsolePhone phone;
  std::string why;
  std::unique_ptr<CSimBackCtl> control = CSimBackCtl::Create(phone, &why);
  if (!control) {
    std::fprintf(stderr, "phonesim: %s (%s)\n", kNoControlText, why.c_str());
    return 1;
  }
  phone.Attach(control.get());
  ConsoleCpaHost cpa(phone);
  simback::CpaDialogHost* before = simback::SetCpaDialogHost(&cpa);
  int code = -1;
  for (int i = 1; i < argc && code < 0; ++i) {
    CmdResult r = RunCommand(phone, argv[i]);
    if (r != CmdResult::Ok) code = r == CmdResult::Quit ? 0 : 1;
  }
  if (code < 0) code = RunInput(phone);
  PumpMessages();
  // The host is a local object, so the earlier one goes back before it is destroyed.
  simback::SetCpaDialogHost(before);
  return StandardOutputLost() ? 1 : code;
}

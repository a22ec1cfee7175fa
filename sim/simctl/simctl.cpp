// simctl: drives the simulated board of a running program through its
// control socket.
//   simctl [--board NAME] <command> [arguments...]
//   simctl [--board NAME] script <file>
// Exit status: 0 when the board did it, 1 when it refused, 2 when no board
// answered.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/path.h"
#include "platform/sync.h"

namespace {

constexpr const char* kUsage =
    "usage: simctl [--board NAME] <command> [arguments...]\n"
    "       simctl [--board NAME] script <file>\n"
    "commands:\n"
    "  ring <lines> [ani=N] [dnis=N] [name=TEXT] [frame=sdmf|mdmf] [abandon=<time>]\n"
    "  hangup <lines>\n"
    "  dtmf <lines> <digits>\n"
    "  tone <lines> <hz>[+<hz>] [ms=N]\n"
    "  answer-next <lines> connect|busy|noanswer|noringback|intercept|nodialtone|fax|machine\n"
    "  source <lines> <parts>          parts: silence:<ms>, tone:<hz>[+<hz>]:<ms>, file:<path>@<coding>/<rate>\n"
    "  fax <lines> file=<tiff> [poll] [id=TEXT]\n"
    "  status\n"
    "  scale <factor>\n"
    "  calls <lines> [count=N] [for=<time>] [keys=K,K...] [ani=N] [dnis=N] [gap=<time>] [think=<time>]\n"
    "        [abandon=<time>] [hangup=<time>] [spread=<time>] [report=<file>]\n"
    "                                  callers ring the lines one call after another until count calls\n"
    "                                  were answered (or for that long), press their keys after the\n"
    "                                  first prompt and wait for the hang-up; report= keeps the report at the end\n"
    "  calls-report | calls-stop\n"
    "  station <station> offhook|onhook|flash|state\n"
    "                                  the telephone on an MSI station (msiB1C2); state lists its rings\n"
    "<lines>: a number, a range 1-8, a list 1,3 or all. The board is the one\n"
    "named by --board, else $QEL_SIMBOARD_CONTROL, else simboard.\n";

// The shell has already removed the user's quotes, so a word with a blank or tab gets a pair again
// to keep its bounds in the joined line.
std::string Quote(const std::string& word) {
  return word.find_first_of(" \t") == std::string::npos ? word : "\"" + word + "\"";
}

// The request text; false with a message when the arguments do not make one.
bool Request(const std::vector<std::string>& args, std::string* out, std::string* why) {
  // main has already returned when there are no arguments, so args[0] exists here.
  if (args[0] == "script") {
    // The comma expression stores the message and then yields false as the function's result.
    if (args.size() != 2) return *why = "script takes one file", false;
    std::string text;
    std::string path = plat::ResolvePath(args[1]);
    // The file is read by this process and its text follows the line "script" in the request, so a
    // relative path is resolved here and not by the program that runs the board.
    if (path.empty() || !plat::ReadWholeFile(path, text)) return *why = args[1] + " cannot be read", false;
    *out = "script\n" + text;
    return true;
  }
  // The first word goes in without a leading space: ring, 1-4 and name=Front Desk become ring 1-4
  // "name=Front Desk".
  for (const std::string& a : args) *out += (out->empty() ? "" : " ") + Quote(a);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* env = std::getenv("QEL_SIMBOARD_CONTROL");
  // A variable that is set but empty counts as unset; a leading --board overrides both.
  std::string board = env && *env ? env : simboard::kDefaultControlName;
  if (args.size() >= 2 && args[0] == "--board") {
    board = args[1];
    // Both words are removed so that args[0] is the command from here on.
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    // A missing command is an error, with the usage on stderr and status 1; help that was asked
    // for goes to stdout with status 0.
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 1 : 0;
  }
  std::string request, why;
  if (!Request(args, &request, &why)) {
    std::fprintf(stderr, "simctl: %s\n", why.c_str());
    return 1;
  }
  // Tested before connecting, so a request that is too long ends with status 1 and the board sees
  // nothing of it.
  if (request.size() > simboard::kControlMessageLimit) {
    std::fprintf(stderr, "simctl: the request is longer than 1 MB\n");
    return 1;
  }
  std::string pipe = simboard::ControlPipeName(board);
  // OPEN_EXISTING connects only to a pipe that a running program has already created.
  HANDLE h = CreateFile(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // The error code has to be read before another system call can replace it. Every code but
    // access denied shares the second message.
    if (GetLastError() == ERROR_ACCESS_DENIED)
      std::fprintf(stderr, "simctl: the board '%s' refused the connection: it belongs to another user\n", board.c_str());
    else
      std::fprintf(stderr, "simctl: no simulated board answers as '%s' (is a program using it running?)\n", board.c_str());
    return 2;
  }
  DWORD n = 0;
  std::string reply(simboard::kControlMessageLimit, '\0');
  // One write and one read make the whole exchange. The && skips the read after a failed write,
  // and n ends up as the number of bytes read, which the test and the resize below use.
  bool ok = WriteFile(h, request.data(), static_cast<DWORD>(request.size()), &n, nullptr) &&
            ReadFile(h, reply.data(), static_cast<DWORD>(reply.size()), &n, nullptr);
  CloseHandle(h);
  if (!ok || n == 0) {
    std::fprintf(stderr, "simctl: the board '%s' did not answer (a board answers only its own user)\n", board.c_str());
    return 2;
  }
  reply.resize(n);
  std::printf("%s\n", reply.c_str());
  // Searching backwards from position 0 tests the prefix only, so "error" further on in a reply
  // still gives status 0.
  return reply.rfind("error", 0) == 0 ? 1 : 0;
}

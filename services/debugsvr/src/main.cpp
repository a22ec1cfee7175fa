// debugsvr: the debugger server of one debugging run. The workbench starts
// it with one end of a socket pair as descriptor 3; nothing else can reach
// it. It loads the engine's debugging build, says whether that worked, then
// answers the workbench's calls until the workbench closes its end.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "debug_library.h"
#include "debugwire/channel.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "qel_dbg.h"
#include "server_switches.h"

namespace {

constexpr const char* kCaption = "QEL Debuffer Server";
constexpr int kSock = dbgwire::kServerChannelFd;

bool Send(const dbgwire::Reply& reply) {
  std::vector<std::uint8_t> bytes;
  return dbgwire::Encode(reply, bytes) && dbgwire::SendMessage(kSock, bytes);
}

// Serves until the workbench closes its end or breaks the protocol.
void Serve(debugsvr::QelDbg& object) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    int fd = -1;
    if (dbgwire::ReceiveMessage(kSock, bytes, -1, &fd) != dbgwire::Received::Message) return;
    auto request = dbgwire::DecodeRequest(bytes);
    if (!request) {
      if (fd >= 0) close(fd);
      std::fprintf(stderr, "debugsvr: a call that is not the debugger protocol; the connection ends\n");
      return;
    }
    if (!Send(object.Handle(*request, fd))) return;
  }
}

int Run() {
  if (!dbgwire::IsChannel(kSock)) {
    std::fprintf(stderr,
                 "debugsvr serves one debugging run of the workbench, which starts it; it is not started by hand\n");
    return 1;
  }
  // The engine's child processes inherit nothing of the connection, and a
  // closed peer is an error of the write, not the end of the process.
  fcntl(kSock, F_SETFD, FD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);
  debugsvr::DebugLibrary library;
  std::string error;
  if (!library.Load(error)) {
    // The server has no window of its own: the workbench shows the text.
    MessageBox(0, error.c_str(), kCaption, MB_OK);
    Send({dbgwire::Method::Create, dbg::kDbgBadArgs, dbgwire::Text{plat::Utf8ToU16(error)}});
    return 1;
  }
  if (!Send({dbgwire::Method::Create, dbg::kDbgOk, dbgwire::Text{}})) return 1;
  {
    debugsvr::QelDbg object(library);
    Serve(object);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  switch (debugsvr::ParseSwitches(argc, argv)) {
    case debugsvr::Action::Register:
    case debugsvr::Action::Unregister:
      // Nothing to record: the workbench starts the server itself for each run.
      return 0;
    case debugsvr::Action::Serve: break;
  }
  int code = Run();
  // The engine's threads may still run: the process ends without running
  // the loaded libraries' destructors under them.
  std::fflush(nullptr);
  _exit(code);
}

// The control socket's server thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "board/board.h"
#include "control/control.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/thread_name.h"
#include "sim/board.h"

namespace simboard {
namespace {

constexpr DWORD kRequestWaitMs = 2000;
constexpr DWORD kBusyPollMs = 10;

class ControlServer {
 public:
  ~ControlServer() { Stop(); }

  std::string Start(const std::string& name) {
    Stop();
    HANDLE pipe = CreateNamedPipe(ControlPipeName(name).c_str(), PIPE_ACCESS_DUPLEX,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, kControlMessageLimit,
                                  kControlMessageLimit, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
      return GetLastError() == ERROR_ACCESS_DENIED ? "another process serves the control socket '" + name + "'"
                                                   : "the control socket '" + name + "' cannot be created";
    name_ = name;
    pipe_ = pipe;
    stop_ = false;
    thread_ = std::thread([this] {
      plat::NameThisThread("simboard-ctl");
      Serve();
    });
    return {};
  }

  void Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    // A connection of our own wakes the waiting server.
    HANDLE wake = CreateFile(ControlPipeName(name_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (wake == INVALID_HANDLE_VALUE) {
      // The socket is gone (the runtime folder was cleared, or the process
      // is exiting): nothing can wake the server, which keeps its handle.
      // A request it is serving still ends first: at exit it would run on
      // in tables already destroyed.
      for (DWORD waited = 0; busy_ && waited < 2 * kRequestWaitMs; waited += kBusyPollMs) Sleep(kBusyPollMs);
      thread_.detach();
      pipe_ = INVALID_HANDLE_VALUE;
      return;
    }
    thread_.join();
    CloseHandle(wake);
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
  }

 private:
  void Serve() {
    std::string request;
    while (!stop_) {
      if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) continue;
      // Busy before looking at stop_, so that Stop sees one or the other.
      busy_ = true;
      if (stop_) break;
      // Made at the first request, not at the start of every engine.
      if (request.empty()) request.assign(kControlMessageLimit, '\0');
      DWORD got = 0;
      std::string reply;
      if (WaitForSingleObject(pipe_, kRequestWaitMs) != WAIT_OBJECT_0) {
        reply = "error: no request";
      } else if (!ReadFile(pipe_, request.data(), kControlMessageLimit, &got, nullptr)) {
        reply = GetLastError() == ERROR_MORE_DATA ? "error: the request is longer than 1 MB" : "error: the request cannot be read";
      } else {
        reply = Execute(request.substr(0, got));
      }
      DWORD written;
      WriteFile(pipe_, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
      FlushFileBuffers(pipe_);
      DisconnectNamedPipe(pipe_);
      busy_ = false;
    }
    busy_ = false;
  }

  std::string name_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_{false};  // serving a request
  std::thread thread_;
};

std::mutex& ServerLock() {
  static auto* m = new std::mutex;
  return *m;
}

ControlServer& Server() {
  static ControlServer server;
  return server;
}

// The board starts the control socket its inventory names.
const bool kStartsWithBoard = (Board::OnCreate([](Board& board) {
                                 if (board.settings().control.empty()) return;
                                 std::string why = StartControl(board.settings().control);
                                 (void)why;  // another process of the user may serve the name
                               }),
                               true);

}  // namespace

std::string StartControl(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) return "'" + name + "' is not a control socket name";
  std::lock_guard lock(ServerLock());
  return Server().Start(name);
}

void StopControl() {
  std::lock_guard lock(ServerLock());
  Server().Stop();
}

}  // namespace simboard

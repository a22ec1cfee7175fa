// One workbench per user and display. The first workbench of a display
// serves the message pipe "\\.\pipe\workbench-<display>" (a socket in the
// user's own runtime folder; the platform's pipes take only this user's or
// root's peers, and hold the name for the live process that serves it). A
// second start finds the name served, hands the running workbench the files
// it was given and ends; the running one opens or activates each and comes
// to the front.
//
// A request is one message: "open", then each path after a NUL. The
// answer "ok" comes once the request is queued for the windows. A client
// holds at most a few requests of bounded size and is dropped when idle;
// past kMaxClients, callers wait in the listener's backlog.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace wb {

// The display's part of the pipe's name: $WAYLAND_DISPLAY or $DISPLAY (its
// screen number dropped) on those platforms, else the platform's name.
std::string DisplayKey(const std::string& platform, const char* x11Display, const char* waylandDisplay);

class ShellOpenServer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxClients = 4;
  static constexpr std::size_t kMaxRequestBytes = 32 * 1024;
  static constexpr int kMaxRequests = 64;
  static constexpr std::chrono::seconds kIdle{10};

  enum class Claim { Served, Taken, Failed };

  ShellOpenServer();
  ~ShellOpenServer();
  ShellOpenServer(const ShellOpenServer&) = delete;
  ShellOpenServer& operator=(const ShellOpenServer&) = delete;

  // Serves the display's name when no live process does (Served); Taken
  // while another serves it; Failed when it cannot be served (no runtime
  // folder of the user's own), and the workbench then runs on its own.
  Claim Serve(const std::string& display);
  // Readable while a caller waits to be taken or a client sent something.
  int PollFd() const { return epoll_; }
  // Takes callers and their requests; each request's paths go to 'open'
  // (none: only come to the front), then the client has its answer.
  void OnReadable(Clock::time_point now = Clock::now());
  // When the next idle client is to be dropped; none without clients.
  std::optional<Clock::time_point> NextDeadline() const;
  void DropIdle(Clock::time_point now = Clock::now());
  std::size_t clients() const { return clients_.size(); }

  std::function<void(std::vector<std::string> paths)> open;

 private:
  struct Client {
    HANDLE pipe;
    Clock::time_point lastHeard;
    int requests = 0;
  };
  bool Listen();
  void Watch(int fd);
  void Unwatch(int fd);
  void TakeCaller(Clock::time_point now);
  void ReadRequest(int fd, Clock::time_point now);
  void Drop(int fd);

  std::string name_;
  int epoll_ = -1;
  HANDLE waiting_;
  int waitingFd_ = -1;
  std::map<int, Client> clients_;
};

// Hands 'paths' (absolute) to the workbench that serves the display; true
// once it has queued them all. Each answer is waited for at most 'timeoutMs'.
bool HandOver(const std::string& display, const std::vector<std::string>& paths, int timeoutMs);

}  // namespace wb

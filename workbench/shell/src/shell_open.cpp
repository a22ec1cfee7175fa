/*
 * Passes file paths from one process to another over a named pipe whose name carries the display
 * key. HandOver is the sending side: it packs the paths into bounded requests and waits for an
 * answer to each before the next. ShellOpenServer holds at most one unconnected pipe instance and
 * a map of connected clients, all registered with one epoll descriptor that OnReadable drains
 * without blocking. NextDeadline and DropIdle let the owner's loop get rid of silent clients.
 * Serve has to succeed before the rest has anything to do.
 */
#include "wbshell/shell_open.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>

#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/path.h"
#include "platform/pipe.h"
#include "platform/sync.h"

namespace wb {
namespace {

constexpr char kPipePrefix[] = "\\\\.\\pipe\\workbench-";
constexpr std::string_view kOpen = "open";
constexpr std::string_view kAnswer = "ok";
constexpr DWORD kPipeTimeoutMs = 1000;

std::string PipeName(const std::string& display) { return kPipePrefix + display; }

// Each request holds as many whole paths as fit its bound.
std::vector<std::string> Requests(const std::vector<std::string>& paths) {
  // Without paths the result is one bare "open", which Paths reads as an empty list, so the
  // server's hook still runs.
  std::vector<std::string> requests{std::string(kOpen)};
  for (const std::string& path : paths) {
    // The 1 is the zero byte before each path: "open" plus "/a" takes 4 + 1 + 2 = 7 bytes.
    const bool full = requests.back().size() + 1 + path.size() > ShellOpenServer::kMaxRequestBytes;
    // A request without a path is never closed, so a single path over the bound lands in a request
    // of its own, which HandOver then refuses by its size.
    if (full && requests.back().size() > kOpen.size()) requests.emplace_back(kOpen);
    requests.back() += '\0';
    requests.back() += path;
  }
  return requests;
}

// Reads back what Requests builds: "open\0/a\0/b" gives "/a" and "/b". Other text after "open", or
// a zero byte with no path behind it, rejects the whole request.
std::optional<std::vector<std::string>> Paths(std::string_view request) {
  if (request.substr(0, kOpen.size()) != kOpen) return std::nullopt;
  request.remove_prefix(kOpen.size());
  std::vector<std::string> paths;
  while (!request.empty()) {
    if (request.front() != '\0') return std::nullopt;
    request.remove_prefix(1);
    // The last path has no zero byte after it; find then returns npos and min turns that into the
    // remaining length.
    const std::size_t end = std::min(request.find('\0'), request.size());
    if (end == 0) return std::nullopt;
    paths.emplace_back(request.substr(0, end));
    request.remove_prefix(end);
  }
  return paths;
}

// Sends one request and waits for its answer.
bool Ask(HANDLE pipe, const std::string& request, int timeoutMs) {
  DWORD written = 0;
  if (!WriteFile(pipe, request.data(), DWORD(request.size()), &written, nullptr) || written != request.size())
    return false;
  pollfd ready{plat::HandleFd(pipe), POLLIN, 0};
  int n;
  // An interrupted poll starts again with the full timeout.
  while ((n = poll(&ready, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (n != 1) return false;
  char answer[8];
  DWORD got = 0;
  return ReadFile(pipe, answer, sizeof answer, &got, nullptr) && std::string_view(answer, got) == kAnswer;
}

}  // namespace

std::string DisplayKey(const std::string& platform, const char* x11Display, const char* waylandDisplay) {
  std::string key = platform.empty() ? std::string("default") : platform;
  if (platform.rfind("wayland", 0) == 0) {
    key = waylandDisplay && *waylandDisplay ? waylandDisplay : "wayland-0";
  } else if (platform == "xcb" && x11Display && *x11Display) {
    key = x11Display;
    // ":0" and ":0.0" are one display.
    const std::size_t colon = key.rfind(':');
    // The dot is searched for only after the last colon, so dots in a host part survive: "a.b:0.1"
    // becomes "a.b:0".
    const std::size_t dot = colon == std::string::npos ? std::string::npos : key.find('.', colon);
    if (dot != std::string::npos) key.erase(dot);
  }
  for (char& c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' && c != ':') c = '_';
  return key;
}

ShellOpenServer::ShellOpenServer() : waiting_(INVALID_HANDLE_VALUE) {}

ShellOpenServer::~ShellOpenServer() {
  for (auto& [fd, client] : clients_) CloseHandle(client.pipe);
  if (waiting_ != INVALID_HANDLE_VALUE) CloseHandle(waiting_);
  if (epoll_ >= 0) close(epoll_);
}

// The last error is read directly after Listen fails, because it alone separates Taken from
// Failed.
ShellOpenServer::Claim ShellOpenServer::Serve(const std::string& display) {
  name_ = PipeName(display);
  if (plat::RuntimeDir().empty()) return Claim::Failed;
  if (epoll_ < 0) epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return Claim::Failed;
  if (Listen()) return Claim::Served;
  return GetLastError() == ERROR_ACCESS_DENIED ? Claim::Taken : Claim::Failed;
}

// Overwrites waiting_ without closing it, so no instance may be waiting on entry; TakeCaller and
// Drop see to that before they call.
bool ShellOpenServer::Listen() {
  // No call on the windows' loop may wait for a client.
  HANDLE h = CreateNamedPipe(name_.c_str(), PIPE_ACCESS_DUPLEX,
                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT, PIPE_UNLIMITED_INSTANCES,
                             kMaxRequestBytes, kMaxRequestBytes, kPipeTimeoutMs, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  waiting_ = h;
  waitingFd_ = plat::KernelObjectFd(h);
  Watch(waitingFd_);
  return true;
}

void ShellOpenServer::Watch(int fd) {
  epoll_event event{};
  // Level-triggered: a descriptor with input left over is reported again by the next wait, so
  // nothing is lost when 16 events or one read per client do not cover it all.
  event.events = EPOLLIN;
  event.data.fd = fd;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
}

void ShellOpenServer::Unwatch(int fd) { epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

void ShellOpenServer::OnReadable(Clock::time_point now) {
  epoll_event events[16];
  int n;
  while ((n = epoll_wait(epoll_, events, 16, 0)) < 0 && errno == EINTR) {
  }
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    // An earlier event of the same batch can have dropped a client or replaced the waiting pipe,
    // so each descriptor is checked against the present state.
    if (waiting_ != INVALID_HANDLE_VALUE && fd == waitingFd_) TakeCaller(now);
    else if (clients_.count(fd)) ReadRequest(fd, now);
  }
}

void ShellOpenServer::TakeCaller(Clock::time_point now) {
  HANDLE h = waiting_;
  if (!ConnectNamedPipe(h, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_LISTENING) return;  // a caller the pipe refused
    // ERROR_PIPE_CONNECTED means the client arrived before this call, which counts as success.
    // After any other error the instance is given up and a new one listens in its place.
    if (error != ERROR_PIPE_CONNECTED) {
      Unwatch(waitingFd_);
      waiting_ = INVALID_HANDLE_VALUE;
      CloseHandle(h);
      Listen();
      return;
    }
  }
  // The pipe changes owner here: it leaves waiting_ before it enters clients_, so the destructor
  // closes it once.
  Unwatch(waitingFd_);
  waiting_ = INVALID_HANDLE_VALUE;
  const int fd = plat::HandleFd(h);
  clients_[fd] = Client{h, now};
  Watch(fd);
  // Past the bound, callers wait in the backlog until a client leaves.
  if (clients_.size() < kMaxClients) Listen();
}

void ShellOpenServer::ReadRequest(int fd, Clock::time_point now) {
  Client& client = clients_.at(fd);
  std::string request(kMaxRequestBytes, '\0');
  DWORD got = 0;
  if (!ReadFile(client.pipe, request.data(), DWORD(request.size()), &got, nullptr)) {
    // Gone, or a request past the bound (ERROR_MORE_DATA): dropped.
    if (GetLastError() != ERROR_NO_DATA) Drop(fd);
    return;
  }
  client.lastHeard = now;
  std::optional<std::vector<std::string>> paths = Paths(std::string_view(request.data(), got));
  // Only well-formed requests are counted. The one that passes kMaxRequests is dropped unanswered,
  // which the sender sees as a failure.
  if (!paths || ++client.requests > kMaxRequests) {
    Drop(fd);
    return;
  }
  // The hook runs before the answer, so "ok" tells the sender that it has returned. The client
  // reference is used again below, so the hook must leave this entry in clients_.
  if (open) open(std::move(*paths));
  DWORD written = 0;
  // A client that does not read its answers is not waited for.
  if (!WriteFile(client.pipe, kAnswer.data(), DWORD(kAnswer.size()), &written, nullptr) || written != kAnswer.size())
    Drop(fd);
}

void ShellOpenServer::Drop(int fd) {
  auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  Unwatch(fd);
  // The handle is copied out because erasing the entry ends the life of the client record.
  HANDLE h = it->second.pipe;
  clients_.erase(it);
  DisconnectNamedPipe(h);
  CloseHandle(h);
  // Takes up listening again after TakeCaller stopped at kMaxClients, or after an earlier Listen
  // failed.
  if (waiting_ == INVALID_HANDLE_VALUE) Listen();
}

// Empty when no client is connected, so there is no time to wake for.
std::optional<ShellOpenServer::Clock::time_point> ShellOpenServer::NextDeadline() const {
  std::optional<Clock::time_point> next;
  for (const auto& [fd, client] : clients_)
    if (!next || client.lastHeard + kIdle < *next) next = client.lastHeard + kIdle;
  return next;
}

void ShellOpenServer::DropIdle(Clock::time_point now) {
  // Drop erases from clients_, so the descriptors are collected before any is dropped. A client
  // whose time is exactly up goes too, so a call made at NextDeadline always finds its client due.
  std::vector<int> idle;
  for (const auto& [fd, client] : clients_)
    if (client.lastHeard + kIdle <= now) idle.push_back(fd);
  for (int fd : idle) Drop(fd);
}

// True only when every request was answered; after a failure, earlier requests may already have
// been opened. The timeout applies to each wait separately: with three requests there can be four
// waits, one for the pipe and three for answers.
bool HandOver(const std::string& display, const std::vector<std::string>& paths, int timeoutMs) {
  const std::string name = PipeName(display);
  if (!WaitNamedPipe(name.c_str(), DWORD(timeoutMs))) return false;
  HANDLE pipe = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return false;
  // A newly opened client end reads bytes; message mode makes one read return one answer.
  DWORD mode = PIPE_READMODE_MESSAGE;
  bool ok = SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  for (const std::string& request : Requests(paths)) {
    if (!ok) break;
    ok = request.size() <= ShellOpenServer::kMaxRequestBytes && Ask(pipe, request, timeoutMs);
  }
  CloseHandle(pipe);
  return ok;
}

}  // namespace wb

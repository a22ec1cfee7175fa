/*
 * Turns pipe readiness into log lines and replies on one thread. Start must succeed before Run,
 * which sends each ready descriptor either to OnClientConnected, where the listening instance
 * becomes a client and a new listener replaces it, or to OnMessageRead, which writes a log line or
 * passes a command to OnCommand. The clients share buffer_, so a message view holds only until the
 * next read. OnClientGone is the way out for a client and, with the last one, for the loop.
 */
#include "log_pipe_server.h"

#include "logsvc/log_protocol.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/sync.h"
#include "platform/text.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Every client holds one connection; past this many the next waits in the
// listener's backlog until one leaves.
constexpr std::uint32_t kMaxClients = 255;
constexpr DWORD kPipeTimeoutMs = 1000;
// The client that started the server tries every 300 ms: a server that no
// client reaches within this ends, so one whose starter went away first
// does not wait for ever.
constexpr std::chrono::milliseconds kFirstClientWait{10000};

// Views the bytes in place as native 16-bit units. An odd last byte is left out: 7 bytes give 3
// units.
std::u16string_view Units(const char* bytes, DWORD count) {
  return {reinterpret_cast<const char16_t*>(bytes), count / 2};
}

}  // namespace

CLogPipeServer::CLogPipeServer(CServerLogFile& log) : log_(log), buffer_(logpipe::kMaxMessageBytes) {}

CLogPipeServer::~CLogPipeServer() {
  for (auto& [fd, c] : clients_) CloseHandle(c.pipe);
  if (waiting_ != INVALID_HANDLE_VALUE) CloseHandle(waiting_);
  if (epoll_ >= 0) close(epoll_);
}

bool CLogPipeServer::Start() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  return epoll_ >= 0 && CreateInstance();
}

bool CLogPipeServer::CreateInstance() {
  // No call on the loop may wait for one client while the others queue.
  HANDLE h = CreateNamedPipe(logpipe::kPipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT,
                             PIPE_UNLIMITED_INSTANCES, logpipe::kMaxMessageBytes, logpipe::kMaxMessageBytes,
                             kPipeTimeoutMs, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  waiting_ = h;
  waitingFd_ = plat::KernelObjectFd(h);
  Watch(waitingFd_);
  return true;
}

// Level-triggered, so a descriptor with messages still queued is reported again by the next
// epoll_wait; OnMessageRead can therefore take one message per event without stranding the rest.
void CLogPipeServer::Watch(int fd) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
}

void CLogPipeServer::Unwatch(int fd) { epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

void CLogPipeServer::Run() {
  epoll_event events[64];
  const auto firstClientBy = std::chrono::steady_clock::now() + kFirstClientWait;
  while (!ended_) {
    int waitMs = -1;
    if (count_ == 0) {
      // Worked out anew on each pass, so neither a signal nor a refused caller extends the bound.
      // Rounding up keeps a last 0.4 ms from becoming a zero wait, and the floor at 0 matters
      // because epoll_wait takes -1 as no time limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(firstClientBy - std::chrono::steady_clock::now());
      waitMs = int(std::max<std::int64_t>(left.count(), 0));
    }
    int n = epoll_wait(epoll_, events, 64, waitMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n == 0 && count_ == 0)) return;
    for (int i = 0; i < n && !ended_; ++i) {
      int fd = events[i].data.fd;
      if (waiting_ != INVALID_HANDLE_VALUE && fd == waitingFd_) {
        OnClientConnected();
        continue;
      }
      auto it = clients_.find(fd);
      if (it != clients_.end()) OnMessageRead(it->second);
    }
  }
}

void CLogPipeServer::OnClientConnected() {
  HANDLE h = waiting_;
  if (!ConnectNamedPipe(h, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_PIPE_LISTENING) return;   // a caller we refused: go on listening
    if (error != ERROR_PIPE_CONNECTED) {
      Unwatch(waitingFd_);
      waiting_ = INVALID_HANDLE_VALUE;
      CloseHandle(h);
      CreateInstance();
      return;
    }
  }
  Unwatch(waitingFd_);
  waiting_ = INVALID_HANDLE_VALUE;
  ++count_;
  int fd = plat::HandleFd(h);
  clients_[fd] = Client{h, fd};
  Watch(fd);
  // count_ already includes this client, so the 255th leaves waiting_ invalid and no listener
  // open. OnClientGone opens one again when a place comes free.
  if (count_ < kMaxClients) CreateInstance();
  log_.WriteServerLine("Log client connected\r\n");
}

void CLogPipeServer::OnMessageRead(Client& client) {
  DWORD got = 0;
  if (!ReadFile(client.pipe, buffer_.data(), DWORD(buffer_.size()), &got, nullptr)) {
    if (GetLastError() == ERROR_NO_DATA) return;
    if (GetLastError() == ERROR_MORE_DATA && SkipRest(client)) return;
    OnClientGone(client.fd);
    return;
  }
  if (got == 0) return;
  std::u16string_view message = Units(buffer_.data(), got);
  if (logpipe::IsCommand(message)) {
    OnCommand(client, message);
  } else {
    std::u16string line(message);
    line += u"\r\n";
    log_.WriteClientLine(line);
  }
}

// A message longer than any client sends is dropped whole; the client's next
// message is read as usual.
bool CLogPipeServer::SkipRest(Client& client) {
  // The failed read in OnMessageRead has already filled the buffer, so total starts at its size. A
  // 70000-byte message counts 32768 there, 32768 in the loop and 4464 in the read that succeeds.
  DWORD got = 0, total = DWORD(buffer_.size());
  bool ok;
  while (!(ok = ReadFile(client.pipe, buffer_.data(), DWORD(buffer_.size()), &got, nullptr)) &&
         GetLastError() == ERROR_MORE_DATA)
    total += got;
  if (!ok) return false;
  log_.WriteServerLine("@E Log message of %lu bytes is longer than %lu bytes, skipped.\r\n",
                       static_cast<unsigned long>(total + got), static_cast<unsigned long>(buffer_.size()));
  return true;
}

void CLogPipeServer::OnCommand(Client& client, std::u16string_view message) {
  std::array<char16_t, 3> command{};
  std::u16string_view rest = message.substr(logpipe::kCommandAt);
  // IsCommand ensures the three mark units, but the command itself may be cut short; missing units
  // stay zero. Five units in all give two command units and a zero, which match no known command
  // and are refused below as too short.
  for (std::size_t i = 0; i < command.size() && i < rest.size(); ++i) command[i] = rest[i];
  std::u16string upper = plat::U16Upper(std::u16string_view(command.data(), command.size()));
  bool overwrite = upper == logpipe::kSaveOverwrite;
  bool result = false;
  if (message.size() < logpipe::kTargetAt) {
    log_.WriteServerLine("@E Log command of %zu bytes is too short, ignored.\r\n", message.size() * 2);
  } else if (overwrite || upper == logpipe::kSaveKeep) {
    std::u16string_view target = message.substr(logpipe::kTargetAt);
    // The name ends at the first null unit, or at the end of the message when there is none, since
    // find then gives npos and substr takes everything.
    target = target.substr(0, target.find(u'\0'));
    if (target.size() > logpipe::kMaxTargetUnits)
      log_.WriteServerLine("@E Error renaming logfile.  Name of %zu characters is longer than %zu.\r\n", target.size(),
                           logpipe::kMaxTargetUnits);
    else
      result = log_.SaveAs(std::u16string(target), overwrite);
  }
  // Every command gets a reply, even a short or unknown one, which carries result 0. It echoes the
  // units as the client sent them, not the upper-case copy used for matching.
  logpipe::Reply reply = logpipe::MakeReply(command, result);
  DWORD written = 0;
  // A client whose unread replies fill its queue is dropped, not waited for.
  if (WriteFile(client.pipe, reply.data(), DWORD(reply.size()), &written, nullptr) && written == reply.size()) return;
  log_.WriteServerLine("@E Log client does not read its replies, disconnected.\r\n");
  // This erases the map entry that client refers to, so neither this method nor its caller may
  // touch client afterwards.
  OnClientGone(client.fd);
}

void CLogPipeServer::OnClientGone(int fd) {
  auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  log_.WriteServerLine("Log client disconnected\r\n");
  --count_;
  Unwatch(fd);
  // Copied out before the erase, because the handle is still needed for the disconnect and close
  // at the end.
  HANDLE h = it->second.pipe;
  clients_.erase(it);
  // With the last client gone the listener is closed before the log, so no newcomer can connect to
  // a server whose log is already shut.
  if (count_ == 0) {
    if (waiting_ != INVALID_HANDLE_VALUE) {
      Unwatch(waitingFd_);
      CloseHandle(waiting_);
      waiting_ = INVALID_HANDLE_VALUE;
    }
    log_.Close();
    ended_ = true;
  } else if (waiting_ == INVALID_HANDLE_VALUE) {
    CreateInstance();
  }
  DisconnectNamedPipe(h);
  CloseHandle(h);
}

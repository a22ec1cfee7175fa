// The listener of the log pipe: one epoll loop over the instance that waits
// for the next client and the connected clients' instances. Each message is
// read whole and handled at once; the loop ends when the last client leaves,
// or when none has come within a few seconds of the start.
// No call on the loop waits: a caller that is refused leaves the listener
// listening, and a client whose replies back up is dropped.
#pragma once
#include "platform/wintypes.h"
#include "server_log_file.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CLogPipeServer {
 public:
  explicit CLogPipeServer(CServerLogFile& log);
  ~CLogPipeServer();
  CLogPipeServer(const CLogPipeServer&) = delete;
  CLogPipeServer& operator=(const CLogPipeServer&) = delete;

  // Creates the first instance; false when the pipe cannot be had.
  bool Start();
  // Serves until the last client has gone, or until no client has come
  // within the first-client bound.
  void Run();

 private:
  struct Client {
    HANDLE pipe;
    int fd;
  };

  bool CreateInstance();
  void Watch(int fd);
  void Unwatch(int fd);
  void OnClientConnected();
  void OnMessageRead(Client& client);
  void OnCommand(Client& client, std::u16string_view message);
  void OnClientGone(int fd);
  bool SkipRest(Client& client);

  CServerLogFile& log_;
  int epoll_ = -1;
  HANDLE waiting_ = INVALID_HANDLE_VALUE;
  int waitingFd_ = -1;
  std::map<int, Client> clients_;
  std::uint32_t count_ = 0;
  bool ended_ = false;
  std::vector<char> buffer_;
};

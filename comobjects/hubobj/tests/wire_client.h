// A hub client of raw bytes over a blocking socket, for tests and the
// benchmarks: sends what it is given and reads whole messages back.
#pragma once
#include "message_parser.h"

#include <cstdint>
#include <string>

namespace hub {

class WireClient {
 public:
  // What one receive takes.
  static constexpr std::size_t kReadBytes = 4096;

  WireClient() = default;
  ~WireClient();
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;

  bool Connect(std::uint16_t port);
  bool Send(std::string_view bytes);
  // The next whole message within timeoutMs, also one that parsed with an
  // error (message->error tells); false on time-out or close.
  bool Read(MessageParser* message, int timeoutMs, std::string* raw = nullptr);
  // True when the server closes the connection within timeoutMs (pending
  // input is skipped).
  bool ClosedWithin(int timeoutMs);
  void Close();
  int Socket() const { return fd_; }

  // A request of this client: REGISTER with a Contact of 'name', or any
  // method and URI (Contact only for REGISTER and client POST).
  std::string Register(const std::string& name, std::uint32_t cseq) const;
  std::string Request(const char* method, const std::string& uri, std::uint32_t cseq,
                      const std::string& contact = {}, const std::string& body = {}) const;
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string held_;
  std::size_t readFrom_ = 0;   // held_ before it was read
};

}  // namespace hub

/*
 * Talks to a server on the loopback address: request texts are built around the port given to
 * Connect, sent whole, and answers are cut from a receive buffer one message at a time. held_
 * keeps what arrived and readFrom_ marks how much of it Read has handed out, so several messages
 * from one receive come back in successive calls. Connect must come first, as it sets both the
 * socket and the port.
 */
#include "wire_client.h"

#include "net/socket.h"

#include <chrono>

namespace hub {

WireClient::~WireClient() { Close(); }

bool WireClient::Connect(std::uint16_t port) {
  Close();
  port_ = port;
  fd_ = net::TcpConnectStart(0x7F000001, port);
  if (fd_ < 0) return false;
  // The socket goes back to blocking because Send and Read take any result of 0 or less as the end
  // and never retry.
  if (net::TcpConnectWait(fd_, 5000) != net::ConnectResult::Connected || !net::SetBlocking(fd_, true)) {
    Close();
    return false;
  }
  net::SetNoDelay(fd_);
  return true;
}

void WireClient::Close() {
  if (fd_ >= 0) net::Close(fd_);
  fd_ = -1;
  // Leftover bytes of the old connection must not be parsed as the start of the next one's input.
  held_.clear();
  readFrom_ = 0;
}

bool WireClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    long n = net::Send(fd_, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WireClient::Read(MessageParser* message, int timeoutMs, std::string* raw) {
  std::chrono::steady_clock::time_point deadline{};   // set when the first wait begins
  for (;;) {
    message->Reset();
    std::size_t used = 0;
    std::string_view unread = std::string_view(held_).substr(readFrom_);
    // A message broken beyond repair by more bytes also counts as whole; only an incomplete one
    // leads to another receive.
    bool whole = !unread.empty() && (message->Parse(unread, &used) || !message->Incomplete());
    if (whole) {
      if (raw) *raw = unread.substr(0, used);
      readFrom_ += used;
      return true;
    }
    // What was read goes once per receive, not once per message.
    held_.erase(0, readFrom_);
    readFrom_ = 0;
    auto now = std::chrono::steady_clock::now();
    if (deadline == std::chrono::steady_clock::time_point{}) deadline = now + std::chrono::milliseconds(timeoutMs);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // With timeoutMs 0 only a message already in held_ can be returned.
    if (left.count() <= 0 || net::WaitReadable(fd_, static_cast<int>(left.count())) <= 0) return false;
    char buf[kReadBytes];
    long n = net::Receive(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    held_.append(buf, static_cast<std::size_t>(n));
  }
}

bool WireClient::ClosedWithin(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || net::WaitReadable(fd_, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    // A receive error counts as closed too.
    if (net::Receive(fd_, buf, sizeof buf) <= 0) return true;
  }
}

std::string WireClient::Register(const std::string& name, std::uint32_t cseq) const {
  return Request("REGISTER", Host(), cseq, name + "@" + Host());
}

std::string WireClient::Request(const char* method, const std::string& uri, std::uint32_t cseq,
                                const std::string& contact, const std::string& body) const {
  std::string r = std::string(method) + " " + uri + " NXCH/1.1\r\n";
  if (!contact.empty()) r += "Contact:" + contact + "\r\n";
  r += std::string("CSeq:") + method + " " + std::to_string(cseq) + "\r\n";
  if (!body.empty()) r += "Content-Length:" + std::to_string(body.size()) + "\r\nContent-Type:text;charset=utf8\r\n";
  return r + "\r\n" + body;
}

}  // namespace hub

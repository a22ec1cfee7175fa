// TCP over IPv4 for the network services: dotted addresses only (no name
// resolution), non-blocking sockets for event loops, and the socket options
// the hub uses. Functions return -1 (or false) with the error in LastError(),
// which reads the thread's errno: read it before the next system call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// The error of the last failed call of this layer on this thread.
int LastError();
std::string ErrorText(int err);
bool WouldBlock(int err);

// "a.b.c.d" only; the address in host byte order.
bool ParseIPv4(std::string_view text, std::uint32_t* addr);
std::string FormatIPv4(std::uint32_t addr);

// A listening socket bound to addr:port (SO_REUSEADDR, non-blocking,
// close-on-exec). Port 0 picks a free port; BoundPort tells which.
int TcpListen(std::uint32_t addr, std::uint16_t port, int backlog);
int BoundPort(int fd);
// One waiting connection, non-blocking; -1 with a would-block error when none.
// *peer gets the peer's dotted address.
int TcpAccept(int listener, std::string* peer);

enum class ConnectResult { Connected, Refused, TimedOut, Failed };
// A non-blocking socket whose connect to addr:port has started; -1 when the
// socket or the connect fails at once (LastError tells; ECONNREFUSED
// included).
int TcpConnectStart(std::uint32_t addr, std::uint16_t port);
// Waits up to timeoutMs for the started connect to finish.
ConnectResult TcpConnectWait(int fd, int timeoutMs);

bool SetBlocking(int fd, bool blocking);
// A close resets the connection instead of lingering.
bool SetLingerZero(int fd);
// Keep-alive probes after idleSeconds of silence.
bool SetKeepAlive(int fd, int idleSeconds);
bool SetNoDelay(int fd);
// A fixed send buffer (the system no longer grows it): what a peer that does
// not read can leave queued in the kernel.
bool SetSendBuffer(int fd, int bytes);

// Never raises SIGPIPE. Bytes moved, 0 for an orderly close on receive,
// -1 on error (would-block included).
long Send(int fd, const void* data, std::size_t size);
// The pieces in order in one send, count at most kMostPieces: a ring
// buffer's two parts without copying them together.
constexpr std::size_t kMostPieces = 4;
long SendPieces(int fd, const std::string_view* pieces, std::size_t count);
long Receive(int fd, void* buffer, std::size_t size);
// Waits until fd can be written (read) or timeoutMs passes: 1 ready, 0 timed
// out, -1 error.
int WaitWritable(int fd, int timeoutMs);
int WaitReadable(int fd, int timeoutMs);
bool ShutdownSend(int fd);
bool Close(int fd);

}  // namespace net

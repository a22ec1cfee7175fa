// AF_UNIX sockets behind the "\\.\pipe\" and "\\.\mailslot\" names.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// The name after "\\.\<kind>\" (case-insensitive; "." or "*" as the server),
// or empty when 'name' is not of that kind.
std::string IpcLocalName(std::string_view name, std::string_view kind);
// <rundir>/<kind>/<local>, creating the directory (0700) when it can; empty when the local
// name is unusable (empty, "..", or too long for a socket address).
std::string IpcSocketPath(std::string_view kind, const std::string& local);
// Holds the name <kind>/<local> for this process: a descriptor with an
// exclusive lock (closing it gives the name up), or -1 with errno EWOULDBLOCK
// while another process holds it. Stale sockets of dead holders are removed.
int ClaimName(std::string_view kind, const std::string& local, const std::string& socketPath);
// A bound socket at 'path' with mode 0600; -1 with errno set.
int BindUnix(int type, const std::string& path);
// A connected socket; -1 with errno set.
int ConnectUnix(int type, const std::string& path);
// True when the peer is this user or root.
bool PeerAllowed(int fd);
bool UidAllowed(unsigned uid);
// Receives one datagram on a socket with SO_PASSCRED set; *allowed tells
// whether its sender is this user or root. -1 with errno set.
long RecvWithSender(int fd, void* buffer, unsigned long size, int flags, bool* allowed);

}  // namespace plat

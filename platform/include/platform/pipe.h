// Named and anonymous pipes. "\\.\pipe\<name>" is an AF_UNIX socket at
// <rundir>/pipe/<name> (mode 0600): message pipes are SOCK_SEQPACKET (each
// WriteFile is one message), byte pipes SOCK_STREAM. Both ends check the
// peer with SO_PEERCRED and refuse any user but their own or root.
// Instances of one pipe share a listening socket inside the creating process;
// a client that connects while every instance is busy waits in the backlog
// until an instance calls ConnectNamedPipe. Buffer sizes are advisory (the
// socket buffers are used); zero-length messages are not sent.
#pragma once
#include "platform/fileio.h"
#include "platform/wintypes.h"

constexpr DWORD PIPE_ACCESS_INBOUND = 1, PIPE_ACCESS_OUTBOUND = 2, PIPE_ACCESS_DUPLEX = 3;
constexpr DWORD PIPE_TYPE_BYTE = 0, PIPE_TYPE_MESSAGE = 4;
constexpr DWORD PIPE_READMODE_BYTE = 0, PIPE_READMODE_MESSAGE = 2;
constexpr DWORD PIPE_WAIT = 0, PIPE_NOWAIT = 1;
constexpr DWORD PIPE_UNLIMITED_INSTANCES = 255;
constexpr DWORD NMPWAIT_USE_DEFAULT_WAIT = 0, NMPWAIT_WAIT_FOREVER = 0xFFFFFFFFu;
constexpr DWORD ERROR_SEM_TIMEOUT = 121, ERROR_BAD_PIPE = 230, ERROR_PIPE_BUSY = 231,
                ERROR_NO_DATA = 232, ERROR_PIPE_NOT_CONNECTED = 233;

// One server instance. A second call with the same name adds an instance of
// the same pipe (same type; at most maxInstances, else ERROR_PIPE_BUSY); a
// name served by another live process gives ERROR_ACCESS_DENIED.
// PIPE_NOWAIT (for servers on an event loop): ConnectNamedPipe never waits
// (ERROR_PIPE_CONNECTED once a client is taken, else ERROR_PIPE_LISTENING);
// ReadFile with nothing queued fails with ERROR_NO_DATA; WriteFile of a
// message the client's queue cannot take succeeds with 0 bytes written.
HANDLE CreateNamedPipe(const char* name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                       DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeout,
                       void* security);
// Waits for a client. FALSE with ERROR_PIPE_CONNECTED when a client was
// already waiting or the instance is connected: the instance is usable then.
BOOL ConnectNamedPipe(HANDLE pipe, void* overlapped);
// Drops the client; the instance can be connected again.
BOOL DisconnectNamedPipe(HANDLE pipe);
// TRUE when the pipe exists (waiting up to 'timeout' ms for it to appear;
// NMPWAIT_USE_DEFAULT_WAIT waits 50 ms); else ERROR_SEM_TIMEOUT.
BOOL WaitNamedPipe(const char* name, DWORD timeout);
// Never blocks. 'left' is what remains of the next message (message pipes).
BOOL PeekNamedPipe(HANDLE pipe, void* buffer, DWORD size, DWORD* read, DWORD* available,
                   DWORD* left);
// Only the read mode can change (PIPE_READMODE_MESSAGE needs a message pipe);
// PIPE_NOWAIT here is refused with ERROR_NOT_SUPPORTED (give it at creation).
BOOL SetNamedPipeHandleState(HANDLE pipe, DWORD* mode, DWORD* maxCollection, DWORD* collectTimeout);

// Anonymous pipe over pipe2(O_CLOEXEC). A read after every write end is
// closed fails with ERROR_BROKEN_PIPE. Hand an end to a child with
// plat::HandleFd(end) as SpawnOptions::stdinFd / stdoutFd.
BOOL CreatePipe(HANDLE* readEnd, HANDLE* writeEnd, void* security, DWORD size);

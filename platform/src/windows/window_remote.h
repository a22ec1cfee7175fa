// Windows reachable from other processes of the user. Each process that
// publishes a window or talks to another process's window owns one AF_UNIX
// datagram socket "<rundir>/windows/p<pid>" (mode 0600) served by one thread;
// a published window is described by the file "<rundir>/windows/w<hwnd>"
// holding its class and title. Window ids carry the owner's process id.
#pragma once
#include "message_queue.h"
#include "window_table.h"

#include <string>

namespace plat::detail {

bool IsRemoteWindow(HWND hwnd);
bool RemotePost(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
SendOutcome RemoteSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, DWORD timeoutMs,
                       LRESULT* result);
// Whether a message from another process may reach this window.
bool AcceptsFromOutside(WindowRecord& rec, UINT msg);

// "<rundir>/windows", created 0700.
std::string WindowsRunDir();
// Publication files.
bool WritePublication(WindowRecord& rec);
void RemovePublication(HWND hwnd);
HWND FindPublishedWindow(const char* className, const char* title);
// Starts the process's endpoint (once); false when it cannot be created.
bool StartEndpoint();
// Keeps the list of publication files removed when the process exits.
void NotePublished(HWND hwnd, bool published);
// Whether process 'pid' has no endpoint here that takes datagrams: it has
// ended, killed or not yet reaped included.
bool EndpointGone(int pid);
// Removes the endpoints and publications of processes that have ended (a
// process that was killed leaves them), and publications left by an ended
// process with the caller's id.
void RemoveFilesOfEndedProcesses();

}  // namespace plat::detail

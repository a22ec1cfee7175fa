// The process's side of the routing service's mailslots: one thread that
// makes the client mailslot, registers it with the service's registrar and
// reads replies, state changes and ring events from it. Replies and events
// go to the hidden window of the object the thread is bound to, as event
// records and the wake-up messages its waits take; the last reply is kept
// here for the object to read.
#pragma once
#include "platform/window.h"
#include "icrsvc/routing_protocol.h"

#include <string>

namespace icr {

// Wake-up messages (WM_USER with these) to the bound object's window.
constexpr WPARAM kReplyArrived = 2026;
constexpr WPARAM kStateChangeArrived = 2027;

struct LastReply {
  bool success = false;
  std::int32_t number = 0;
  std::string text;   // kind 1: at most five characters
};

// Binds the thread to 'window' when no object's window is bound, starting
// it the first time (its lines go to a log of its own under 'logName');
// true when 'window' is now the bound one. One object at a time receives
// the service's replies and events: the service writes to one mailslot.
bool ClaimMailslotThread(HWND window, const std::string& logName);
// The object of 'window' goes: the thread stops posting to it, and the
// next object that claims it receives from then on.
void UnbindMailslotThread(HWND window);
// Waits until the thread has registered or given up, at most 'timeoutMs';
// true when commands can be sent.
bool WaitMailslotReady(DWORD timeoutMs);
// Writes one command to the registrar; false with the system's error.
bool SendRoutingCommand(const routing::RoutingCommand& command, DWORD* error);
LastReply TakeLastReply();

}  // namespace icr

// Window messages the socket threads post to a hub object's hidden window,
// and the timers of its waits.
#pragma once
#include "platform/window.h"

namespace hub {

constexpr UINT HUB_SOCKET_ABORT = 2025;        // wParam: the socket
constexpr UINT HUB_CLIENT_MSG_QUEUED = 2026;
constexpr UINT HUB_RESPONSE_QUEUED = 2027;     // wParam: method, lParam: CSeq
constexpr UINT HUB_FINAL_RESPONSE = 2028;      // wParam: method, lParam: CSeq
constexpr UINT HUB_WRITER_READY = 2035;        // wParam: which (below)
constexpr UINT HUB_WRITER_FINISHED = 2037;

constexpr WPARAM kClientWriter = 1;
constexpr WPARAM kServerWriter = 3;

// The first wait's timer; a wait inside a wait takes the next number.
constexpr UINT_PTR kWaitTimerBase = 723949;

}  // namespace hub

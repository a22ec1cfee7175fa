// The simulated switching boards. The chassis is read from xdssim.ini in
// the Windows directory when first used:
//   [Boards] Present=0,1,2          board numbers that answer
//   [Board<n>] Version=1.2          identification text
//              ScBusBase=, ScBusCount=
//              <call name>=<result> a call that fails with that result
//   [Sim] CallLog=<file>            where every call is written as a line
//                                   "name(arguments)=result" (default
//                                   <rundir>/xdssim.calls)
// Switching a board's messages on and resetting it queue the board's
// acknowledgements; further messages come from the control mailslot
// "\\.\mailslot\XdsSimControl" as text: "board type sub argument [port
// timeslot text]".
#pragma once
#include "xds/xdslib.h"

#include <cstdint>
#include <string>

namespace xdssim {

bool Present(std::uint8_t board);
// The forced result of a call on a board, or 0.
int ForcedResult(std::uint8_t board, const char* call);
std::string Version(std::uint8_t board);
std::int32_t ScBusBase(std::uint8_t board);
std::int32_t ScBusCount(std::uint8_t board);
void Queue(const XDS_MSG& msg);
// The next message; false when none waits.
bool Next(XDS_MSG* msg);
// Writes "name(arguments)=result" to the call log; returns the result.
int Record(const char* call, const std::string& arguments, int result);

}  // namespace xdssim

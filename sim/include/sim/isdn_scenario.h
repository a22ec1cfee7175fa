// The far end of the ISDN library's line devices as tests and tools drive it
// (exported by the simulated ISDN library). Calls are rung and hung up with
// the board scenario's Ring and Hangup; span alarms with GcBlock. Each
// returns "" on success, else the reason.
#pragma once
#include <string>

namespace simboard {

// What the line device of 'device' ("dtiB1T1") sent to the network, a line
// each: "setup <number> from <calling number or ->", "message 0x7b",
// "billing <type> <rate>", "hold", "hold acknowledged", ...; information
// elements follow as " ies 01 02". Empty for a device not open.
std::string IsdnSent(const std::string& device);
// The far end rejects (true) or acknowledges the line's hold and retrieve requests.
std::string IsdnRefuseHold(const std::string& device, bool refuse);
// The far end asks to put the call on hold (true) or to retrieve it.
std::string IsdnRemoteHold(const std::string& device, bool hold);
// The information elements the next call offered on the line carries.
std::string IsdnOfferIes(const std::string& device, const std::string& ies);

}  // namespace simboard

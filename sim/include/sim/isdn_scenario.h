// The far end of the ISDN library's line devices as tests and tools drive
// it (exported by the simulated ISDN library). Calls, elements, call
// information, the network's hold requests and its record of each slot are
// the line model's (sim/gc_scenario.h); this adds the far end's answer to
// the line's own hold and retrieve requests and the charge it reports.
#pragma once
#include <string>

namespace simboard {

// The far end rejects (true) or acknowledges the hold and retrieve requests
// of the ISDN line device of 'device' ("dtiB1T1"). "" on success, else the reason.
std::string IsdnRefuseHold(const std::string& device, bool refuse);
// The network reports the charge of the line's current call (cc_GetBilling).
std::string IsdnCharge(const std::string& device, const std::string& charge);

}  // namespace simboard

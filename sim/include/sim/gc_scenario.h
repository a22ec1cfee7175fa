// The call-control side of the simulated spans as tests and tools drive it
// (exported by libsimboard.so). Calls themselves are rung and hung up with
// the scenario's Ring and Hangup on the slot's line number.
#pragma once
#include <cstddef>
#include <string>

namespace simboard {

// Raises (true) or clears the alarm of a time slot ("dtiB1T3") or of every
// slot of a span ("dtiB1"): open line devices get GCEV_BLOCKED or
// GCEV_UNBLOCKED. "" on success, else the reason.
std::string GcBlock(const std::string& device, bool blocked);
// Queues a GlobalCall event on the open line device of 'device' as the
// library would send it (crn 0: the line's current call); false when the
// line device is not open.
bool GcPost(const std::string& device, long type, long crn = 0, const void* ext = nullptr, size_t extSize = 0);
// The call-control state of a slot's line device ("waiting", "offered",
// "connected", ...); "" for an unknown name.
std::string GcState(const std::string& device);

}  // namespace simboard

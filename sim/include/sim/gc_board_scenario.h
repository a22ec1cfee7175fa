// The board-level side of the simulated GlobalCall library as tests drive it
// (exported by libsimboard.so): how configuration and service requests are
// answered, and what they carried.
#pragma once
#include <string>
#include <vector>

namespace simboard {

// How gc_SetConfigData answers from now on: "accept" (GCEV_SETCONFIGDATA,
// the default), "fail" (GCEV_SETCONFIGDATA_FAIL) or "refuse" (the call
// fails). "" on success, else the reason.
std::string GcConfigOutcome(const std::string& outcome);

// How gc_ReqService answers from now on: "id" (the library gives a service
// id and the response names it, the default), "noid" (no id, a response of
// another protocol), "bare" (a response without a parameter block),
// "taskfail" (GCEV_TASKFAIL on the board device) or "refuse" (the call
// fails). "" on success, else the reason.
std::string GcServiceOutcome(const std::string& outcome);

// One parameter of a request's block.
struct GcParm {
  int set = 0, parm = 0;
  std::vector<unsigned char> value;
};
// One gc_SetConfigData, gc_ReqService or board gc_Extension as the library got it.
struct GcRequest {
  std::string function;  // "gc_SetConfigData", "gc_ReqService" or "gc_Extension"
  std::string target;    // the target device's name ("briS1", "iptB1")
  int targetType = 0;
  std::vector<GcParm> parms;
};
// The requests since the last reset, oldest first.
std::vector<GcRequest> GcRequests();

}  // namespace simboard

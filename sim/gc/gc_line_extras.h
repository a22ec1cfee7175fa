// What a GlobalCall line device carries besides its calls: the layer-2
// frames that cross its D channel, the IP values its remote side answers,
// and the user information and authentication blocks sent to it.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vendor/gc.h"

namespace simboard {

struct GcLineExtras {
  std::string frameIn;                  // the frame gc_GetFrame gives
  std::vector<std::string> framesOut;   // sent with gc_SndFrame, oldest first
  std::vector<std::string> userInfo;    // blocks sent with gc_SetUserInfo, oldest first
  std::map<std::pair<int, int>, std::string> remoteIp;  // (set, parm) -> value
  std::string billing;                  // the charge the network reports at the end of a call
  bool ss7 = false;                     // opened with the SS7 protocol
};

// The bytes of a parameter block: its size word and its entries.
std::string GcBlockBytes(const GC_PARM_BLK* block);
// The answer of the remote side to a block of IP requests: entries with a
// value come back as they are, those without get the value the scenario gave
// for them or are left out.
std::string GcAnswerIpRequest(const GcLineExtras& extras, const GC_PARM_BLK* block);

// Recorders of the library-wide requests (the libraries started, the IP
// start data, authentication blocks); under the board lock.
void GcRecordStart(const GC_START_STRUCT* start);
void GcRecordAuthentication(int targetType, long targetId, const GC_PARM_BLK* block);

}  // namespace simboard

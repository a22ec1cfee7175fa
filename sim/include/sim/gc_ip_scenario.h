// The layer-2 frames and IP data of the simulated GlobalCall line devices
// as tests script and read them (exported by libsimboard.so).
#pragma once
#include <string>
#include <vector>

namespace simboard {

// The network sends a layer-2 frame on a slot's line device: gc_GetFrame
// gives it and GCEV_L2FRAME announces it. False when the line is not open.
bool GcReceiveFrame(const std::string& device, const std::string& frame);
// The charge the network reports for the line's calls (gc_GetBilling);
// at most 97 characters.
bool GcGiveBilling(const std::string& device, const std::string& charge);
// The frames the line device sent with gc_SndFrame, oldest first.
std::vector<std::string> GcSentFrames(const std::string& device);
// The protocol part of the make-call block of the last call the line
// device placed (127 bytes, 72 on an SS7 line); empty without one.
std::string GcLastMakeCallBlock(const std::string& device);
// What the remote side of the line's calls answers to an IP request for
// (set, parm); an empty value withdraws it.
bool GcSetRemoteIpValue(const std::string& device, int set, int parm, const std::string& value);
// The parameter blocks sent with gc_SetUserInfo to the line device or to
// its call, oldest first, each as its bytes (size word, then the entries).
std::vector<std::string> GcUserInfo(const std::string& device);

// An authentication request as the library read it: the target and the
// texts the block's record points to (empty without a record).
struct GcAuthenticationRequest {
  int targetType = 0;
  long targetId = 0;
  int parm = 0;
  std::string realm, identity, userName, password;
};
std::vector<GcAuthenticationRequest> GcAuthentications();

// What the last gc_Start got: the names of the libraries and, for the IP
// library, its start data and board records (each IP_VIRTBOARD_SIZE bytes).
struct GcStartRecord {
  int starts = 0;  // gc_Start calls since the process began
  bool withStructure = false;
  std::vector<std::string> libraries;
  int ipVersion = 0;
  char ipDelimiter = 0;
  std::vector<std::string> ipBoards;
};
GcStartRecord GcLastStart();

}  // namespace simboard

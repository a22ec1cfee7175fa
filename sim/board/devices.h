// Open device handles of the board and the attributes the event library
// reports for any handle: name, last error and its text. A handle nobody
// opened is named "Invalid Device".
#pragma once
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "vendor/voice.h"

namespace simboard {

enum class DeviceKind { Named, VoiceBoard, Voice, Fax, DtiBoard, DtiSlot, CnfBoard, CnfConference, CnfParty, DcbBoard, DcbDsp, MsiBoard, MsiStation };

struct Device {
  long handle = -1;
  DeviceKind kind = DeviceKind::Named;
  void* object = nullptr;
  unsigned eventMask = DM_RINGS;  // voice handles: the call-status events wanted
  DX_UIO uio{};                   // routines dx_setdevuio installed on this handle
  bool uioSet = false;
};

class Devices {
 public:
  // A new handle for 'name'; -1 when the scenario makes opens of it fail.
  long Open(const std::string& name, DeviceKind kind, void* object);
  bool Close(long handle);
  Device* Find(long handle);
  Device* Find(long handle, DeviceKind kind);
  // Every open handle on 'object', oldest first.
  std::vector<Device*> HandlesOf(const void* object);
  bool AnyOpenOn(const void* object) const { return byObject_.count(object) != 0; }

  void SetError(long handle, long code, const std::string& text = {});
  long LastError(long handle) const;
  const char* ErrorText(long handle) const;
  const char* Name(long handle) const;
  void SetName(long handle, const std::string& name);
  void SetErrorText(long handle, const std::string& text);

  int OpenNow(const std::string& name) const;
  int OpensTotal(const std::string& name) const;
  void FailOpens(const std::string& name, bool fail);
  // Closes everything and forgets the counts.
  void Reset();

 private:
  struct Attributes {
    std::string name;
    long lastErr = 0;
    std::string errText = "No error";
  };
  std::map<long, Device> open_;
  std::map<long, Attributes> attributes_;
  // The open handles of each object: signals of a line reach its handles
  // without a walk over every handle of the board.
  std::unordered_map<const void*, std::vector<long>> byObject_;
  std::map<std::string, int> totals_;
  std::set<std::string> failing_;
  long next_ = 100;
};

// The text of a voice-library error code.
const char* VoiceErrorText(long code);

}  // namespace simboard

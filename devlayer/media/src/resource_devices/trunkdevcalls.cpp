// CTrunkDev: the call commands.
#include <cstring>

#include "velim/errors.h"
#include "velim/trunkdev.h"

#define TRUNKSTORE() ErrStore("trunkdev", __LINE__)

// Runs a command that needs no arguments: a refused entry skips the hook, and after a successful
// entry the hook's result always reaches OnCommandExit.
bool CTrunkDev::RunCommand(COMMAND command, bool (CTrunkDev::*hook)()) {
  if (!OnCommandEntry(command)) return false;
  return OnCommandExit((this->*hook)());
}

bool CTrunkDev::Accept() { return RunCommand(COMMAND_Accept, &CTrunkDev::DoAccept); }
bool CTrunkDev::Reject() { return RunCommand(COMMAND_Reject, &CTrunkDev::DoReject); }
bool CTrunkDev::Disconnect() { return RunCommand(COMMAND_Disconnect, &CTrunkDev::DoDisconnect); }
bool CTrunkDev::Hold() { return RunCommand(COMMAND_Hold, &CTrunkDev::DoHold); }
bool CTrunkDev::Retrieve() { return RunCommand(COMMAND_Retrieve, &CTrunkDev::DoRetrieve); }
bool CTrunkDev::Block() { return RunCommand(COMMAND_Block, &CTrunkDev::DoBlock); }
bool CTrunkDev::UnBlock() { return RunCommand(COMMAND_UnBlock, &CTrunkDev::DoUnBlock); }

bool CTrunkDev::StoreDialString(const char* number, int code) {
  if (!number) number = "";
  const std::size_t n = std::strlen(number);
  // The terminator needs a byte, so the longest number is kTrunkDialStringSize - 1 characters. A
  // longer one is refused whole, not cut, and the old string stays. Null is stored as an empty
  // string.
  if (n >= sizeof m_szDialString)
    return TRUNKSTORE(), Err(code, "Dial string '%s' is too long. Max=%d", number,
                             kTrunkDialStringSize - 1);
  std::memcpy(m_szDialString, number, n + 1);
  return true;
}

// Whether the media device that the operation needs is listened to.
bool CTrunkDev::NeedMediaListened(bool needed, int code, const char* command) {
  if (!needed) return true;
  bool has = false;
  if (!HasDependentServer(&has)) return false;
  if (has) return true;
  return TRUNKSTORE(), Err(code, "Need to be listening to a media for %s command", command);
}

// The media check runs before the command starts, so that the freeze taken
// at the command's start finds the media device it needs.
bool CTrunkDev::Call(const char* number, bool cpa) {
  // Must be set before OnCommandEntry, because CountNeeds reads it when the command's start works
  // out how often to freeze the media device.
  m_bCPARequested = cpa;
  bool forDial = false, forCPA = false;
  // A media device is required if dialling needs one, or if call progress was asked for and needs
  // one. With cpa false, a need for CPA alone does not stop the call.
  if (!NeedMediaForDial(&forDial) || !NeedMediaForCPA(&forCPA) ||
      !NeedMediaListened(forDial || (cpa && forCPA), 4, "Call"))
    return false;
  if (!OnCommandEntry(COMMAND_Call)) return false;
  // The command has been entered, so a number that is too long must still leave through
  // OnCommandExit.
  if (!StoreDialString(number, 3)) return OnCommandExit(false);
  // Reset before DoCall, so that a result stored during the call is kept.
  SetCPAResult(true, false);
  return OnCommandExit(DoCall());
}

bool CTrunkDev::Transfer(const char* number, bool supervised, long consultation) {
  // A supervised transfer uses the same flag as a call with CPA, and it too must be set before the
  // entry.
  m_bCPARequested = supervised;
  bool forDial = false, forCPA = false;
  // The dial need counts only when consultation is 0. With consultation 5 and supervised false,
  // the transfer starts without a media device even if dialling needs one.
  if (!NeedMediaForDial(&forDial) || !NeedMediaForCPA(&forCPA) ||
      !NeedMediaListened((consultation == 0 && forDial) || (supervised && forCPA), 2,
                         "Transfer"))
    return false;
  if (!OnCommandEntry(COMMAND_Transfer)) return false;
  if (!StoreDialString(number, 1)) return OnCommandExit(false);
  return OnCommandExit(DoTransfer(consultation));
}

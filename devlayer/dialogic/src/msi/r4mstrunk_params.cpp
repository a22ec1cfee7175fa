// CR4MsTrunk: the parameters by REGID (ringing, caller ID, volume, board
// and station parameters, the message-waiting lamp, the flash hook).
#include <cstdio>
#include <cstring>

#include "msinternal.h"
#include "r4mstrunk.h"
#include "vendor/msi.h"
#include "velim/enum_names.h"

namespace {

// Fits the longest board name: "msiB" (4), an int of up to 11 characters with its sign, and the
// terminator make 16.
constexpr int kBoardNameSize = 16;
// Indexed by the cadence number, 1 to 8. Entry 0 keeps the numbers aligned and isn't sent, because
// SetBoardParm returns before opening the board for 0.
constexpr unsigned char kCadences[] = {0, 0xFF, 0xF0, 0xC0, 0xD8, 0xDB, 0xAA, 0xFB, 0xDF};

// The error codes of one accessor, so that Refuse can serve all five and each still reports its
// own numbers.
struct KindCodes {
  int badCount, unknown;
};
constexpr KindCodes kGetBool{241, 251}, kGetInt{244, 245}, kSetInt{242, 243}, kSetBool{240, 250}, kSetStr{238, 248};

#pragma pack(push, 1)
struct NcbRecord {
  uint8_t a, b;
  uint16_t c, d;
};
// Handed to the driver by address, so the layout matters: packed, the pointer sits at offset 2,
// directly after the two bytes, where normal alignment would move it.
struct CadenceRecord {
  uint8_t id, length;
  const unsigned char* pattern;
};
#pragma pack(pop)

// Returns true when the request may go on and false once an error is reported. The id is checked
// before the count, so an unknown id gives 'unknown' even if its count is wrong too.
bool Refuse(CDev& dev, REGID id, int count, KindCodes codes, bool known, bool countOk) {
  if (!known) return MSTGSERR(), dev.Err(codes.unknown, "'Device RegId not supported' %s", RegIdToStr(id));
  if (!countOk) return MSTGSERR(), dev.Err(codes.badCount, "'Device RegId not supported' Bad nr. input params (%d)", count);
  return true;
}

}  // namespace

bool CR4MsTrunk::DoSetBool(REGID id, const int*, int count, bool value) {
  bool* field = nullptr;
  switch (id) {
    case REGID_R4MsLoopOnIsInboundCall: field = &m_loopOnIsInbound; break;
    case REGID_R4MsAcceptByDialTone: field = &m_acceptByDialTone; break;
    case REGID_R4MsOutboundByRing: field = &m_outboundByRing; break;
    case REGID_R4MsOutboundByZipTone: field = &m_outboundByZipTone; break;
    case REGID_R4MsDisconnectByBatteryOff: field = &m_disconnectByBatteryOff; break;
    case REGID_R4MsTrunkFlashHookFlag: field = &m_flashSeen; break;
    case REGID_R4MsTrunkMessageIndicator: field = &m_messageIndicator; break;
    case REGID_R4MsTrunkWaitForConnect: field = &m_waitForConnect; break;
    default: break;
  }
  // A null field marks an unknown id, so this check has to come before the store through it.
  if (!Refuse(*this, id, count, kSetBool, field != nullptr, count == 0)) return false;
  *field = value;
  // The lamp is switched on a worker thread; its kMsgIndicatorDone message completes the operation
  // in OnTechMsg, so it must not be completed here.
  if (id == REGID_R4MsTrunkMessageIndicator) return StartIndicatorThread(value);
  return OperationComplete(true);
}

bool CR4MsTrunk::DoGetBool(REGID id, const int*, int count, bool* value) {
  // The flash hook flag is the one readable bool. Reading it doesn't clear it.
  if (!Refuse(*this, id, count, kGetBool, id == REGID_R4MsTrunkFlashHookFlag, count == 0)) return false;
  *value = m_flashSeen;
  return OperationComplete(true);
}

bool CR4MsTrunk::DoGetInt(REGID id, const int*, int count, int* value) {
  const bool known = id == REGID_R4MsHookState || id == REGID_ScBusTransmitSlot;
  if (!Refuse(*this, id, count, kGetInt, known, count == 0)) return false;
  if (id == REGID_R4MsHookState)
    *value = ATMS_TSSGBIT(Handle());
  else if (!GetDevInt(REGID_ScBusTransmitSlot, value))
    return false;
  return OperationComplete(true);
}

bool CR4MsTrunk::DoSetInt(REGID id, const int* indexes, int count, int value) {
  const bool board = id == REGID_R4MsSetBoardParm || id == REGID_R4MsSetMS_NCB;
  const bool known = board || id == REGID_R4MsRingCount || id == REGID_R4MsDisconnectMs ||
                     id == REGID_R4MsAdjustStationVolume || id == REGID_R4MsSetStationVolume ||
                     id == REGID_R4MsTrunkWaitFlashHook || id == REGID_R4MsSetStationParm ||
                     id == REGID_ScBusListenSlot;
  // Board parameters pass with any count here, as the right number depends on the parameter;
  // SetBoardParm checks it.
  const bool countOk = board || (id == REGID_R4MsSetStationParm ? count == 1 : count == 0);
  if (!Refuse(*this, id, count, kSetInt, known, countOk)) return false;
  switch (id) {
    case REGID_R4MsRingCount: m_ringCount = value; break;
    case REGID_R4MsDisconnectMs: m_disconnectMs = value; break;
    case REGID_R4MsAdjustStationVolume:
      if (ms_setvol(Handle(), 0, value) != 0) return MSTGSERR(), ApiErr(1);
      break;
    case REGID_R4MsSetStationVolume:
      // Two steps: the type 1 call, then the same type 0 call that the adjust case makes. If the
      // second fails, the first has already taken effect.
      if (ms_setvol(Handle(), 1, 0) != 0) return MSTGSERR(), ApiErr(2);
      if (ms_setvol(Handle(), 0, value) != 0) return MSTGSERR(), ApiErr(3);
      break;
    // Returns directly because StartFlashWait completes the operation itself or leaves that to the
    // flash, the timer or a loop-off.
    case REGID_R4MsTrunkWaitFlashHook: return StartFlashWait(value);
    case REGID_R4MsSetStationParm: {
      int32_t v = value;
      if (ms_setstparm(Handle(), indexes[0], &v) != 0) return MSTGSERR(), ApiErr(8);
      break;
    }
    case REGID_ScBusListenSlot: {
      int32_t slot = value;
      SC_TSINFO slots{1, &slot};
      if (ms_listen(Handle(), &slots) != 0) return MSTGSERR(), ApiErr(4);
      break;
    }
    default:
      // Refuse has turned unknown ids away, so just the two board ids get here.
      if (!SetBoardParm(indexes, count, value)) return false;
  }
  return OperationComplete(true);
}

// Sets a parameter of the station's whole board. indexes[0] is the parameter number; 2 and 4 take
// their data from the further indexes and ignore 'value'. The arguments are checked before the
// board is opened, so those refusals have no handle to close.
bool CR4MsTrunk::SetBoardParm(const int* indexes, int count, int value) {
  if (count < 1) return MSTGSERR(), Err(13, "Argument count must be greatier than 0.");
  int boardIndex = 0;
  if (!GetDevInt(REGID_BoardIndex, &boardIndex)) return MSTGSERR(), Err(5, "Cannot get board name");
  const int param = indexes[0];
  if (param == 53) {
    if (value < 0 || value > 8) return MSTGSERR(), Err(16, "Invalid Distinctive Ringing Cadence %d must be from 1 to 8", value);
    m_cadence = value;
    // Cadence 0 just clears m_cadence; the board isn't touched.
    if (value == 0) return true;
  } else if ((param == 2 || param == 4) && count != 4 && count != 5) {
    return MSTGSERR(), Err(18, "Invalid number of arguments %d for R4MsSetMS_NCB, must be 4 or 5", count);
  } else if (param != 2 && param != 4 && param != 34 && param != 35 && param != 36 && param != 37 && param != 39 &&
             param != 52) {
    return MSTGSERR(), Err(14, "Unrecognized parameter=%ld.", static_cast<long>(param));
  }
  char name[kBoardNameSize];
  std::snprintf(name, sizeof name, "msiB%d", boardIndex);
  const int board = ms_open(name, 0);
  if (board < 0) return MSTGSERR(), ApiErr(6);
  int result = 0, code = 7;
  if (param == 53) {
    // For value 3 the record holds id 3 and points at kCadences[3]. The table is static, so the
    // pattern outlives this call.
    CadenceRecord record{static_cast<uint8_t>(value), 8, &kCadences[value]};
    result = ms_setbrdparm(board, param, &record);
    code = 9;
  } else if (param == 2 || param == 4) {
    // With four indexes the last field is 0. The casts keep the low 8 or 16 bits, so 300 in a byte
    // field becomes 44.
    NcbRecord record{static_cast<uint8_t>(indexes[1]), static_cast<uint8_t>(indexes[2]),
                     static_cast<uint16_t>(indexes[3]), static_cast<uint16_t>(count == 5 ? indexes[4] : 0)};
    result = ms_setbrdparm(board, param, &record);
    code = 12;
  } else {
    int32_t v = value;
    result = ms_setbrdparm(board, param, &v);
  }
  // Closed before the result is looked at, so a failed call doesn't leave the board open.
  ms_close(board);
  if (result != 0) return MSTGSERR(), ApiErr(code);
  return true;
}

bool CR4MsTrunk::DoSetStr(REGID id, const int*, int count, const char* value) {
  const bool known = id == REGID_R4MsCallerIdDisplay || id == REGID_R4MsTrunkCallerIdName ||
                     id == REGID_R4MsTrunkCallerIdNumber;
  // A display text over 127 characters is cut to fit m_display. The name and number go through
  // BuildCallerIdField, and if that fails the operation isn't completed.
  if (!Refuse(*this, id, count, kSetStr, known, count == 0)) return false;
  bool ok = true;
  if (id == REGID_R4MsCallerIdDisplay)
    std::snprintf(m_display, sizeof m_display, "%s", value);
  else if (id == REGID_R4MsTrunkCallerIdName)
    ok = BuildCallerIdField(value, "B:", "N:", m_callerName);
  else
    ok = BuildCallerIdField(value, "A:", "I:", m_callerNumber);
  return ok && OperationComplete(true);
}

// Declarations of the telephony line API (version 2 line functions) as the
// device layer uses them: handles, the line callback, the records with the
// fields read here, message numbers and constants. Our own header; record
// fields keep the published order up to the last field used, and callback
// instances and parameters have pointer width.
#pragma once
#include <cstdint>

extern "C" {

using HLINEAPP = uint32_t;
using HLINE = uint32_t;
using HCALL = uint32_t;

using LINECALLBACK = void (*)(uint32_t hDevice, uint32_t dwMessage, uintptr_t dwCallbackInstance,
                              uintptr_t dwParam1, uintptr_t dwParam2, uintptr_t dwParam3);

// Messages.
constexpr uint32_t LINE_ADDRESSSTATE = 0;
constexpr uint32_t LINE_CALLINFO = 1;
// hDevice is the call's handle here, not the line's. dwParam1 holds the new LINECALLSTATE_ bit,
// and a nonzero dwParam3 reports a changed privilege for the call.
constexpr uint32_t LINE_CALLSTATE = 2;
// The line named by hDevice has been closed from outside the application, so its handle must not
// be used any more, not even for lineClose.
constexpr uint32_t LINE_CLOSE = 3;
constexpr uint32_t LINE_DEVSPECIFIC = 4;
constexpr uint32_t LINE_DEVSPECIFICFEATURE = 5;
constexpr uint32_t LINE_GATHERDIGITS = 6;
constexpr uint32_t LINE_GENERATE = 7;
constexpr uint32_t LINE_LINEDEVSTATE = 8;
// Sent only after lineMonitorDigits has been called for the call. The low byte of dwParam1 is the
// digit as a character, and dwParam2 is its LINEDIGITMODE_ bit.
constexpr uint32_t LINE_MONITORDIGITS = 9;
constexpr uint32_t LINE_MONITORMEDIA = 10;
constexpr uint32_t LINE_MONITORTONE = 11;
// dwParam1 repeats the positive request id and dwParam2 is 0 or a LINEERR_ value. dwParam2 has
// pointer width, so narrow it to int32_t before testing its sign: 0x80000048 widened without its
// sign is positive in 64 bits.
constexpr uint32_t LINE_REPLY = 12;
constexpr uint32_t LINE_REQUEST = 13;

// Call states.
constexpr uint32_t LINECALLSTATE_IDLE = 0x1;
// Each state has a bit of its own, so one mask can test several: LINECALLSTATE_CONNECTED |
// LINECALLSTATE_ONHOLD is 0x500.
constexpr uint32_t LINECALLSTATE_OFFERING = 0x2;
constexpr uint32_t LINECALLSTATE_ACCEPTED = 0x4;
constexpr uint32_t LINECALLSTATE_DIALTONE = 0x8;
constexpr uint32_t LINECALLSTATE_DIALING = 0x10;
constexpr uint32_t LINECALLSTATE_RINGBACK = 0x20;
constexpr uint32_t LINECALLSTATE_BUSY = 0x40;
constexpr uint32_t LINECALLSTATE_SPECIALINFO = 0x80;
constexpr uint32_t LINECALLSTATE_CONNECTED = 0x100;
constexpr uint32_t LINECALLSTATE_PROCEEDING = 0x200;
constexpr uint32_t LINECALLSTATE_ONHOLD = 0x400;
constexpr uint32_t LINECALLSTATE_CONFERENCED = 0x800;
constexpr uint32_t LINECALLSTATE_ONHOLDPENDCONF = 0x1000;
constexpr uint32_t LINECALLSTATE_ONHOLDPENDTRANSFER = 0x2000;
// The remote side has gone but the call is not idle yet. It normally takes a lineDrop to reach
// LINECALLSTATE_IDLE, and the handle is released after that.
constexpr uint32_t LINECALLSTATE_DISCONNECTED = 0x4000;
constexpr uint32_t LINECALLSTATE_UNKNOWN = 0x8000;

// Callbacks are delivered through a hidden window of the thread that called lineInitializeEx, so
// that thread must keep running a message loop or no callback arrives.
constexpr uint32_t LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 0x1;
constexpr uint32_t LINECALLPRIVILEGE_NONE = 0x1;
constexpr uint32_t LINECALLPRIVILEGE_MONITOR = 0x2;
// Answering and dropping a call need owner privilege; a monitor can only watch it.
constexpr uint32_t LINECALLPRIVILEGE_OWNER = 0x4;
constexpr uint32_t LINEMEDIAMODE_INTERACTIVEVOICE = 0x4;
constexpr uint32_t LINEMEDIAMODE_AUTOMATEDVOICE = 0x8;
constexpr uint32_t LINEDIGITMODE_PULSE = 0x1;
constexpr uint32_t LINEDIGITMODE_DTMF = 0x2;
constexpr uint32_t LINECALLSELECT_LINE = 0x1;
constexpr uint32_t STRINGFORMAT_ASCII = 1;
constexpr uint32_t STRINGFORMAT_BINARY = 4;

// Error results (negative as 32-bit ints).
constexpr int32_t LINEERR_BADDEVICEID = static_cast<int32_t>(0x80000002);
// 0x8000000C does not fit a positive int32_t, so the cast turns it into -2147483636. That keeps
// errors apart from the positive request ids, and a test for < 0 catches them all.
constexpr int32_t LINEERR_INCOMPATIBLEAPIVERSION = static_cast<int32_t>(0x8000000C);
constexpr int32_t LINEERR_INVALAPPHANDLE = static_cast<int32_t>(0x80000014);
constexpr int32_t LINEERR_INVALCALLHANDLE = static_cast<int32_t>(0x80000018);
constexpr int32_t LINEERR_INVALCALLSTATE = static_cast<int32_t>(0x8000001C);
constexpr int32_t LINEERR_INVALDEVICECLASS = static_cast<int32_t>(0x80000023);
constexpr int32_t LINEERR_INVALLINEHANDLE = static_cast<int32_t>(0x8000002B);
constexpr int32_t LINEERR_INVALPARAM = static_cast<int32_t>(0x80000032);
constexpr int32_t LINEERR_INVALPOINTER = static_cast<int32_t>(0x80000035);
constexpr int32_t LINEERR_NODEVICE = static_cast<int32_t>(0x80000042);
constexpr int32_t LINEERR_OPERATIONFAILED = static_cast<int32_t>(0x80000048);
constexpr int32_t LINEERR_RESOURCEUNAVAIL = static_cast<int32_t>(0x8000004B);
// Means that dwTotalSize does not even cover the fixed part. When only the variable part lacks
// room the call succeeds, and dwNeededSize greater than dwTotalSize is the sign to retry with a
// larger buffer.
constexpr int32_t LINEERR_STRUCTURETOOSMALL = static_cast<int32_t>(0x8000004D);

struct LINEINITIALIZEEXPARAMS {
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  uint32_t dwOptions;
  // Pointer width matters for the layout: in a 64-bit build this field sits at offset 16,
  // dwCompletionKey at 24, and tail padding brings the record to 32 bytes.
  uintptr_t hEvent;
  uint32_t dwCompletionKey;
};

struct LINEEXTENSIONID {
  uint32_t dwExtensionID0, dwExtensionID1, dwExtensionID2, dwExtensionID3;
};

// Variable parts follow each record inside the caller's buffer (dwTotalSize).
struct VARSTRING {
  // The caller sets this to the size of the whole buffer, not of the record, before the call.
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  uint32_t dwStringFormat;
  uint32_t dwStringSize;
  // Counted in bytes from the start of the record. The fixed part is 24 bytes, so a string placed
  // right behind it has offset 24.
  uint32_t dwStringOffset;
};

struct LINEDEVCAPS {
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  uint32_t dwProviderInfoSize;
  uint32_t dwProviderInfoOffset;
  uint32_t dwSwitchInfoSize;
  uint32_t dwSwitchInfoOffset;
  uint32_t dwPermanentLineID;
  uint32_t dwLineNameSize;
  uint32_t dwLineNameOffset;
  uint32_t dwStringFormat;
  uint32_t dwAddressModes;
  uint32_t dwNumAddresses;
  uint32_t dwBearerModes;
  uint32_t dwMaxRate;
  // The fields up to here take 64 bytes. The published record goes on, so a buffer needs room for
  // its remaining fields and for the texts, not just sizeof(LINEDEVCAPS).
  uint32_t dwMediaModes;
};

struct LINEDIALPARAMS {
  uint32_t dwDialPause, dwDialSpeed, dwDigitDuration, dwWaitForDialtone;
};

struct LINECALLINFO {
  uint32_t dwTotalSize;
  uint32_t dwNeededSize;
  uint32_t dwUsedSize;
  HLINE hLine;
  uint32_t dwLineDeviceID;
  uint32_t dwAddressID;
  uint32_t dwBearerMode;
  uint32_t dwRate;
  uint32_t dwMediaMode;
  uint32_t dwAppSpecific;
  uint32_t dwCallID;
  uint32_t dwRelatedCallID;
  uint32_t dwCallParamFlags;
  uint32_t dwCallStates;
  uint32_t dwMonitorDigitModes;
  uint32_t dwMonitorMediaModes;
  // Embedded by value: its 16 bytes start at offset 64 and put dwCallerIDSize at offset 112.
  // Replacing it by a pointer would shift each later field.
  LINEDIALPARAMS DialParams;
  uint32_t dwOrigin;
  uint32_t dwReason;
  uint32_t dwCompletionID;
  uint32_t dwNumOwners;
  uint32_t dwNumMonitors;
  uint32_t dwCountryCode;
  uint32_t dwTrunk;
  uint32_t dwCallerIDFlags;
  uint32_t dwCallerIDSize;
  uint32_t dwCallerIDOffset;
  uint32_t dwCallerIDNameSize;
  uint32_t dwCallerIDNameOffset;
  uint32_t dwCalledIDFlags;
  uint32_t dwCalledIDSize;
  uint32_t dwCalledIDOffset;
  uint32_t dwCalledIDNameSize;
  uint32_t dwCalledIDNameOffset;
};

// Synchronous functions return 0 or a LINEERR_ value; asynchronous ones a
// positive request id answered by LINE_REPLY, or a LINEERR_ value.
int32_t lineInitializeEx(HLINEAPP* lineApp, void* instance, LINECALLBACK callback, const char* appName,
                         uint32_t* numDevs, uint32_t* apiVersion, LINEINITIALIZEEXPARAMS* params);
int32_t lineShutdown(HLINEAPP lineApp);
// Comes before lineGetDevCaps and lineOpen for a device, since both take the version agreed here.
// Devices can differ, so negotiate for each one.
int32_t lineNegotiateAPIVersion(HLINEAPP lineApp, uint32_t deviceId, uint32_t lowVersion, uint32_t highVersion,
                                uint32_t* apiVersion, LINEEXTENSIONID* extensionId);
int32_t lineGetDevCaps(HLINEAPP lineApp, uint32_t deviceId, uint32_t apiVersion, uint32_t extVersion,
                       LINEDEVCAPS* caps);
int32_t lineOpen(HLINEAPP lineApp, uint32_t deviceId, HLINE* line, uint32_t apiVersion, uint32_t extVersion,
                 uintptr_t callbackInstance, uint32_t privileges, uint32_t mediaModes, void* callParams);
int32_t lineClose(HLINE line);
int32_t lineGetID(HLINE line, uint32_t addressId, HCALL call, uint32_t select, VARSTRING* deviceId,
                  const char* deviceClass);
// Asynchronous: *call is filled in by the time LINE_REPLY reports success, so the variable must
// stay alive until then and its value must not be used earlier.
int32_t lineMakeCall(HLINE line, HCALL* call, const char* destAddress, uint32_t countryCode, void* callParams);
int32_t lineAnswer(HCALL call, const char* userUserInfo, uint32_t size);
int32_t lineDrop(HCALL call, const char* userUserInfo, uint32_t size);
// The last owner can release the handle only once the call is idle; before that the result is
// LINEERR_INVALCALLSTATE.
int32_t lineDeallocateCall(HCALL call);
int32_t lineMonitorDigits(HCALL call, uint32_t digitModes);
int32_t lineGetCallInfo(HCALL call, LINECALLINFO* callInfo);
}

// The line library ("TAPI32.DLL"), bound by name at first use. Members are
// null when the library or the function is missing; the callers treat a
// missing function as a failed call.
#pragma once
#include "tapi/tapi.h"

struct TapiApi {
  decltype(&lineInitializeEx) initializeEx = nullptr;
  decltype(&lineShutdown) shutdown = nullptr;
  decltype(&lineNegotiateAPIVersion) negotiate = nullptr;
  decltype(&lineGetDevCaps) getDevCaps = nullptr;
  decltype(&lineOpen) open = nullptr;
  decltype(&lineClose) close = nullptr;
  decltype(&lineGetID) getId = nullptr;
  decltype(&lineMakeCall) makeCall = nullptr;
  decltype(&lineAnswer) answer = nullptr;
  decltype(&lineDrop) drop = nullptr;
  decltype(&lineDeallocateCall) deallocateCall = nullptr;
  decltype(&lineMonitorDigits) monitorDigits = nullptr;
  decltype(&lineGetCallInfo) getCallInfo = nullptr;
};

const TapiApi& Tapi();

// The result a missing function gives.
constexpr int32_t kTapiMissing = LINEERR_NODEVICE;

// Application name given to lineInitializeEx.
constexpr const char* kTapiAppName = "Halvern Velim(TM) Resource Manager";

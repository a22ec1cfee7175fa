// What a client module of the layer exports (plain extern "C" names; the
// layer finds them with GetProcAddress in the client module).
#pragma once
#include "platform/wintypes.h"
#include "velim/errors.h"
#include "vendorapi/trace.h"

extern "C" {
// Called once for every error; its result becomes the result of Err_.
bool OrvelErr(const ERR_DATA& data);
// Called once for every warning.
void OrvelWarning(const ERR_DATA& data);
// The instance under which the device window class is registered.
HINSTANCE VuxGetInstanceHandle();
// The trace writer handed to SetLogWritef on the first vendor call.
LOGWRITEF OvGetLogWritef();
// Called exactly once per process, after OvGetLogWritef; result ignored.
int OvOnFirstDllLoad();
}

using ORVELERR_FN = bool (*)(const ERR_DATA&);
using ORVELWARNING_FN = void (*)(const ERR_DATA&);
using VUXGETINSTANCEHANDLE_FN = HINSTANCE (*)();
using OVGETLOGWRITEF_FN = LOGWRITEF (*)();
using OVONFIRSTDLLLOAD_FN = int (*)();

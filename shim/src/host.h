// The provider's binding to the process that loaded it: the host module (the
// QEL client that loaded the recognition client), its trace writer, its
// error and warning callbacks, and the provider's debug level.
#pragma once
#include "platform/wintypes.h"
#include "velim/client_exports.h"

// Once per process, before the first vendor call: finds the host, takes its
// writer and calls its OvOnFirstDllLoad, or without a host uses the
// library's own writer and applies the debug level.
void BindHostOnce();
bool HostBindingDone();
// The host module; null when none was found.
HMODULE HostModule();
LOGWRITEF ShimLogWriter();
// The host's callbacks, bound on first use; null (after a message box) when
// the host lacks one, and null without a host.
ORVELERR_FN HostErrorCallback();
ORVELWARNING_FN HostWarningCallback();

// 0 silent, 1 results, events and progress lines, 2 also entry lines and
// structure dumps.
int DebugLevel();
// A new level from Open's configuration; applied at once once the host
// binding is done.
void RequestDebugLevel(int level);

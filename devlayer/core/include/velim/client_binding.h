// Binding of the client module that loaded the layer. The client is searched
// for on first need: the [VelimClients] lines of Velim.INI (modules already
// loaded, pinned and cached), then the default client libraries, then the
// client programs, then the in-process servers of the resource objects in
// HKEY_CLASSES_ROOT. No client at all ends the process (non-zero exit code).
// Failures of the binding are shown as message boxes, never through Err_.
#pragma once
#include "platform/wintypes.h"
#include "velim/errors.h"

// The client module; ends the process when none is found.
bool GetClientHModule(HMODULE* module);

// Hands a report to the client's OrvelErr; false when it cannot be bound.
bool DispatchClientError(const ERR_DATA& data);
// Hands a report to the client's OrvelWarning; dropped when it cannot be bound.
void DispatchClientWarning(const ERR_DATA& data);
// The client's VuxGetInstanceHandle result, fetched once; false when the
// client lacks the export.
bool GetClientInstance(HINSTANCE* instance);
// Binds the client's trace writer and calls its OvOnFirstDllLoad; does its
// work once per process (the vendor binding calls it on its first call).
void OnFirstDllLoad();

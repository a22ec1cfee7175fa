// The devices a text-to-speech or recognition builtin needs: the speech
// device, and beside it a media device when its engine speaks or listens
// through one (routed as the task's auto-route says).
#pragma once
#include "telephony/rm_builtin.h"

class CPymDev;

// Go: the task holds what it needs; Suspended: it waits for a device and the
// builtin runs again; Fail: no device could be had.
RmStep speech_use_devs(RESTYPE type);
// The speech element after speech_use_devs and, with 'idle', the idle check;
// null ends the builtin (with the failure value of 'kind' unless suspended).
CPymDev* speech_elem(RESTYPE type, RmKind kind, bool idle);
// Arguments: start and length (or count) as given, 0 when absent.
int speech_arg(int k);

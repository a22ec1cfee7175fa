// The polling mode a customer gives Receive, as the fax device's receive mode.
#pragma once
#include "velim/faxdev.h"

// POLL_AFTERRECEIVE (1) and POLL_IMMEDIATELY (2) ask to poll; any other
// value is a plain receive.
CFaxDev::FAXRECEIVEMODE ReceiveModeFor(long pollMode);

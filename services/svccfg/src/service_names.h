// Names of service states, types and accepted controls for the trace and
// the panel.
#pragma once
#include "platform/wintypes.h"

#include <string>

std::string ServiceStateToStr(DWORD state);
// Bit names joined with " | " in table order, remaining bits last as hex.
std::string ServiceTypeToStr(DWORD type);
std::string ControlsAcceptedToStr(DWORD controls);

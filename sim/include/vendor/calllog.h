// The call-logging library of the high-impedance monitoring boards.
#pragma once
#include <cstdint>

extern "C" {

// Result flags of a logged message.
constexpr uint32_t ECL_FIRST_MESSAGE = 0x1;
constexpr uint32_t ECL_CONNECT_MESSAGE = 0x2;
constexpr uint32_t ECL_DISCONNECT_MESSAGE = 0x4;
constexpr uint32_t ECL_LAST_MESSAGE = 0x8;
constexpr uint32_t ECL_STATE_HAS_CHANGED = 0x10;
constexpr uint32_t ECL_WRONG_FIRST_MESSAGE = 0x20;
constexpr uint32_t ECL_UNRECOGNIZED_L3MESSAGE = 0x40;
constexpr uint32_t ECL_UNRECOGNIZED_L2FRAME = 0x80;
constexpr uint32_t ECL_L2FRAMES_WERE_LOST = 0x100;
constexpr uint32_t ECL_L2LAYER_WAS_RESTARTED = 0x200;
constexpr uint32_t ECL_OUT_OF_MEMORY = 0x80000000;

// The event data of a call-logging message.
struct CL_EVENTDATA {
  uint32_t event_time;
  uint32_t iResult;
};

// Events.
constexpr long CLEV_MESSAGE = 0x3001;
constexpr long CLEV_ALARM = 0x3002;
constexpr long CLEV_ERROR = 0x3003;

// The user attribute set on the device; 0 on success.
int cl_GetUsrAttr(int dev, void** usrattr);
}

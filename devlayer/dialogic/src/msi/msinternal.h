// Shared by the sources of the MSI devices.
#pragma once
#include "velim/errors.h"

// __LINE__ expands where the macro is used, so a report carries the line of the failing check. The
// macro goes before the Err or ApiErr call in the same comma expression.
#define MSTERR() ErrStore("R4MsTrunk", __LINE__)
#define MSTGSERR() ErrStore("R4MsTrunkGS", __LINE__)
#define MSCERR() ErrStore("R4MsConf", __LINE__)
#define MSCGSERR() ErrStore("R4MsConfGs", __LINE__)

// The MSI library's codes the devices use.
constexpr int kMsSignalGroup = 2;
constexpr unsigned short kMsSignalMask = 0x1111;
constexpr int kMsBatteryParm = 67;
constexpr int kMsStopRing = 138;
// Passed as the mode of the ring calls, which then return without waiting for the ringing to end.
constexpr unsigned short kMsAsync = 0x8000;
constexpr long kMsEvSignal = 0x204D;
constexpr long kMsEvRing = 0x404D;
constexpr long kMsEvNoRing = 0x404E;
constexpr unsigned short kMsLoopOff = 0x0110;
constexpr unsigned short kMsLoopOn = 0x0011;
constexpr unsigned short kMsFlash = 0x1000;
constexpr unsigned short kMsRingAnswered = 4;
constexpr unsigned short kMsRingStopped = 0x20;
constexpr unsigned short kMsGlare = 0xDB;
constexpr int kMsDm3Family = 5;

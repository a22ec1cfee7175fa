// Helpers of the board drivers around the bus and the termination tables.
#pragma once
#include "vendor/scbus.h"
#include "velim/enums.h"

// Digits to the 16-bit mask of the termination tables ("12#" -> 0x1006).
// Tone characters outside the digit set are skipped; a blank, a control
// character or a byte above 127 fails (the bits set so far stay).
bool TermDigitsToMask(const char* digits, unsigned short* mask);

// SC-bus access of the fax driver: through the local library when it
// accepts, else through the driver's remote request. Each returns 0 on
// success and -1 on failure (the local library's result where it is used).
// The mode is process-wide and has no lock: the fax driver serialises
// entering and leaving with its open count.
enum class ScBusMode { NotEntered = 0, Local = 1, Remote = 2 };
ScBusMode ScBusGetMode();
int ScBusEnter();
int ScBusGetXmitSlot(int dev, SC_TSINFO* slots);
int ScBusListen(int dev, SC_TSINFO* slots);
int ScBusUnlisten(int dev);
int ScBusExit();

// Board function giving a device's present transmit slot; 0 on success.
using GETXMITSLOT = int (*)(int dev, SC_TSINFO* slots);

// At open: a device listened to on a floating SC-bus slot asks the board for
// its present slot and writes it into its profile entry when it changed.
bool R4ScBusFloatingSlotRefresh(TECHTYPE tech, int index, int dev, GETXMITSLOT getSlot);

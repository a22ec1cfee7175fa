// The conference table: the shared file ConfTable.ini in the Windows directory
// records on which bus time slot each conference party hears its conference,
// so that another process can route a device to it. Section: the party's
// TECHTYPE name; key: its technology index; value: the slot.
#pragma once
#include "velim/enums.h"

bool SaveConfTableSlot(TECHTYPE tech, int index, int slot);
bool RemoveConfTableSlot(TECHTYPE tech, int index);
// *slot = -1 when the party has no entry.
bool ReadConfTableSlot(TECHTYPE tech, int index, int* slot);

constexpr const char* kConfTableFile = "ConfTable.ini";

// The module tables of the digital-trunk and GlobalCall builtins over the
// digital boards of the board tables: who waits on and who uses each board
// and time slot. Built by their start steps, engine thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board_tables.h"
#include "engine/task.h"
#include "vendor/isdn.h"

struct DtiSlotEntry {
  TaskContext* waitingTask = nullptr;
  TaskContext* usingTask = nullptr;
  bool waitingForEvent = false;
  std::uint16_t selection = 0;
  std::uint32_t transitions = 0, awaited = 0, lastEvent = 0, eventData = 0;
};

struct DtiBoardEntry {
  TaskContext* waitingTask = nullptr;
  bool waitingForEvent = false;
  std::uint32_t lastEvent = 0, eventData = 0;
  std::vector<DtiSlotEntry> slots;   // time slot 1 first
};

struct GcSlot {
  int board = 0;
  TaskContext* waitingTask = nullptr;
  TaskContext* usingTask = nullptr;
  bool dChannel = false;
  long lineDev = 0;                  // 0: the slot is unusable
  long crn = 0;                      // the call on the slot, 0 when none
  long consultation = 0;             // the consultation call of a transfer
  bool callBlock = false, billing = false, release = true;
  MAKECALL_BLK block{};              // GC_call's call parameters
  std::vector<std::uint8_t> ie;      // [R4] gcIEBytes bytes, when above 0
  int ieLength = 0;
  std::uint16_t lastEvent = 0, eventData = 0;
  std::string billingText;
  std::uint64_t transitions = 0;
  // A wait: for an event (the awaited transitions, none: any) or for the
  // end of an operation (the event that ends it well; any other call event
  // ends it badly).
  bool waitingForEvent = false;
  std::uint64_t awaited = 0;
  int opSuccess = 0;
  std::uint8_t callInfo = 0;
  long parmValue = 0;
};

struct GcBoard {
  TaskContext* waitingTask = nullptr;
  bool waitingForEvent = false;
  std::uint64_t awaited = 0;
  int handle = -1, type = 0, channels = 0;
  std::uint32_t lastEvent = 0, eventData = 0;
  std::uint64_t transitions = 0;
  std::vector<std::uint8_t> info, callInfo;   // 256 and 264 bytes
  std::vector<GcSlot> slots;                  // channel count + 1, element 0 unused
};

struct TrunkTables {
  std::vector<DtiBoardEntry> dti;    // digital board 1 first
  std::vector<std::uint8_t> gcInfo;  // empty while there are no GlobalCall tables
  std::vector<GcBoard> gc;           // element 0 unused
};
TrunkTables& trunk_tables();

// The GlobalCall tables for the digital boards: false with the start-up
// error's text when a board or the IE size cannot be served.
bool gc_build_tables(const BoardTables& boards, int ieBytes, TrunkTables* out, std::string* error);
// Board 'board' (from 1) of 24 channels keeps channel 24 for signalling
// unless HASD<board> says NO.
bool gc_has_dchannel(const BoardTables& boards, int board);

bool BiDtiOnPymStart();
bool BiGcOnPymStart();
void BiGcOnPymStop();
// At a task's end: it no longer uses its time slot.
void dti_release_task(int task);
void gc_release_task(int task);
// A hang-up reaches a task: no board or time slot keeps it as its waiter.
void gc_cancel_wait(const TaskContext* t);

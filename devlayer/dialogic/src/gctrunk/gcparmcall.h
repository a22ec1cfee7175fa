// One get or set of a call-control trunk's value by REGID, as the slot hands
// it to a handler of the topic tables, and the rows of those tables.
#pragma once
#include "velim/regid.h"

class CR4GcTrunk;

enum GcSlot { kGetInt, kGetBool, kGetStr, kGetBin, kSetInt, kSetBool, kSetStr, kSetBin };

struct GcParmCall {
  REGID id{};
  const int* indexes = nullptr;
  int count = 0;
  // Outputs of the get slots.
  int* outInt = nullptr;
  bool* outBool = nullptr;
  char* text = nullptr;  // get str: the buffer, 'size' and 'length' with it
  void* bin = nullptr;   // get bin
  int size = 0;
  int* length = nullptr;
  // Values of the set slots.
  int intValue = 0;
  bool boolValue = false;
  const char* textValue = nullptr;
  const void* data = nullptr;  // set bin, 'dataLength' bytes
  int dataLength = 0;
  // Set by a handler that completed the operation itself, or left it for an
  // asynchronous completion; otherwise the slot completes it with success.
  bool completesItself = false;

  int Index() const { return count > 0 ? indexes[0] : 0; }
};

using GcParmFn = bool (CR4GcTrunk::*)(GcParmCall&);

// A REGID a slot answers, the number of indexes it takes (-1: the handler
// checks the count) and its handler.
struct GcParmRow {
  REGID id;
  GcSlot slot;
  int indexes;
  GcParmFn run;
};

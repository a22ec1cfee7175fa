// The asynchronous station operations by REGID: what each calls, the
// sub-state that marks it while it runs, its completion events and codes.
#pragma once
#include "r4sitrunk.h"

enum class AsyncKind { SetInt, GetInt, SetStr, GetStr };
// Which word of the completion event a read returns.
enum class AsyncResult { None, FirstWord, KeyState, IndicatorState, IndicatorColor, Text, CursorRow, CursorCol };

struct CR4SiTrunk::AsyncOp {
  REGID id;
  AsyncKind kind;
  int indexes;
  DEVSUBSTATE subState;
  const char* stem;  // "SetVolume": the events SiEv<stem>Success / Fail, the function si_<stem>
  int success;       // the success event; its failure is 30 more
  int codes[3];      // sub-state busy, sub-state not set, vendor call failed
  AsyncResult result;
  int warnings[3];   // reads: unexpected success, unexpected failure, failed to complete
};

const CR4SiTrunk::AsyncOp* FindAsyncOp(REGID id, AsyncKind kind);

// The fixed tables of the GlobalCall and ISDN builtins: script parameter
// numbers, the transition bit of each call-control event, the events the
// builtins name, and the ISDN call block GC_call passes.
#pragma once
#include <cstdint>
#include <string>

#include "vendor/isdn.h"

// Call-control event numbers (a GlobalCall event is its type less 0x700).
enum GcEvent : int {
  kGcEvTaskFail = 257,
  kGcEvAnswered = 258,
  kGcEvAccept = 260,
  kGcEvDropCall = 261,
  kGcEvResetLineDev = 262,
  kGcEvInfo = 263,           // the ISDN library's further digits
  kGcEvSetChanState = 265,
  kGcEvMoreDigits = 268,     // GlobalCall's further digits
  kGcEvSetBilling = 270,
  kGcEvConnected = 290,
  kGcEvOffered = 292,
  kGcEvDisconnected = 294,
  kGcEvCallStatus = 314,
  kGcEvSetupTransfer = 337,
  kGcEvCompleteTransfer = 338,
  kGcEvBlindTransfer = 340,
};

// The library's parameter number of script parameter 'n'.
int gc_parm_id(int n);
// The transition bit of event 'event'; 0 for an event without one.
std::uint64_t gc_event_bit(int event);
// The event of a transition letter ("d", "l", "r"); 0 for another letter.
int gc_letter_event(char16_t letter);

// A call block at its defaults, with the first bytes of MC.PAR (found along
// [SearchPaths] Par) over them when the file exists.
void gc_init_call_block(MAKECALL_BLK* block);
// SetMKParm: identifier 1 to 13 sets a byte to 'value', 14 to 16 a number
// text; false for another identifier.
bool gc_set_call_parm(MAKECALL_BLK* block, int id, long value, const std::string& text);

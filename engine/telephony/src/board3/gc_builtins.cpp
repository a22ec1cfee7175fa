/*
 * A null slot from either check means the builtin's result is already set, so the caller just
 * returns. With a slot in hand it starts its operation and passes the code to gc_wait_or_fail,
 * which parks the task or ends the builtin.
 */
#include "gc_builtins.h"

#include "engine/log.h"

namespace {
constexpr long kNoTransferCall = -194;
}

GcSlot* gc_call_slot(GcSlot* (*lookup)(long, long)) {
  GcSlot* s = lookup(gc_board_arg(), gc_channel_arg());
  if (s && !s->crn) {
    bi_error("999 No call on device (CRN=0)");
    s = nullptr;
  }
  if (!s) bi_ret_int(kGcLookupFailed);
  return s;
}

GcSlot* gc_transfer_slot() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) {
    bi_ret_int(kGcLookupFailed);
    return nullptr;
  }
  if (!s->crn) {
    log_printf("No active call (CRN) present.\n");
    bi_ret_int(kNoTransferCall);
    return nullptr;
  }
  return s;
}

void gc_wait_or_fail(GcSlot& s, int code, int success) {
  if (code) return bi_ret_int(-code);
  gc_wait_op(s, success);
}

void register_gc_builtins() {
  register_gc_call_builtins();
  register_gc_info_builtins();
  register_gc_wait_builtins();
}

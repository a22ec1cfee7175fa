// General builtins: Random, freemem, getenv, exit, errctl, and the stub of
// builtins this engine does not provide.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bi_args.h"
#include "bi_modules.h"
#include "engine/log.h"
#include "engine/start.h"
#include "engine/text.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace {

// Equals the mask in next(), so a request for this maximum can return the raw draw without
// scaling.
constexpr unsigned kRandomMax = 32767;

// Our own generator (the classic LCG), so the sequence of a seed is the same
// on every run time and no other code shares its state.
struct RandomState {
  std::uint32_t state = 1;
  std::int32_t seed = 1;
  // Stays false until the first Random() call, which must seed even when its seed equals the
  // default above.
  bool seeded = false;
  unsigned next() {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The result is bits 16
    // to 30, as the low bits of such a generator repeat quickly. From state 1 the new state is
    // 2745024 and the draw is 41.
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFFu;
  }
} g_random;

int g_error_base = 0;   // error count at the last errctl(4)

void bi_random() {
  if (g_call.argc > 2) {
    bi_error("Needs 1 or 2 args");
    return bi_ret_int(-1);
  }
  unsigned max = static_cast<unsigned>(bi_int(0, kRandomMax));
  // A negative argument has become a huge unsigned value by now, so this test refuses it too.
  if (max > kRandomMax) {
    bi_error("The value %u is too big. %u is the maximum value for Random().", max, kRandomMax);
    return bi_ret_int(-1);
  }
  std::int32_t seed = bi_int(1, g_random.seed);
  // Passing a seed restarts the sequence on each call, even when it is the same seed:
  // Random(32767, 5) gives 54 every time. Without one the sequence runs on.
  if (g_call.argc == 2 || seed != g_random.seed || !g_random.seeded) {
    // Seed 1 stands for the clock, so it gives no repeatable sequence.
    g_random.state = seed == 1 ? static_cast<std::uint32_t>(GetTickCount()) : static_cast<std::uint32_t>(seed);
    g_random.seed = seed;
    g_random.seeded = true;
  }
  unsigned r = g_random.next();
  // Scales 0..32767 to 0..max, both ends included. With max 10 a draw of 16384 gives 5, and only
  // 32767 gives 10. The product stays below 2^30, so it cannot overflow.
  bi_ret_int(static_cast<long>(max == kRandomMax ? r : max * r / kRandomMax));
}

// A fixed figure; no memory is measured.
void bi_freemem() { bi_ret_int(1000000); }

void bi_getenv() {
  const char* v = std::getenv(utf8(bi_arg(0)).c_str());
  // For a variable that is not set, no result is set here.
  if (v) bi_ret_utf8(v);
}

void bi_exit() {
  // Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
  int code = bi_int(0, 0) & 255;
  char reason[32];
  std::snprintf(reason, sizeof reason, "exit(%d)", code);
  engine_exit(code, reason);
}

void bi_errctl() {
  const int op = bi_int(0, -1);
  switch (op) {
    case 0: return task_set_errors_off(cur_task_nr(), false);
    case 1: return task_set_errors_off(cur_task_nr(), true);
    case 2:
    case 3:
      setting_set_bool(setting_row::PymBox_EnableCtrlBreak, op == 2);
      log_settings_write_failure();
      return;
    // The engine's count is not reset; operation 5 reports the difference from this mark.
    case 4: g_error_base = error_count(); return;
    case 5: return bi_ret_int(error_count() - g_error_base);
    default: return;
  }
}

// Shared by all of kUnsupported, so it takes the name to log from the number of the running call.
void not_implemented() { log_error("653 Builtin function %s() not implemented", builtin_name(g_call.number)); }

const Builtin kUnsupported[] = {
    Builtin::AMX_make, Builtin::AMX_break, Builtin::AMX_mask, Builtin::AMX_off, Builtin::AMX_ring,
    Builtin::AMX_setring, Builtin::AMX_ports, Builtin::AMX_trans, Builtin::AMX_clrtrans,
    Builtin::AMX_signal, Builtin::DTI_clrdigits, Builtin::t1_undrop, Builtin::t1_drop,
    Builtin::t1_route, Builtin::db_fputbt, Builtin::db_fgetbt, Builtin::db_firstbt,
    Builtin::db_skeybt, Builtin::db_rget, Builtin::strmatch, Builtin::vr_adjust, Builtin::vr_flush,
    Builtin::vr_getparm, Builtin::vr_getresp, Builtin::vr_score, Builtin::vr_setparm,
    Builtin::vr_abort, Builtin::vr_att, Builtin::vr_trace, Builtin::vr_drop, Builtin::vr_recog,
    Builtin::vr_data, Builtin::vr_ldvoc, Builtin::vr_recogx, Builtin::vr_scorex, Builtin::vr_idx,
    Builtin::vr_recogc, Builtin::vr_scorec, Builtin::vr_idc, Builtin::vr_cstat, Builtin::vr_ldvocab,
    Builtin::ic_alarmstate, Builtin::ic_getcar, Builtin::ic_ANI, Builtin::ic_category,
    Builtin::ic_DNIS, Builtin::ic_language, Builtin::ic_state, Builtin::ic_getslot,
    Builtin::ic_getchan, Builtin::ic_ack, Builtin::ic_drop, Builtin::ic_undrop, Builtin::ic_call,
    Builtin::ic_open, Builtin::ic_setlinestate, Builtin::ic_disconnect, Builtin::ic_transfer,
    Builtin::ic_trace, Builtin::TrunkS100WaitForReturn, Builtin::TrunkS100HandOff,
    Builtin::TrunkS100Return, Builtin::TrunkS100Retrieve,
};

}  // namespace

void register_general_builtins() {
  bi_register({
      {Builtin::Random, bi_random}, {Builtin::freemem, bi_freemem}, {Builtin::getenv, bi_getenv},
      {Builtin::exit, bi_exit}, {Builtin::errctl, bi_errctl},
  });
  for (Builtin b : kUnsupported) bi_register(b, not_implemented);
}

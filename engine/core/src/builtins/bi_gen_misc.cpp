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

constexpr unsigned kRandomMax = 32767;

// Our own generator (the classic LCG), so the sequence of a seed is the same
// on every run time and no other code shares its state.
struct RandomState {
  std::uint32_t state = 1;
  std::int32_t seed = 1;
  bool seeded = false;
  unsigned next() {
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
  unsigned max = g_call.argc >= 1 ? static_cast<unsigned>(g_call.ints[0]) : kRandomMax;
  if (max > kRandomMax) {
    bi_error("The value %u is too big. %u is the maximum value for Random().", max, kRandomMax);
    return bi_ret_int(-1);
  }
  std::int32_t seed = g_call.argc == 2 ? g_call.ints[1] : g_random.seed;
  if (g_call.argc == 2 || seed != g_random.seed || !g_random.seeded) {
    g_random.state = seed == 1 ? static_cast<std::uint32_t>(GetTickCount()) : static_cast<std::uint32_t>(seed);
    g_random.seed = seed;
    g_random.seeded = true;
  }
  unsigned r = g_random.next();
  bi_ret_int(static_cast<long>(max == kRandomMax ? r : max * r / kRandomMax));
}

void bi_freemem() { bi_ret_int(1000000); }

void bi_getenv() {
  const char* v = std::getenv(utf8(bi_arg(0)).c_str());
  if (v) bi_ret_utf8(v);
}

void bi_exit() {
  int code = bi_int(0, 0) & 255;
  char reason[32];
  std::snprintf(reason, sizeof reason, "exit(%d)", code);
  engine_exit(code, reason);
}

void bi_errctl() {
  switch (bi_int(0, -1)) {
    case 0: return task_set_errors_off(cur_task_nr(), false);
    case 1: return task_set_errors_off(cur_task_nr(), true);
    case 2: setting_set_bool(setting_row::PymBox_EnableCtrlBreak, true); return;
    case 3: setting_set_bool(setting_row::PymBox_EnableCtrlBreak, false); return;
    case 4: g_error_base = error_count(); return;
    case 5: return bi_ret_int(error_count() - g_error_base);
    default: return;
  }
}

void not_implemented() { log_error("653 Builtin function %s() not implemented", builtin_name(g_call.number)); }

const char* const kUnsupported[] = {
    "AMX_make", "AMX_break", "AMX_mask", "AMX_off", "AMX_ring", "AMX_setring", "AMX_ports", "AMX_trans",
    "AMX_clrtrans", "AMX_signal", "DTI_clrdigits", "t1_clrdigits", "t1_undrop", "t1_drop", "t1_route",
    "db_fputbt", "db_fgetbt", "db_firstbt", "db_skeybt", "db_rget", "strmatch", "vr_adjust", "vr_flush",
    "vr_getparm", "vr_getresp", "vr_score", "vr_setparm", "vr_abort", "vr_att", "vr_trace", "vr_drop",
    "vr_recog", "vr_data", "vr_ldvoc", "vr_recogx", "vr_scorex", "vr_idx", "vr_recogc", "vr_scorec",
    "vr_idc", "vr_cstat", "vr_ldvocab", "ic_alarmstate", "ic_getcar", "ic_ANI", "ic_category", "ic_DNIS",
    "ic_language", "ic_state", "ic_getslot", "ic_getchan", "ic_ack", "ic_drop", "ic_undrop", "ic_call",
    "ic_open", "ic_setlinestate", "ic_disconnect", "ic_transfer", "ic_trace", "TrunkS100WaitForReturn",
    "TrunkS100HandOff", "TrunkS100Return", "TrunkS100Retrieve",
};

}  // namespace

void register_general_builtins() {
  static const struct { int n; BuiltinHandler fn; } kRows[] = {
      {748, bi_random}, {56, bi_freemem}, {52, bi_getenv}, {17, bi_exit}, {159, bi_errctl},
  };
  for (const auto& r : kRows) bi_register(r.n, r.fn);
  for (const char* name : kUnsupported) bi_register_name(name, not_implemented);
}

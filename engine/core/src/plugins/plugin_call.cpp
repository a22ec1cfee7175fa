// A script's call of a plug-in function by its global number.
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "plugin_interface.h"
#include "plugin_table.h"
#include "platform/text.h"

namespace {

using WideFn = const char16_t* (*)(int argc, const char16_t** argv);
using NarrowFn = const char* (*)(int argc, const char** argv);

// The arguments as the trace shows them: the ones the plug-in marked secret
// masked.
std::string arg_list(const PluginFunction& f) {
  std::string out;
  for (int i = 0; i < g_call.argc; ++i) {
    if (i) out += ",";
    // The mask has one bit per argument, lowest first: 5 hides arguments 0 and 2. Arguments from
    // 32 on have no bit, and shifting that far would be undefined.
    const bool secret = i < 32 && (f.secret >> i & 1u);
    out += secret ? "****" : utf8(bi_arg(i));
  }
  return out;
}

// True when the plug-in put its task to wait or sleep during the call, so the trace has no final
// result to show.
bool task_suspended() {
  return g_cur_task && (g_cur_task->state == TaskState::Wait || g_cur_task->state == TaskState::Sleep);
}

// Returns false when the function gave no result.
bool call_function(const PluginRecord& p, const PluginFunction& f) {
  if (p.unicode) {
    // The C contract: an array of the arguments' texts.
    const char16_t* argv[kMaxBuiltinArgs];
    for (int i = 0; i < g_call.argc; ++i) argv[i] = bi_arg(i);
    const char16_t* r = reinterpret_cast<WideFn>(f.address)(g_call.argc, argv);
    if (r) bi_ret_str(r);
    return r != nullptr;
  }
  std::vector<std::string> texts;
  std::vector<const char*> argv;
  for (int i = 0; i < g_call.argc; ++i) texts.push_back(p.apiVersion < 2 ? bi_arg_ansi_short(i) : bi_arg_ansi(i));
  // A separate loop, because texts may move its strings while it grows and pointers taken earlier
  // would then dangle.
  for (const std::string& s : texts) argv.push_back(s.c_str());
  const char* r = reinterpret_cast<NarrowFn>(f.address)(g_call.argc, argv.data());
  if (r) bi_ret_str(plat::AnsiToU16(r).c_str());
  return r != nullptr;
}

}  // namespace

void rll_call(unsigned n) {
  // Emptied first, so each early return below leaves the script an empty result.
  bi_ret_empty();
  if (n >= g_plugins.functions.size()) {
    log_error("701 Call to RLL: function not present");
    return;
  }
  const PluginFunction& f = g_plugins.functions[n];
  bool tracing = trace_rlls_on() && trace_inout_on();
  if (tracing) log_printf("@r %s(%s)\n", f.name.c_str(), arg_list(f).c_str());
  if (!f.address) {
    log_error("QEL RLL Internal error: RLL function ptr = NULL");
    return;
  }
  const PluginRecord& p = g_plugins.records[static_cast<std::size_t>(f.plugin)];
  // Marks the function as running; both the normal and the exception path set it back to -1.
  g_plugins.current = static_cast<int>(n);
  bool gave = false;
  try {
    gave = call_function(p, f);
  } catch (...) {
    g_plugins.current = -1;
    // Clears whatever result the function may have set before it threw.
    bi_ret_empty();
    log_error("RLL function %s() threw exception", f.name.c_str());
    return;
  }
  g_plugins.current = -1;
  if (trace_rlls_on()) {
    if (task_suspended()) log_printf("@R %s(%s)  Task is suspending...\n", f.name.c_str(), arg_list(f).c_str());
    else log_printf("@R %s(%s)=%s\n", f.name.c_str(), arg_list(f).c_str(), utf8(bi_result()).c_str());
  }
  // A null result is only logged; the script sees the empty text set at the start unless the
  // plug-in set another.
  if (!gave) log_error("@F Error, NULL result returned by RLL function %s()", f.name.c_str());
}

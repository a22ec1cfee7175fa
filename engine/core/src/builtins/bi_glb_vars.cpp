// Numbered global string variables shared by all tasks.
#include <algorithm>
#include <cstring>

#include "bi_args.h"
#include "engine/grown_table.h"
#include "engine/runtime.h"
#include "engine/start.h"
#include "engine/text.h"
#include "settings/settings.h"

namespace {

// The variables' characters, made (zeros) when a variable at or above them
// is first set: one never set reads empty.
GrownTable<char16_t> g_vars;
int g_count = 0;
std::size_t g_slot = 0;   // characters per variable, the terminator included

char16_t* slot(int n) { return g_vars.make(std::size_t(n) * g_slot, g_slot); }
const char16_t* value(int n) {
  const char16_t* v = g_vars.find(std::size_t(n) * g_slot);
  return v ? v : u"";
}

bool valid_global(int n) {
  if (n >= 0 && n < g_count && g_slot > 0) return true;
  bi_error("396 Bad variable nr");
  return false;
}

void bi_glb_get() {
  int n = bi_int(0, -1);
  if (valid_global(n)) bi_ret_str(value(n));
}

void bi_glb_set() {
  int n = bi_int(0, -1);
  if (!valid_global(n) || !bi_table_room(g_vars)) return;
  const char16_t* v = bi_arg(1);
  std::size_t len = u16len(v);
  if (len >= g_slot) {
    bi_warning("391 Value truncated");
    len = g_slot - 1;
  }
  char16_t* to = slot(n);
  std::memcpy(to, v, len * 2);
  to[len] = 0;
}

}  // namespace

bool BiGlbOnPymStart() {
  int count = std::max(setting_int(setting_row::Glb_Count), 0);
  int bytes = std::max(setting_int(setting_row::Glb_VarBytes), 0);
  int max = 2 * max_string_length() + 2;
  if (bytes > max) return startup_error("[Glb] VarBytes=%d > max=%d", bytes, max);
  g_count = count;
  g_slot = static_cast<std::size_t>(bytes / 2);
  g_vars.open(std::size_t(count) * g_slot);
  bi_register(Builtin::glb_get, bi_glb_get);
  bi_register(Builtin::glb_set, bi_glb_set);
  return true;
}

void BiGlbOnPymStop() {
  g_vars.close();
  g_count = 0;
}

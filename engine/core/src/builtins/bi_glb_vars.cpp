// Numbered global string variables shared by all tasks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bi_args.h"
#include "engine/runtime.h"
#include "engine/start.h"
#include "engine/text.h"
#include "settings/settings.h"

namespace {

std::vector<char16_t> g_vars;
int g_count = 0;
std::size_t g_slot = 0;   // characters per variable, the terminator included

char16_t* slot(int n) { return g_vars.data() + std::size_t(n) * g_slot; }

bool valid(int n) {
  if (n >= 0 && n < g_count && g_slot > 0) return true;
  bi_error("396 Bad variable nr");
  return false;
}

void bi_glb_get() {
  int n = bi_int(0, -1);
  if (valid(n)) bi_ret_str(slot(n));
}

void bi_glb_set() {
  int n = bi_int(0, -1);
  if (!valid(n)) return;
  const char16_t* v = bi_arg(1);
  std::size_t len = u16len(v);
  if (len >= g_slot) {
    bi_warning("391 Value truncated");
    len = g_slot - 1;
  }
  std::memcpy(slot(n), v, len * 2);
  slot(n)[len] = 0;
}

}  // namespace

bool BiGlbOnPymStart() {
  int count = std::max(setting_int(setting_row::Glb_Count), 0);
  int bytes = std::max(setting_int(setting_row::Glb_VarBytes), 0);
  int max = 2 * max_string_length() + 2;
  if (bytes > max) return startup_error("[Glb] VarBytes=%d > max=%d", bytes, max);
  g_count = count;
  g_slot = static_cast<std::size_t>(bytes / 2);
  try {
    g_vars.assign(std::size_t(count) * g_slot, u'\0');
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
  bi_register(Builtin::glb_get, bi_glb_get);
  bi_register(Builtin::glb_set, bi_glb_set);
  return true;
}

void BiGlbOnPymStop() {
  g_vars = {};
  g_count = 0;
}

// The ten trace switches, their two sources and the trace output.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/builtins.h"
#include "engine/console.h"
#include "engine/device_hooks.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace {

// Both sets are kept side by side and g_override selects the one in force, so ending the override
// brings the script's own choice back.
TraceSet g_script, g_settings;
bool g_override = false;

// Setting rows in the order of the Tr indexes, because entry i is read into and saved from on[i].
// A new switch needs its row at the same position.
const int kRows[TrCount] = {
    setting_row::Trace_Drivers, setting_row::Trace_Builtins, setting_row::Trace_ActiveX,
    setting_row::Trace_RLLs,    setting_row::Trace_Pcode,    setting_row::Trace_InOut,
    setting_row::Trace_Stack,   setting_row::Trace_Vars,     setting_row::Trace_Structs,
    setting_row::Trace_Layer};

}  // namespace

std::uint8_t g_trace_active[TrCount] = {};

// A null set means that source stays as it was. The active switches are then rebuilt from the
// selected set and the driver-related ones passed on to the device layer.
void trace_apply(const TraceSet* script, const TraceSet* settings, bool override) {
  if (script) g_script = *script;
  if (settings) g_settings = *settings;
  g_override = override;
  const TraceSet& active = override ? g_settings : g_script;
  for (int i = 0; i < TrCount; ++i) g_trace_active[i] = active.on[i];
  device_trace_drivers(g_trace_active[TrDrivers], g_trace_active[TrInOut], g_trace_active[TrStructs]);
}

void trace_load_settings(TraceSet& set, bool& override) {
  override = setting_bool(setting_row::Trace_Override);
  for (int i = 0; i < TrCount; ++i) set.on[i] = setting_bool(kRows[i]);
}

// Stores the values and remembers them as the settings set, but g_trace_active changes only with
// the next trace_apply.
void trace_save_settings(const TraceSet& set, bool override) {
  for (int i = 0; i < TrCount; ++i) setting_set_bool(kRows[i], set.on[i] != 0);
  setting_set_bool(setting_row::Trace_Override, override);
  g_settings = set;
  g_override = override;
}

bool BiTraceOnPymStart() {
  TraceSet set;
  bool override = false;
  trace_load_settings(set, override);
  // The script set starts as a copy of the settings, so both sources agree until the script
  // changes a switch.
  trace_apply(&set, &set, override);
  return true;
}

void BiTraceOnPymStop() {
  g_script = TraceSet{};
  g_override = false;
  for (auto& a : g_trace_active) a = 0;
}

void trace_builtin() {
  int n = bi_int(0, 0);
  // Works on a copy and adds to it: 2 followed by 6 leaves Builtins and Stack both on, and only 0
  // clears. An invalid number returns before the copy is applied.
  TraceSet s = g_script;
  switch (n) {
    case 0: s = TraceSet{}; break;
    case 1: case 4: s.on[TrDrivers] = 1; break;
    case 2: s.on[TrBuiltins] = 1; break;
    case 3: s.on[TrPcode] = 1; break;
    case 5: s.on[TrStructs] = 1; break;
    case 6: s.on[TrStack] = 1; break;
    case 7: s.on[TrVars] = 1; break;
    case 8: s.on[TrRLLs] = 1; break;
    case 9: s.on[TrInOut] = 1; break;
    case 10: s.on[TrActiveX] = 1; break;
    default:
      if (n >= 64 && n <= 71) {
        s.on[TrLayer] = 1;
        break;
      }
      bi_error("312 Invalid argument");
      return;
  }
  // While the override is on, the script's choice is stored but the settings set stays in force.
  trace_apply(&s, nullptr, g_override);
}

void trace_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string line = plat::PrintfV(fmt, ap);
  va_end(ap);
  std::u16string text = plat::Utf8ToU16(line);
  trace_text(text.c_str());
}

void trace_text(const char16_t* text) {
  // The log gets the text whole, whatever the console setting says.
  log_write(text);
  if (!setting_bool(setting_row::Trace_OutputToPymBox)) return;
  // Each line of the text is one console line; the final line end adds none.
  std::u16string_view rest(text);
  while (!rest.empty()) {
    // Without a line end the position is npos, and substr then takes all that is left. The text
    // "a\r\nb\n" gives the console lines "a" and "b".
    std::size_t end = rest.find(u'\n');
    std::u16string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    console().write_line(line, kAttrNormal);
    if (end == std::u16string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

void debug_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  // Goes to the debug output only, not to the log.
  OutputDebugString(text.c_str());
}

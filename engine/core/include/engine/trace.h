// Diagnostics: the ten trace switches, trace output, the crash report and the
// fatal internal error.
#pragma once
#include <cstdint>

enum TraceSwitch { TrDrivers, TrBuiltins, TrActiveX, TrRLLs, TrPcode, TrInOut, TrStack, TrVars, TrStructs, TrLayer, TrCount };
struct TraceSet {
  std::uint8_t on[TrCount] = {};
};

void trace_apply(const TraceSet* script, const TraceSet* settings, bool override);
void trace_load_settings(TraceSet& set, bool& override);
void trace_save_settings(const TraceSet& set, bool override);
// The switches in force (read on every builtin call).
extern std::uint8_t g_trace_active[TrCount];
inline bool trace_on(TraceSwitch s) { return g_trace_active[s] != 0; }
inline bool trace_drivers_on() { return trace_on(TrDrivers); }
inline bool trace_builtins_on() { return trace_on(TrBuiltins); }
inline bool trace_inout_on() { return trace_on(TrInOut); }
inline bool trace_rlls_on() { return trace_on(TrRLLs); }
inline bool trace_activex_on() { return trace_on(TrActiveX); }
inline bool trace_structs_on() { return trace_on(TrStructs); }
inline bool trace_layer_on() { return trace_on(TrLayer); }
bool BiTraceOnPymStart();
void BiTraceOnPymStop();
void trace_builtin();   // the trace builtin
void trace_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The log and, with [Trace] OutputToPymBox, the console.
void trace_text(const char16_t* text);
void debug_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void install_crash_handler(int mode);
// Gives the engine thread its own signal stack back when the runtime ends,
// as the thread may end after it.
void restore_signal_stack();
// The calling thread's call chain, written to the log as the crash report
// writes its stack trace.
void log_call_chain();
[[noreturn]] void raise_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* sc_event_name(int code);

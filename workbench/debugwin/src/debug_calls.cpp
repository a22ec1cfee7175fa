/*
 * Passes breakpoint and value requests straight to the debug client and hands its return codes
 * back unchanged.
 */
#include "debugwin/debug_calls.h"

#include <memory>

#include "debugger/debug_client.h"

namespace {

// The value arrives in a buffer of the wire's size.
template <class Fetch>
std::int32_t FetchValue(std::u16string& text, Fetch fetch) {
  auto buffer = std::make_unique<char16_t[]>(dbg::kValueBufferUnits);
  // The leading zero leaves text empty when a fetch succeeds without writing anything.
  buffer[0] = 0;
  std::int32_t rc = fetch(buffer.get());
  // On a nonzero code the caller's text keeps its old content, so check the code before using the
  // text.
  if (rc == 0) text = buffer.get();
  return rc;
}

}  // namespace

std::int32_t ServerDebugCalls::SetBreakpoint(const dbg::BreakpointSpec& spec) { return DebugSetBreakpoint(&spec); }

std::int32_t ServerDebugCalls::ClearBreakpoint(const dbg::BreakpointSpec& spec) { return DebugClearBreakpoint(&spec); }

std::int32_t ServerDebugCalls::VarValue(std::int32_t task, std::int32_t var, std::u16string& text) {
  return FetchValue(text, [&](char16_t* b) { return DebugGetVarValue(task, var, b); });
}

std::int32_t ServerDebugCalls::ArrayValue(std::int32_t task, std::int32_t array, std::int32_t index,
                                          std::u16string& text) {
  return FetchValue(text, [&](char16_t* b) { return DebugGetArrayValue(task, array, index, b); });
}

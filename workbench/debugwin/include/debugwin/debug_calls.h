// The debugger server calls the debug windows make, behind one interface so
// that the windows' logic can be driven without a server.
#pragma once
#include <cstdint>
#include <string>

#include "debugwire/dbg_types.h"

class DebugCalls {
 public:
  virtual ~DebugCalls() = default;
  virtual std::int32_t SetBreakpoint(const dbg::BreakpointSpec& spec) = 0;
  virtual std::int32_t ClearBreakpoint(const dbg::BreakpointSpec& spec) = 0;
  // The value text, or the call's nonzero code.
  virtual std::int32_t VarValue(std::int32_t task, std::int32_t var, std::u16string& text) = 0;
  virtual std::int32_t ArrayValue(std::int32_t task, std::int32_t array, std::int32_t index,
                                  std::u16string& text) = 0;
};

// The calls to the run's debugger server (debugger/debug_client.h).
class ServerDebugCalls : public DebugCalls {
 public:
  std::int32_t SetBreakpoint(const dbg::BreakpointSpec& spec) override;
  std::int32_t ClearBreakpoint(const dbg::BreakpointSpec& spec) override;
  std::int32_t VarValue(std::int32_t task, std::int32_t var, std::u16string& text) override;
  std::int32_t ArrayValue(std::int32_t task, std::int32_t array, std::int32_t index,
                          std::u16string& text) override;
};

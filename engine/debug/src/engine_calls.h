// The debugger's exports are called on the host's threads; the engine's
// tasks belong to the engine thread. Work on them runs there, through the
// monitor window, while the caller waits.
#pragma once
#include <cstdint>
#include <functional>

namespace dbgengine {

// fn's result, or dbg::kDbgNoRuntime when no runtime runs to do it.
std::int32_t RunOnEngine(const std::function<std::int32_t()>& fn);
// Stops the runtime (its stop steps run) and makes PymDllStart return;
// later calls find no runtime.
void StopEngine();
// Installs the monitor window's handler of these calls.
void InstallEngineCalls();

}  // namespace dbgengine

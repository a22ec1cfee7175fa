// The debugger's hooks go in when the library loads: they act only once
// the workbench has asked for something, and cost a test of a flag before.
#include "engine/debug_hooks.h"
#include "engine_calls.h"
#include "interp_hooks.h"
#include "kdm_channel.h"
#include "task_control.h"

namespace dbgengine {

namespace {

const DebugHooks kTaskHooks = {
    OnTaskStarted,
    OnTaskEnded,
    OnBuiltinFailed,
    OnTaskFailed,
    ChannelOpen,
};

struct Install {
  Install() {
    set_debug_hooks(&kTaskHooks);
    g_interp_hooks = InterpHooks{OnLine, OnTruncated, OnIndexRange, OnRestarted, OnBack};
    InstallEngineCalls();
  }
} g_install;

}  // namespace

}  // namespace dbgengine

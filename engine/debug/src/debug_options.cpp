/*
 * Keeps option values in atomics that start at zero, one per option number; Option and SetOption
 * do no range check, so ValidOption has to accept the number first.
 */
#include "debug_options.h"

#include <atomic>

#include "debugwire/dbg_types.h"

namespace dbgengine {

namespace {

std::atomic<std::int32_t> g_options[dbg::kDbgOptionCount];

}  // namespace

bool ValidOption(std::int32_t option) { return option > dbg::kDbgOptUndefined && option < dbg::kDbgOptionCount; }

void SetOption(std::int32_t option, std::int32_t value) { g_options[option].store(value); }

std::int32_t Option(std::int32_t option) { return g_options[option].load(); }

bool OptionOn(std::int32_t option) { return Option(option) != 0; }

}  // namespace dbgengine

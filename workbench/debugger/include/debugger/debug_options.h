// The five automatic-breakpoint options as the workbench keeps them for each
// user: integer values of section Options of its profile key, 1 when
// absent, sent to the server in the order of this table.
#pragma once
#include <cstdint>

#include "debugwire/dbg_types.h"

struct DebugOptionRow {
  std::int32_t option;  // dbg::DbgOption
  const char* valueName;
};

inline constexpr DebugOptionRow kDebugOptionRows[] = {
    {dbg::kDbgOptBreakOnBiFail, "BreakOnBiFail"},
    {dbg::kDbgOptBreakOnVarTruncate, "BreakOnVarTruncate"},
    {dbg::kDbgOptBreakOnIndexRange, "BreakOnIndexRange"},
    {dbg::kDbgOptNewTasksPaused, "NewTasksPaused"},
    {dbg::kDbgOptBreakOnRestart, "BreakOnRestart"},
};
inline constexpr std::int32_t kDebugOptionDefault = 1;

// The workbench's per-user profile key and the options' section under it.
inline constexpr const char* kWorkbenchProfileKey = "Software\\Halvern\\Velim\\workbench";
inline constexpr const char* kDebugOptionsSection = "Options";

// Where the stored values come from.
class DebugOptionSource {
 public:
  virtual ~DebugOptionSource() = default;
  virtual std::int32_t Read(const char* valueName, std::int32_t def) = 0;
};

// The per-user registry (HKEY_CURRENT_USER).
class RegistryDebugOptions : public DebugOptionSource {
 public:
  std::int32_t Read(const char* valueName, std::int32_t def) override;
};

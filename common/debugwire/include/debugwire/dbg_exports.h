// Declarations of the debug library's exports (dbg_exports.inc) and their
// function types, for the library that defines them and the server that
// binds them.
#pragma once
#include <cstdint>

#include "debugwire/dbg_types.h"

namespace dbg {

#define DBG_EXPORT(name, params) using name##Fn = std::int32_t(*) params;
#include "debugwire/dbg_exports.inc"
#undef DBG_EXPORT

// The exports' names in table order, without PymDllStart.
inline constexpr const char* kExportNames[] = {
#define DBG_EXPORT(name, params) #name,
#include "debugwire/dbg_exports.inc"
#undef DBG_EXPORT
};
inline constexpr std::size_t kExportCount = sizeof kExportNames / sizeof kExportNames[0];

// Row numbers of the exports in kExportNames.
enum class Export : std::size_t {
#define DBG_EXPORT(name, params) name,
#include "debugwire/dbg_exports.inc"
#undef DBG_EXPORT
};

// The function type of each row, for typed bindings.
template <Export E>
struct ExportFn;
#define DBG_EXPORT(name, params) \
  template <>                    \
  struct ExportFn<Export::name> { using type = name##Fn; };
#include "debugwire/dbg_exports.inc"
#undef DBG_EXPORT

}  // namespace dbg

extern "C" {
#define DBG_EXPORT(name, params) std::int32_t name params;
#include "debugwire/dbg_exports.inc"
#undef DBG_EXPORT
}

// The routing plug-in's exports: its function table, the binding of the
// engine's callbacks and the script functions, each of which posts its
// request to the worker.
#include "icrplug.h"

#include "platform/text.h"

using namespace icr;

#define ICR_FUNCTION(name, kind, operation)                          \
  RLL_EXPORT const char16_t* name(int argc, const char16_t** argv) { \
    return PostRequest(k##name, argc, argv);                         \
  }
#include "icr_functions.inc"
#undef ICR_FUNCTION

RLL_EXPORT std::int32_t RLLAPIVersion() { return 2; }
RLL_EXPORT std::int32_t IsUnicode() { return 1; }

RLL_EXPORT std::int32_t RLLInfo(const char16_t* enginePath, std::uint16_t* count, const RLLFUNCINFO** table,
                                char16_t* version) {
  static const RLLFUNCINFO kRows[] = {
      rll::Row(rll::ENTRY_FUNC, "ICRPymStart"),
      rll::Row(rll::EXIT_FUNC, "ICRPymExit"),
#define ICR_FUNCTION(name, kind, operation) rll::Row(kind, #name),
#include "icr_functions.inc"
#undef ICR_FUNCTION
  };
  *count = static_cast<std::uint16_t>(std::size(kRows));
  *table = kRows;
  rll::CopyVersion(version);
  if (!enginePath) return 0;
  HMODULE e = LoadLibrary(plat::U16ToUtf8(enginePath).c_str());
  if (!e) return 2;
  rll::BindEngine(e, g_engine);
  // The worker thread runs until the process ends.
  rll::StayLoaded(reinterpret_cast<const void*>(&RLLInfo));
  return 0;
}

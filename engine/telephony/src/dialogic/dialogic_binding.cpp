// The board modules' places in the engine's start and stop steps, bound as
// the library loads, before the engine starts.
#include "bi_sc_signals.h"
#include "board_tables.h"
#include "engine/start.h"
#include "prompt_slots.h"
#include "r4_lines.h"
#include "srl_poll.h"
#include "trunk_tables.h"

namespace {

bool bind() {
  struct Start {
    const char* name;
    bool (*fn)();
  };
  struct Stop {
    const char* name;
    void (*fn)();
  };
  static const Start kStarts[] = {
      {"FileIoHackOnPymStart", FileIoHackOnPymStart},
      {"R4SrlOnPymStart", R4SrlOnPymStart},
      {"BiScOnPymStart", BiScOnPymStart},
      {"PrParOnPymStart", PrParOnPymStart},
      {"BiDcbOnPymStart", BiDcbOnPymStart},
      {"BiDtiOnPymStart", BiDtiOnPymStart},
      {"BiGcOnPymStart", BiGcOnPymStart},
  };
  // BiScOnPymStop closes the devices through duStopSys, so it has to run before du_free_boards
  // drops their handles; BiGcOnPymStop releases calls that need those devices still open.
  static const Stop kStops[] = {
      {"BiDcbOnPymStop", BiDcbOnPymStop}, {"BiGcOnPymStop", BiGcOnPymStop},   {"BiFaxOnPymStop", BiFaxOnPymStop},
      {"BiScOnPymStop", BiScOnPymStop},   {"du_free_boards", du_free_boards}, {"PrParOnPymStop", PrParOnPymStop},
  };
  bool ok = true;
  // The bind call stands before "&& ok", so a failed step does not keep the later ones from being
  // bound; the failure still shows in the result.
  for (const Start& s : kStarts) ok = bind_engine_start(s.name, s.fn) && ok;
  for (const Stop& s : kStops) ok = bind_engine_stop(s.name, s.fn) && ok;
  return ok;
}

// Exists for its initializer, which runs bind during static initialization.
[[maybe_unused]] const bool g_bound = bind();

}  // namespace

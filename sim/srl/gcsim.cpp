// The GlobalCall functions the event pump needs, over the simulated SRL queue.
#include "sim/srl_scenario.h"

extern "C" int gc_GetMetaEvent(METAEVENT* meta) {
  const METAEVENT* current = simsrl_current_meta();
  if (!meta || !current) return -1;
  *meta = *current;
  return 0;
}

// The object factories, exported under their own names.
#include "dispatcher.h"
#include "engine.h"

extern "C" {

RCEngineInterface* NewRCEngineNIA(NuanceConfig* config, DispatcherInterface* dispatcher, Notifiable* sink,
                                  NuanceStatus* status) {
  // Without a status pointer no reason can be reported, so null comes back alone; the other
  // pointers are checked afterwards and their absence is reported through it.
  if (!status) return nullptr;
  if (!config || !dispatcher || !sink) {
    *status = NUANCE_NULL_POINTER;
    return nullptr;
  }
  *status = NUANCE_OK;
  return new rcsim::SimEngine(*config, dispatcher, sink);
}

void DeleteRCEngineNIA(RCEngineInterface* engine) { delete engine; }

DispatcherInterface* NewDispatcherNIA(NuanceConfig* config, NuanceStatus* status) {
  if (!status) return nullptr;
  if (!config) {
    *status = NUANCE_NULL_POINTER;
    return nullptr;
  }
  *status = NUANCE_OK;
  // The configuration is only tested for null above; nothing from it reaches the new dispatcher.
  return new rcsim::SimDispatcher;
}

void DeleteDispatcherNIA(DispatcherInterface* dispatcher) { delete dispatcher; }
}

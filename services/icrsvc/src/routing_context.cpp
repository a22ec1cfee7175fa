/*
 * Builds the shared state with a manual-reset stop event, so one RequestStop releases every
 * waiting thread.
 */
#include "routing_context.h"

#include "platform/sync.h"

RoutingContext::RoutingContext(XdsApi& library, CLogFile& logClient)
    : xds(library), log(logClient), refusals(logClient), receiver(lock, logClient, refusals), boards(*this),
      stopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

RoutingContext::~RoutingContext() { CloseHandle(stopEvent); }

void RoutingContext::RequestStop() {
  // Cleared before the event is set, so a woken thread already finds it false.
  running = false;
  SetEvent(stopEvent);
}

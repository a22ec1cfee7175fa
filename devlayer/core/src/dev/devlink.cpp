// The device manager's and multicast manager's functions used by the device base.
#include "velim/devlink.h"

#include "dev_internal.h"

namespace {
DevLink g_link;

// An empty entry leaves the slot alone, so functions can be supplied over several SetDevLink calls
// without wiping earlier ones.
template <class F>
void Take(F& slot, F fn) {
  if (fn) slot = fn;
}
}  // namespace

void SetDevLink(const DevLink& link) {
  Take(g_link.TechToRes, link.TechToRes);
  Take(g_link.GetDevPtr, link.GetDevPtr);
  Take(g_link.DevCloseCallBack, link.DevCloseCallBack);
  Take(g_link.GetTechTypeCount, link.GetTechTypeCount);
  Take(g_link.GetTechTypes, link.GetTechTypes);
  Take(g_link.GetTechDevCount, link.GetTechDevCount);
  Take(g_link.SubscribeMulticast, link.SubscribeMulticast);
  Take(g_link.MulticastKind, link.MulticastKind);
}

// Entries may still be empty, so callers test each pointer before use.
const DevLink& GetDevLink() { return g_link; }

// The way to empty slots again, since SetDevLink skips null entries.
void ClearDevLink() { g_link = DevLink(); }

bool DevLinkMissing(const char* what) {
  return DEVSTORE(), Err_(116, "Internal error: %s is not available", what);
}

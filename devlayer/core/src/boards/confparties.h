// The process-wide party list of the conferences: one doubly linked list in
// which the parties of one conference form one unbroken run. Records come
// from a free list refilled in blocks that are never freed.
#pragma once
#include "velim/confdev.h"
#include "velim/critsec.h"
#include "velim/errors.h"

struct ConfPartyRecord {
  CONFPARTYPARAMS params;
  int confResIndex;
  ConfPartyRecord* next;
  ConfPartyRecord* prev;
};

extern CStaticCritSec g_confPartyLock;

namespace confparties {
// Null (after error 7) when no memory is left.
ConfPartyRecord* Take(CDev& dev);
// Links 'rec' in front of 'first', or at the head of the list without one.
void LinkBefore(ConfPartyRecord* rec, ConfPartyRecord* first);
void Unlink(ConfPartyRecord* rec);
void Release(ConfPartyRecord* rec);
ConfPartyRecord* Head();
// Whether 'rec' is still in the run of conference 'confResIndex'.
inline bool InRun(const ConfPartyRecord* rec, int confResIndex) {
  return rec && rec->confResIndex == confResIndex;
}
}  // namespace confparties

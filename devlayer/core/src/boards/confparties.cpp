/*
 * Manages the party list and the pool of spare records. A record passes through Take, LinkBefore,
 * Unlink and Release in that order; both lists use its next pointer, so releasing a linked record
 * would break the party list. No function here takes g_confPartyLock; locking is left to callers.
 */
#include "confparties.h"

#include <new>

CStaticCritSec g_confPartyLock;

namespace {
constexpr int kBlockRecords = 128;
ConfPartyRecord* s_head = nullptr;
ConfPartyRecord* s_free = nullptr;
}  // namespace

namespace confparties {

ConfPartyRecord* Take(CDev& dev) {
  if (!s_free) {
    auto* block = new (std::nothrow) ConfPartyRecord[kBlockRecords];
    if (!block)
      return ErrStore("confdev", __LINE__),
             dev.Err(7, "Not enough memory to allocate %d bytes for conference party structure",
                     static_cast<int>(kBlockRecords * sizeof(ConfPartyRecord))),
             nullptr;
    // Release pushes to the front, so the block's last record is handed out first.
    for (int i = 0; i < kBlockRecords; ++i) Release(&block[i]);
  }
  ConfPartyRecord* rec = s_free;
  s_free = rec->next;
  rec->next = rec->prev = nullptr;
  return rec;
}

void Release(ConfPartyRecord* rec) {
  rec->prev = nullptr;
  rec->next = s_free;
  s_free = rec;
}

void LinkBefore(ConfPartyRecord* rec, ConfPartyRecord* first) {
  // If 'first' is the head, 'before' is null and s_head moves to the new record.
  ConfPartyRecord* before = first ? first->prev : nullptr;
  ConfPartyRecord* after = first ? first : s_head;
  rec->prev = before;
  rec->next = after;
  if (after) after->prev = rec;
  if (before)
    before->next = rec;
  else
    s_head = rec;
}

void Unlink(ConfPartyRecord* rec) {
  if (rec->prev)
    rec->prev->next = rec->next;
  else
    s_head = rec->next;
  if (rec->next) rec->next->prev = rec->prev;
}

ConfPartyRecord* Head() { return s_head; }

}  // namespace confparties

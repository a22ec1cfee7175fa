// The page store behind the page buffers of the open indexes: copies of the
// pages this engine last read or wrote, so that a page the few buffers of a
// slot had to give up comes back without a read. Bounded by a page budget
// shared by all slots, replaced by a clock sweep. A slot's copies are good
// until its next lock period: forgetting a slot moves its generation on,
// which leaves its copies, changed ones too, to the sweep.
//
// A page a buffer gave up while changed stays here changed: it is written
// when its slot is flushed, or first when the sweep needs its place, so that
// a run of changes writes each page once and not once per eviction.
#include <algorithm>
#include <memory>

#include "ntx_page.h"

namespace {

constexpr std::size_t kChunk = 256;      // pages allocated at a time
constexpr std::uint32_t kNone = 0;       // in a slot's page map: no copy

struct Entry {
  std::uint32_t slot = 0, off = 0;
  std::uint32_t gen = 0;
  bool used = false;    // looked at since the sweep last passed
  bool dirty = false;   // changed since it was last written
};

struct SlotPages {
  std::uint32_t gen = 0;
  std::vector<std::uint32_t> where;    // by page number: entry + 1, or kNone
  std::vector<std::uint32_t> dirty;    // entries made dirty since the last flush
};

struct Store {
  std::vector<std::unique_ptr<std::uint8_t[]>> chunks;
  std::vector<Entry> entries;
  std::vector<SlotPages> slots;
  std::size_t hand = 0;
  std::size_t budget = 0;
};

Store g_store;

std::uint8_t* page_at(std::size_t i) { return g_store.chunks[i / kChunk].get() + (i % kChunk) * kNtxPage; }

bool current(const Entry& e) { return e.slot < g_store.slots.size() && e.gen == g_store.slots[e.slot].gen; }

// The entry that holds the slot's copy of the page, or -1.
long find(int slot, std::uint32_t off) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= g_store.slots.size()) return -1;
  const std::vector<std::uint32_t>& where = g_store.slots[slot].where;
  std::size_t page = off / kNtxPage;
  if (page >= where.size() || where[page] == kNone) return -1;
  std::size_t at = where[page] - 1;
  const Entry& e = g_store.entries[at];
  return current(e) && e.off == off && e.slot == static_cast<std::uint32_t>(slot) ? static_cast<long>(at) : -1;
}

void drop_link(std::size_t at) {
  const Entry& e = g_store.entries[at];
  if (e.slot >= g_store.slots.size()) return;
  std::vector<std::uint32_t>& where = g_store.slots[e.slot].where;
  std::size_t page = e.off / kNtxPage;
  if (page < where.size() && where[page] == at + 1) where[page] = kNone;
}

// Writes a changed copy; false leaves it changed (its slot now refuses work).
bool write_back(std::size_t at) {
  Entry& e = g_store.entries[at];
  if (!ntx_write_page(static_cast<int>(e.slot), e.off, page_at(at))) return false;
  e.dirty = false;
  return true;
}

// A free place: a new one within the budget, else the first the sweep finds
// stale or unused since its last pass, written first when changed; -1 when
// two rounds found none that could be given up.
long place() {
  Store& s = g_store;
  if (s.entries.size() < s.budget) {
    if (s.entries.size() % kChunk == 0)
      s.chunks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kChunk * kNtxPage));
    s.entries.emplace_back();
    return static_cast<long>(s.entries.size() - 1);
  }
  for (std::size_t steps = 0; steps < 2 * s.entries.size(); ++steps) {
    std::size_t at = s.hand;
    s.hand = (s.hand + 1) % s.entries.size();
    Entry& e = s.entries[at];
    if (current(e) && e.used) {
      e.used = false;
      continue;
    }
    if (current(e) && e.dirty && !write_back(at)) continue;
    drop_link(at);
    return static_cast<long>(at);
  }
  return -1;
}

// Drops what no longer needs writing from a long list of changed entries.
void compact(std::vector<std::uint32_t>& list, std::uint32_t slot) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](std::uint32_t at) {
                              const Entry& e = g_store.entries[at];
                              return !current(e) || e.slot != slot || !e.dirty;
                            }),
             list.end());
}

}  // namespace

void ntx_store_setup(int slots, std::size_t budget) {
  g_store = Store();
  g_store.slots.resize(static_cast<std::size_t>(slots));
  g_store.budget = budget;
}

void ntx_store_forget(int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= g_store.slots.size()) return;
  SlotPages& p = g_store.slots[slot];
  ++p.gen;
  p.where.clear();
  p.dirty.clear();
}

const std::uint8_t* ntx_store_find(int slot, std::uint32_t off) {
  long at = find(slot, off);
  if (at < 0) return nullptr;
  g_store.entries[at].used = true;
  return page_at(static_cast<std::size_t>(at));
}

bool ntx_store_put(int slot, std::uint32_t off, const std::uint8_t* data, bool dirty) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= g_store.slots.size()) return false;
  long at = find(slot, off);
  if (at < 0) at = place();
  if (at < 0) return false;
  Entry& e = g_store.entries[at];
  SlotPages& p = g_store.slots[slot];
  if (dirty && !(current(e) && e.dirty)) {
    if (p.dirty.size() >= 2 * g_store.budget + kChunk) compact(p.dirty, static_cast<std::uint32_t>(slot));
    p.dirty.push_back(static_cast<std::uint32_t>(at));
  }
  e = {static_cast<std::uint32_t>(slot), off, p.gen, true, dirty};
  std::size_t page = off / kNtxPage;
  if (page >= p.where.size()) p.where.resize(std::max(page + 1, 2 * p.where.size()), kNone);
  p.where[page] = static_cast<std::uint32_t>(at + 1);
  std::memcpy(page_at(static_cast<std::size_t>(at)), data, kNtxPage);
  return true;
}

bool ntx_store_flush(int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= g_store.slots.size()) return true;
  std::vector<std::uint32_t>& list = g_store.slots[slot].dirty;
  // In file order; an entry listed twice or taken over since is skipped.
  std::sort(list.begin(), list.end(), [](std::uint32_t a, std::uint32_t b) {
    return g_store.entries[a].off < g_store.entries[b].off;
  });
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Entry& e = g_store.entries[list[i]];
    if (!current(e) || e.slot != static_cast<std::uint32_t>(slot) || !e.dirty) continue;
    if (!write_back(list[i])) {
      list.erase(list.begin(), list.begin() + static_cast<long>(i));
      return false;
    }
  }
  list.clear();
  return true;
}

// The page store behind the page buffers of the open indexes: copies of the
// pages this engine last read or wrote, so that a page the few buffers of a
// slot had to give up comes back without a read. Bounded by a page budget
// shared by all slots, replaced by a clock sweep. A slot's copies are good
// until its next lock period: forgetting a slot only moves its generation on.
#include <memory>
#include <unordered_map>

#include "ntx_page.h"

namespace {

constexpr std::size_t kChunk = 256;      // pages allocated at a time

struct Entry {
  std::uint64_t key;
  std::uint32_t gen;
  bool used;   // looked at since the sweep last passed
};

struct Store {
  std::vector<std::unique_ptr<std::uint8_t[]>> chunks;
  std::vector<Entry> entries;
  std::unordered_map<std::uint64_t, std::uint32_t> where;
  std::vector<std::uint32_t> gens;
  std::size_t hand = 0;
  std::size_t budget = 0;
};

Store g_store;

std::uint64_t key_of(int slot, std::uint32_t off) { return std::uint64_t(std::uint32_t(slot)) << 32 | off; }

std::uint8_t* page_at(std::size_t i) { return g_store.chunks[i / kChunk].get() + (i % kChunk) * kNtxPage; }

bool current(const Entry& e) {
  std::size_t slot = static_cast<std::size_t>(e.key >> 32);
  return slot < g_store.gens.size() && e.gen == g_store.gens[slot];
}

// A free place: a new one within the budget, else the first the sweep finds
// stale or unused since its last pass.
std::size_t place() {
  Store& s = g_store;
  if (s.entries.size() < s.budget) {
    if (s.entries.size() % kChunk == 0) s.chunks.push_back(std::make_unique<std::uint8_t[]>(kChunk * kNtxPage));
    s.entries.push_back({0, 0, false});
    return s.entries.size() - 1;
  }
  for (;;) {
    Entry& e = s.entries[s.hand];
    std::size_t at = s.hand;
    s.hand = (s.hand + 1) % s.entries.size();
    if (e.used && current(e)) {
      e.used = false;
      continue;
    }
    s.where.erase(e.key);
    return at;
  }
}

}  // namespace

void ntx_store_setup(int slots, std::size_t budget) {
  g_store = Store();
  g_store.gens.assign(static_cast<std::size_t>(slots), 0);
  g_store.budget = budget;
}

void ntx_store_forget(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < g_store.gens.size()) ++g_store.gens[slot];
}

bool ntx_store_get(int slot, std::uint32_t off, std::uint8_t* out) {
  auto it = g_store.where.find(key_of(slot, off));
  if (it == g_store.where.end()) return false;
  Entry& e = g_store.entries[it->second];
  if (!current(e)) return false;
  e.used = true;
  std::memcpy(out, page_at(it->second), kNtxPage);
  return true;
}

void ntx_store_put(int slot, std::uint32_t off, const std::uint8_t* data) {
  if (g_store.gens.empty()) return;
  std::uint64_t key = key_of(slot, off);
  auto it = g_store.where.find(key);
  std::size_t at = it != g_store.where.end() ? it->second : place();
  g_store.entries[at] = {key, g_store.gens[static_cast<std::size_t>(slot)], true};
  g_store.where[key] = static_cast<std::uint32_t>(at);
  std::memcpy(page_at(at), data, kNtxPage);
}

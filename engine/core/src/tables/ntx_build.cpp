// Building a whole index at once: the entries are sorted, then written level
// by level from the leaves up, every page as full as the layout allows, so a
// million keys take a few thousand sequential page writes instead of a
// million insertions.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "ntx_page.h"

namespace {

struct Level {
  std::vector<std::uint32_t> entries;   // positions in the sorted input
  std::vector<std::uint32_t> children;  // pages, one more than entries; none for leaves
};

class Builder {
 public:
  Builder(int slot, std::uint32_t firstPage, const std::uint8_t* keys, const std::int32_t* recs)
      : slot_(slot), h_(ntx_slot(slot)->header), keys_(keys), recs_(recs),
        keySize_(hdr_u16(h_, kHdrKeySize)), maxItems_(hdr_u16(h_, kHdrMaxItems)), firstPage_(firstPage),
        runStart_(ntx_slot(slot)->eof) {}

  std::vector<std::uint32_t> sorted(std::size_t count) const;
  // Writes the pages of one level; the level above (separators and pages).
  Level write_level(const Level& below);
  int finish();

  std::uint32_t root = 0;

 private:
  void write_page(const Level& below, std::size_t first, int keys, std::size_t child);

  int slot_;
  const std::uint8_t* h_;
  const std::uint8_t* keys_;
  const std::int32_t* recs_;
  int keySize_, maxItems_;
  bool flush_run();

  std::uint32_t firstPage_;   // the empty root's page is used again
  std::uint8_t first_[kNtxPage] = {};
  int written_ = 0;
  // Pages after the first go to the end of the file in runs of this many.
  static constexpr std::size_t kRun = 256;
  std::vector<std::uint8_t> run_ = std::vector<std::uint8_t>(kRun * kNtxPage);
  std::size_t runPages_ = 0;
  std::uint32_t runStart_ = 0;
  bool failed_ = false;
};

bool Builder::flush_run() {
  const std::uint8_t* p = run_.data();
  std::size_t left = runPages_ * kNtxPage;
  off_t at = runStart_;
  while (left) {
    ssize_t w = pwrite(ntx_slot(slot_)->fd, p, left, at);
    if (w <= 0) return false;
    p += w;
    at += w;
    left -= static_cast<std::size_t>(w);
  }
  runStart_ += static_cast<std::uint32_t>(runPages_ * kNtxPage);
  runPages_ = 0;
  return true;
}

// Record-number order among equal keys; exact repeats are dropped.
std::vector<std::uint32_t> Builder::sorted(std::size_t count) const {
  struct Item {
    std::uint64_t prefix;
    std::uint32_t at;
  };
  std::vector<Item> items(count);
  std::size_t head = std::min<std::size_t>(8, static_cast<std::size_t>(keySize_));
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t p = 0;
    const std::uint8_t* k = keys_ + i * static_cast<std::size_t>(keySize_);
    for (std::size_t b = 0; b < 8; ++b) p = p << 8 | (b < head ? k[b] : 0);
    items[i] = {p, static_cast<std::uint32_t>(i)};
  }
  std::size_t rest = static_cast<std::size_t>(keySize_) - head;
  auto compare = [&](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    if (rest) {
      int c = std::memcmp(keys_ + std::size_t(a.at) * keySize_ + head, keys_ + std::size_t(b.at) * keySize_ + head, rest);
      if (c) return c;
    }
    return recs_[a.at] < recs_[b.at] ? -1 : recs_[a.at] > recs_[b.at] ? 1 : 0;
  };
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return compare(a, b) < 0; });
  std::vector<std::uint32_t> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (i == 0 || compare(items[i - 1], items[i]) != 0) out.push_back(items[i].at);
  return out;
}

void Builder::write_page(const Level& below, std::size_t first, int keys, std::size_t child) {
  std::uint8_t* page = first_;
  if (written_++ > 0) {
    if (runPages_ == kRun && !flush_run()) failed_ = true;
    page = run_.data() + runPages_++ * kNtxPage;
  }
  int itemSize = keySize_ + 8, base = 2 + 2 * (maxItems_ + 1);
  std::memset(page, 0, kNtxPage);
  set_u16(page, static_cast<std::uint16_t>(keys));
  for (int i = 0; i <= maxItems_; ++i) {
    int off = base + i * itemSize;
    set_u16(page + 2 + 2 * i, static_cast<std::uint16_t>(off));
    if (i > keys) continue;
    std::uint32_t link = below.children.empty() ? 0 : below.children[child + static_cast<std::size_t>(i)];
    set_u32(page + off, link);
    if (i == keys) continue;
    std::uint32_t at = below.entries[first + static_cast<std::size_t>(i)];
    set_u32(page + off + 4, static_cast<std::uint32_t>(recs_[at]));
    std::memcpy(page + off + 8, keys_ + std::size_t(at) * keySize_, static_cast<std::size_t>(keySize_));
  }
}

// p pages hold n - (p - 1) keys, the p - 1 others go up as separators; the
// keys are spread evenly, so every page but a lone root keeps half a page.
Level Builder::write_level(const Level& below) {
  NtxSlot* s = ntx_slot(slot_);
  std::size_t n = below.entries.size();
  std::size_t pages = (n + 1 + std::size_t(maxItems_)) / (std::size_t(maxItems_) + 1);
  if (pages == 0) pages = 1;
  std::size_t keys = n - (pages - 1), each = keys / pages, extra = keys % pages;
  Level up;
  std::size_t at = 0, child = 0;
  for (std::size_t p = 0; p < pages; ++p) {
    int count = static_cast<int>(each + (p < extra ? 1 : 0));
    std::uint32_t off = written_ == 0 ? firstPage_ : s->eof;
    if (written_ > 0) s->eof += kNtxPage;
    write_page(below, at, count, child);
    up.children.push_back(off);
    at += static_cast<std::size_t>(count);
    child += static_cast<std::size_t>(count) + 1;
    if (p + 1 < pages) up.entries.push_back(below.entries[at++]);
  }
  return up;
}

int Builder::finish() {
  NtxSlot* s = ntx_slot(slot_);
  if (failed_ || !flush_run() || pwrite(s->fd, first_, kNtxPage, firstPage_) != kNtxPage) return kNtxWriteFail;
  set_u32(s->header + kHdrRoot, root);
  return ntx_write_header(slot_) ? 1 : kNtxWriteFail;
}

}  // namespace

int ix_build(int slot, const std::uint8_t* keys, const std::int32_t* recs, std::size_t count) {
  NtxSlot* s = ntx_slot(slot);
  if (!s) return kNtxBadPage;
  std::uint32_t rootPage = hdr_u32(s->header, kHdrRoot);
  const std::uint8_t* old = ntx_peek_page(slot, rootPage);
  if (!old) return kNtxBadPage;
  NtxNode root;
  if (!ntx_decode(s->header, old, root) || root.count != 0 || root.right != 0 || count >= 0x7FFFFFFF)
    return kNtxBadCount;
  if (int r = ix_flush(slot)) return r;
  // The pages are written around the cache, which must not hold old copies.
  for (auto& b : s->bufs) b.offset = 0;
  ntx_store_forget(slot);
  s->eof = (s->eof + kNtxPage - 1) / kNtxPage * kNtxPage;
  Builder b(slot, rootPage, keys, recs);
  Level level;
  level.entries = b.sorted(count);
  do {
    level = b.write_level(level);
  } while (level.children.size() > 1);
  b.root = level.children[0];
  return b.finish();
}

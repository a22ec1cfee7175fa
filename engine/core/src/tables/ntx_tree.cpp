// The B-tree of an index: page coding, search, stepping, insertion and
// deletion. Pages are decoded into key order, changed and coded again with
// fresh item offsets.
#include <cstring>

#include "engine/builtins.h"
#include "ntx_page.h"

namespace {

constexpr int kCacheLine = 64;

// The layout numbers of one slot, read once per operation. 'h' points at the slot's live header,
// so a root number changed there is seen through it at once.
struct Tree {
  int slot;
  const std::uint8_t* h;
  int keySize, maxItems, half;
};

Tree tree_of(int slot) {
  const std::uint8_t* h = ntx_slot(slot)->header;
  return {slot, h, hdr_u16(h, kHdrKeySize), hdr_u16(h, kHdrMaxItems), hdr_u16(h, kHdrHalf)};
}

// Reads and decodes a page: 0, or kNtxBadPage / kNtxBadCount.
int load(const Tree& t, std::uint32_t off, NtxNode& n) {
  // The page is copied out and decoded from the copy, so the node stays usable while later cache
  // calls reuse the buffers.
  std::uint8_t page[kNtxPage];
  if (!ntx_get_page(t.slot, off, page)) return kNtxBadPage;
  return ntx_decode(t.h, page, n) ? 0 : kNtxBadCount;
}

// Gives 0 on success, so calls can be chained with ||. Whatever ntx_put_page reports as a failure,
// kNtxNoBuffer included, comes out as kNtxWriteFail.
int store(const Tree& t, std::uint32_t off, const NtxNode& n) {
  std::uint8_t page[kNtxPage];
  ntx_encode(t.h, n, page);
  return ntx_put_page(t.slot, off, page) == 1 ? 0 : kNtxWriteFail;
}

// A node of 'count' keys has count + 1 links: link i leads to the keys before item i, and link
// 'count' is 'right'. An index equal to 'count' is therefore valid here and in set_child.
std::uint32_t child_at(const NtxNode& n, int i) { return i < n.count ? n.items[i].child : n.right; }
void set_child(NtxNode& n, int i, std::uint32_t c) { (i < n.count ? n.items[i].child : n.right) = c; }

void make_current(const Tree& t, NtxCursor& c, const NtxItem& it) {
  std::memcpy(c.curKey, it.key, static_cast<std::size_t>(t.keySize));
  c.curRec = it.rec;
}

// A full node may grow to maxItems + 1 items here before it is split. The array has room: a valid
// header allows at most 90 items (key size 1), and there are 115 places.
void insert_item(NtxNode& n, int pos, const NtxItem& it) {
  for (int i = n.count; i > pos; --i) n.items[i] = n.items[i - 1];
  n.items[pos] = it;
  ++n.count;
}

NtxItem remove_item(NtxNode& n, int pos) {
  NtxItem it = n.items[pos];
  for (int i = pos; i + 1 < n.count; ++i) n.items[i] = n.items[i + 1];
  --n.count;
  return it;
}

// Descends from the cursor's level through first children to a leaf.
int descend_first(const Tree& t, NtxCursor& c, std::uint32_t page, NtxNode& n) {
  // With page 0 neither the cursor nor 'n' is touched. Otherwise 'n' ends up holding the leaf and
  // c.depth its level; an empty page on the way is passed through its right link.
  while (page) {
    if (c.depth + 1 >= kNtxMaxDepth) return kNtxTooDeep;
    ++c.depth;
    c.page[c.depth] = page;
    c.pos[c.depth] = 0;
    if (int r = load(t, page, n)) return r;
    page = n.count ? n.items[0].child : n.right;
  }
  return 0;
}

int split_and_raise(const Tree& t, NtxCursor& c, NtxNode& n, int level);

// Puts 'it' at the level's recorded position; the item after it gets 'right'.
// Room on the page: the new item takes the free slot of the last item-offset
// entry, the entries from the position move up by one.
int insert_in_place(const Tree& t, std::uint32_t off, int pos, const NtxItem& it, std::uint32_t right) {
  const std::uint8_t* seen = ntx_peek_page(t.slot, off);
  if (!seen) return kNtxBadPage;
  int count = get_u16(seen);
  // A full page also answers kNtxBadCount, which insert_at takes as the sign to decode the page
  // and, if need be, split it.
  if (count < 0 || count >= t.maxItems || pos > count) return kNtxBadCount;
  auto fits = [&](int at) { return at >= 2 && at + 8 + t.keySize <= kNtxPage; };
  // Entries 0 to count are in use and count is below maxItems, so the last entry's item place is
  // free. 'next' is the item now at the position.
  int slot = get_u16(seen + 2 + 2 * t.maxItems), next = get_u16(seen + 2 + 2 * pos);
  if (!fits(slot) || !fits(next)) return kNtxBadCount;
  // Everything needed from 'seen' has been read by now: this call marks the page dirty and may end
  // the life of that pointer.
  std::uint8_t* page = ntx_edit_page(t.slot, off);
  set_u32(page + slot, it.child);
  set_u32(page + slot + 4, static_cast<std::uint32_t>(it.rec));
  std::memcpy(page + slot + 8, it.key, static_cast<std::size_t>(t.keySize));
  // With maxItems 4 and pos 1, the offsets A B C D E become A B B C D, and the next line makes
  // them A E B C D. The overwritten last offset E was saved in 'slot'. No item bytes move.
  std::memmove(page + 2 + 2 * (pos + 1), page + 2 + 2 * pos, static_cast<std::size_t>(2 * (t.maxItems - pos)));
  set_u16(page + 2 + 2 * pos, static_cast<std::uint16_t>(slot));
  // The item pushed up by one keeps its key, but its left link now leads to the page on the right
  // of the new key; in a leaf that is 0.
  set_u32(page + next, right);
  set_u16(page, static_cast<std::uint16_t>(count + 1));
  return 0;
}

// Returns 0 or 1 on success and a negative result on failure. 'it' brings the link to its left,
// 'right' is the link to its right; a leaf insertion passes 0 for both.
int insert_at(const Tree& t, NtxCursor& c, int level, NtxItem it, std::uint32_t right) {
  int r = insert_in_place(t, c.page[level], c.pos[level], it, right);
  if (r != kNtxBadCount) return r;
  NtxNode n;
  // Tells a full page from a damaged one: a damaged page fails again here, and only then is
  // kNtxBadCount returned to the caller.
  if (int r = load(t, c.page[level], n)) return r;
  int pos = c.pos[level];
  insert_item(n, pos, it);
  set_child(n, pos + 1, right);
  if (n.count <= t.maxItems) return store(t, c.page[level], n);
  return split_and_raise(t, c, n, level);
}

// 'n' holds maxItems + 1 items, one too many to store. With maxItems 4 and half 2, items 0 and 1
// stay, item 2 rises to the parent and items 3 and 4 go to a new page, so both halves keep the
// minimum of 'half' keys.
int split_and_raise(const Tree& t, NtxCursor& c, NtxNode& n, int level) {
  NtxNode hi;
  hi.count = 0;
  for (int i = t.half + 1; i < n.count; ++i) hi.items[hi.count++] = n.items[i];
  hi.right = n.right;
  NtxItem median = n.items[t.half];
  n.count = t.half;
  // The median leaves the page, so the keys that lay before it become the low page's last subtree.
  n.right = median.child;
  std::uint32_t hiPage = ntx_alloc_page(t.slot);
  std::uint32_t loPage = c.page[level];
  if (store(t, loPage, n) || store(t, hiPage, hi)) return kNtxWriteFail;
  // The low half keeps the old page number. One level up, the median goes in at the position of
  // the link that led to this page, and that link is turned to the new high page.
  median.child = loPage;
  if (level > 0) return insert_at(t, c, level - 1, median, hiPage);
  // The root itself was split: a new root with one key and two links makes the tree one level
  // deeper, and the header must then name it.
  NtxNode root;
  root.count = 1;
  root.items[0] = median;
  root.right = hiPage;
  std::uint32_t rootPage = ntx_alloc_page(t.slot);
  if (store(t, rootPage, root)) return kNtxWriteFail;
  NtxSlot* s = ntx_slot(t.slot);
  set_u32(s->header + kHdrRoot, rootPage);
  return ntx_write_header(t.slot) ? 1 : kNtxWriteFail;
}

int fix_underflow(const Tree& t, NtxCursor& c, int level, NtxNode& n);

// Takes out key e and the link to its right, keeping the link to its left. In a leaf both are 0;
// after a merge the dropped link is the one to the released page. Returns 1 on success, not 0 as
// store does.
int remove_at(const Tree& t, NtxCursor& c, int level, int e) {
  NtxNode n;
  if (int r = load(t, c.page[level], n)) return r;
  if (e >= n.count) return kNtxBadCount;
  std::uint32_t child = n.items[e].child;
  remove_item(n, e);
  set_child(n, e, child);
  // The root alone may hold fewer than 'half' keys. The short node is not stored yet;
  // fix_underflow does that with its neighbour.
  if (level > 0 && n.count < t.half) return fix_underflow(t, c, level, n);
  // A root without keys but with a link left has a single child, which becomes the root, and the
  // tree loses a level. An empty root without a link stays as the page of an empty index.
  if (level == 0 && n.count == 0 && n.right) {
    NtxSlot* s = ntx_slot(t.slot);
    set_u32(s->header + kHdrRoot, n.right);
    ntx_release_page(t.slot, c.page[0]);
    return ntx_write_header(t.slot) ? 1 : kNtxWriteFail;
  }
  return store(t, c.page[level], n) ? kNtxWriteFail : 1;
}

int fix_underflow(const Tree& t, NtxCursor& c, int level, NtxNode& n) {
  NtxNode parent, sib;
  if (int r = load(t, c.page[level - 1], parent)) return r;
  int pi = c.pos[level - 1];
  if (parent.count == 0 || pi > parent.count) return kNtxBadCount;
  // The right neighbour is preferred; the last child has none and uses its left one. In a parent
  // of 3 keys, child 1 pairs with child 2 around key 1, and child 3 pairs with child 2 around key
  // 2.
  bool rightSib = pi < parent.count;
  int sep = rightSib ? pi : pi - 1;
  std::uint32_t sibPage = child_at(parent, rightSib ? pi + 1 : pi - 1);
  if (int r = load(t, sibPage, sib)) return r;
  NtxNode& lo = rightSib ? n : sib;
  NtxNode& hi = rightSib ? sib : n;
  std::uint32_t loPage = rightSib ? c.page[level] : sibPage;
  std::uint32_t hiPage = rightSib ? sibPage : c.page[level];
  NtxItem sepItem = parent.items[sep];
  // The short node has half - 1 keys, so with the separator and at most 'half' from the neighbour
  // the merged page holds at most maxItems: for half 2, 1 + 1 + 2 = 4.
  if (sib.count <= t.half) {
    // In the parent the separator's link led to the low page; inside the merged page it must lead
    // to what was the low page's last subtree.
    sepItem.child = lo.right;
    lo.items[lo.count++] = sepItem;
    for (int i = 0; i < hi.count; ++i) lo.items[lo.count++] = hi.items[i];
    lo.right = hi.right;
    if (store(t, loPage, lo)) return kNtxWriteFail;
    ntx_release_page(t.slot, hiPage);
    // The separator leaves the parent; the merged page takes its link.
    parent.items[sep].child = loPage;
    // Stored before the call below because remove_at reads the parent from its page again. That
    // removal may leave the parent short in turn, so merging can climb to the root.
    if (store(t, c.page[level - 1], parent)) return kNtxWriteFail;
    return remove_at(t, c, level - 1, sep);
  }
  // The neighbour can spare a key. The separator comes down into the short node and the
  // neighbour's nearest key goes up in its place, so the order of keys holds and the parent's
  // count does not change.
  if (rightSib) {
    sepItem.child = lo.right;
    lo.items[lo.count++] = sepItem;
    NtxItem first = remove_item(hi, 0);
    lo.right = first.child;
    first.child = parent.items[sep].child;
    parent.items[sep] = first;
  } else {
    NtxItem moved = lo.items[lo.count - 1];
    --lo.count;
    // The separator must take the low page's old last link before that link is replaced by the one
    // of the key moving up.
    sepItem.child = lo.right;
    insert_item(hi, 0, sepItem);
    lo.right = moved.child;
    moved.child = parent.items[sep].child;
    parent.items[sep] = moved;
  }
  if (store(t, loPage, lo) || store(t, hiPage, hi) || store(t, c.page[level - 1], parent))
    return kNtxWriteFail;
  return 1;
}

}  // namespace

bool ntx_header_valid(const std::uint8_t* h) {
  int key = hdr_u16(h, kHdrKeySize), items = hdr_u16(h, kHdrMaxItems);
  // Each of the items + 1 places needs a 2-byte offset and key + 8 bytes, after a 2-byte count.
  // With key size 10 that is 20 bytes a place: 50 items take 2 + 51 * 20 = 1022 bytes and fit, 52
  // do not.
  return hdr_u16(h, kHdrSig) == 6 && key >= 1 && key <= kNtxMaxKey &&
         hdr_u16(h, kHdrItemSize) == key + 8 && items >= 2 && items % 2 == 0 &&
         2 + (items + 1) * (key + 10) <= kNtxPage && hdr_u16(h, kHdrHalf) == items / 2 &&
         hdr_u32(h, kHdrRoot) % kNtxPage == 0 && hdr_u32(h, kHdrRoot) != 0 && h[kHdrUnique] == 0;
}

int ntx_free_link_pos(const std::uint8_t* h) {
  // With bit 0 set, the link lies where ntx_encode puts the first item, just past the offsets: for
  // 50 items, 2 * 52 = 104. Otherwise it is at the start of the page.
  return (ntx_settings().clipper & 1) ? 2 * (hdr_u16(h, kHdrMaxItems) + 2) : 0;
}

bool ntx_decode(const std::uint8_t* h, const std::uint8_t* page, NtxNode& n) {
  int maxItems = hdr_u16(h, kHdrMaxItems), keySize = hdr_u16(h, kHdrKeySize);
  int count = static_cast<std::int16_t>(get_u16(page));
  if (count < 0 || count > maxItems) return false;
  n.count = count;
  // Runs one past the last key, as entry 'count' carries the rightmost link. Items may lie in any
  // order on the page, since the offsets alone give the key order. On false the node may be partly
  // filled.
  for (int i = 0; i <= count; ++i) {
    int off = get_u16(page + 2 + 2 * i);
    if (off < 2 || off + 8 + keySize > kNtxPage) return false;
    const std::uint8_t* it = page + off;
    if (i == count) {
      n.right = get_u32(it);
      break;
    }
    n.items[i].child = get_u32(it);
    n.items[i].rec = static_cast<std::int32_t>(get_u32(it + 4));
    std::memcpy(n.items[i].key, it + 8, static_cast<std::size_t>(keySize));
  }
  return true;
}

void ntx_encode(const std::uint8_t* h, const NtxNode& n, std::uint8_t* page) {
  int maxItems = hdr_u16(h, kHdrMaxItems), keySize = hdr_u16(h, kHdrKeySize);
  int itemSize = keySize + 8, base = 2 + 2 * (maxItems + 1);
  std::memset(page, 0, kNtxPage);
  set_u16(page, static_cast<std::uint16_t>(n.count));
  // Unused entries get offsets too, because insert_in_place later takes its free item place from
  // the last of them. The node must hold at most maxItems keys.
  for (int i = 0; i <= maxItems; ++i) {
    int off = base + i * itemSize;
    set_u16(page + 2 + 2 * i, static_cast<std::uint16_t>(off));
    if (i < n.count) {
      set_u32(page + off, n.items[i].child);
      set_u32(page + off + 4, static_cast<std::uint32_t>(n.items[i].rec));
      std::memcpy(page + off + 8, n.items[i].key, static_cast<std::size_t>(keySize));
    } else if (i == n.count) {
      set_u32(page + off, n.right);
    }
  }
}

namespace {

// Item i of a raw page, or null when its offset leaves the page.
const std::uint8_t* raw_item(const Tree& t, const std::uint8_t* page, int i) {
  int off = get_u16(page + 2 + 2 * i);
  return off >= 2 && off + 8 + t.keySize <= kNtxPage ? page + off : nullptr;
}

int raw_compare(const Tree& t, const NtxCursor& c, const std::uint8_t* item) {
  int cmp = ntx_key_compare(c.searchKey, item + 8, t.keySize);
  if (cmp) return cmp;
  // Without a record number an equal key counts as not below the search, so the bisection settles
  // on the first of several equal keys.
  if (c.searchRec == -1) return -1;
  std::int32_t rec = static_cast<std::int32_t>(get_u32(item + 4));
  return c.searchRec < rec ? -1 : c.searchRec > rec ? 1 : 0;
}

void raw_current(const Tree& t, NtxCursor& c, const std::uint8_t* item) {
  std::memcpy(c.curKey, item + 8, static_cast<std::size_t>(t.keySize));
  c.curRec = static_cast<std::int32_t>(get_u32(item + 4));
}

// Clipper order: the walk from the leftmost key equal to the search key,
// below 'child' when it is a page, until the record number turns up or a
// greater key ends it.
int duplicate_scan(const Tree& t, NtxCursor& c, std::uint32_t child) {
  // The state must be kCurOn for ix_next to step; with kCurAhead it would only hand back the
  // current key.
  c.state = kCurOn;
  if (child) {
    NtxNode n;
    if (int r = descend_first(t, c, child, n)) return r;
    if (n.count == 0) return kNtxBadCount;
    make_current(t, c, n.items[0]);
  }
  for (;;) {
    // The subtree may begin with keys below the search key; a positive result just steps past
    // them.
    int cmp = ntx_key_compare(c.searchKey, c.curKey, t.keySize);
    if (cmp < 0) {
      c.state = kCurAhead;
      return 0;
    }
    if (cmp == 0 && c.curRec == c.searchRec) return 1;
    int r = ix_next(c);
    if (r < 0) return r;
    if (c.state == kCurPastEnd) {
      c.state = kCurAhead;
      return 0;
    }
  }
}

}  // namespace

// Searches the cached pages in place: the first key not below the search key
// (and record number, unless equal keys keep Clipper order) is found by
// bisection on each level.
int ix_search(NtxCursor& c, bool insert) {
  if (int r = ntx_refused(c.slot)) return r;
  Tree t = tree_of(c.slot);
  bool clipperOrder = (ntx_settings().clipper & 2) != 0;
  c.depth = 0;
  c.page[0] = hdr_u32(t.h, kHdrRoot);
  c.state = kCurPastEnd;
  for (;;) {
    const std::uint8_t* page = ntx_peek_page(t.slot, c.page[c.depth]);
    if (!page) return kNtxBadPage;
    // The bisection's reads of a page not in the processor's cache would
    // each wait for memory in turn; asked for together, they overlap.
    for (int at = 0; at < kNtxPage; at += kCacheLine) __builtin_prefetch(page + at);
    int count = static_cast<std::int16_t>(get_u16(page));
    if (count < 0 || count > t.maxItems) return kNtxBadCount;
    if (count == 0 && c.depth == 0) {
      c.state = kCurEmpty;
      c.pos[0] = 0;
      return 0;
    }
    int lo = 0, hi = count;
    // Keeps every item before 'lo' below the search and every item from 'hi' on not below it. For
    // 20 without a record number in 10 20 20 30, 'hi' goes 4, 2, 1, then 'lo' becomes 1: the first
    // 20.
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      const std::uint8_t* it = raw_item(t, page, mid);
      if (!it) return kNtxBadCount;
      int cmp = clipperOrder ? ntx_key_compare(c.searchKey, it + 8, t.keySize)
                             : raw_compare(t, c, it);
      if (cmp > 0) lo = mid + 1;
      else hi = mid;
    }
    const std::uint8_t* it = raw_item(t, page, lo);
    if (!it) return kNtxBadCount;
    c.pos[c.depth] = lo;
    if (lo < count) {
      bool equal = ntx_key_compare(c.searchKey, it + 8, t.keySize) == 0;
      bool sameRec = c.searchRec != -1 && static_cast<std::int32_t>(get_u32(it + 4)) == c.searchRec;
      // Noted on each level that has a candidate. A deeper one is never greater and replaces it;
      // when the leaf has none, the one from above remains as the nearest key.
      raw_current(t, c, it);
      if (equal && sameRec) {
        c.state = kCurOn;
        return 1;
      }
      if (equal && c.searchRec != -1 && clipperOrder && !insert) return duplicate_scan(t, c, get_u32(it));
      c.state = equal && c.searchRec == -1 ? kCurOn : kCurAhead;
    }
    std::uint32_t child = get_u32(it);
    if (!child) {
      if (c.state == kCurPastEnd) {
        c.curKey[0] = 0;
        c.curRec = 0;
      }
      return c.state == kCurOn ? 1 : 0;
    }
    // Keeps page[] and pos[] within their 16 levels, and also ends a descent through links that
    // form a loop.
    if (c.depth + 1 >= kNtxMaxDepth) return kNtxTooDeep;
    c.page[++c.depth] = child;
  }
}

int ix_next(NtxCursor& c) {
  if (int r = ntx_refused(c.slot)) return r;
  if (c.state == kCurPastEnd || c.state == kCurEmpty) return 0;
  // The current key already lies after the point searched for, so it is itself the next one and
  // nothing moves.
  if (c.state == kCurAhead) {
    c.state = kCurOn;
    return 1;
  }
  Tree t = tree_of(c.slot);
  NtxNode n;
  int saved = c.depth;
  if (int r = load(t, c.page[c.depth], n)) return r;
  // After key p - 1 comes the whole subtree of link p, and only then key p.
  int p = ++c.pos[c.depth];
  std::uint32_t child = p <= n.count ? child_at(n, p) : 0;
  if (child) {
    if (int r = descend_first(t, c, child, n)) return r;
    if (n.count) {
      make_current(t, c, n.items[0]);
      return 1;
    }
  } else if (p < n.count) {
    make_current(t, c, n.items[p]);
    return 1;
  }
  // An ancestor's position is the link descended through, and the key at that index follows the
  // subtree. In a parent 10 20, the walk leaves link 1 after its last key and yields 20; at link 2
  // it climbs further.
  for (int level = c.depth - 1; level >= 0; --level) {
    if (int r = load(t, c.page[level], n)) return r;
    if (c.pos[level] < n.count) {
      c.depth = level;
      make_current(t, c, n.items[c.pos[level]]);
      return 1;
    }
  }
  c.depth = saved;
  c.state = kCurPastEnd;
  return 0;
}

int ix_prev(NtxCursor& c) {
  if (int r = ntx_refused(c.slot)) return r;
  if (c.state == kCurEmpty) return 0;
  c.state = kCurOn;
  Tree t = tree_of(c.slot);
  NtxNode n;
  if (int r = load(t, c.page[c.depth], n)) return r;
  int p = c.pos[c.depth];
  // The greatest key before the position is the last one in the subtree to its left, so the
  // descent follows rightmost links.
  while (std::uint32_t child = p <= n.count ? child_at(n, p) : 0) {
    if (c.depth + 1 >= kNtxMaxDepth) return kNtxTooDeep;
    c.page[++c.depth] = child;
    if (int r = load(t, child, n)) return r;
    p = c.pos[c.depth] = n.count;
  }
  if (p > 0) {
    c.pos[c.depth] = p - 1;
    make_current(t, c, n.items[p - 1]);
    return 1;
  }
  for (int level = c.depth - 1; level >= 0; --level) {
    if (c.pos[level] < 1) continue;
    if (int r = load(t, c.page[level], n)) return r;
    c.depth = level;
    c.pos[level] -= 1;
    make_current(t, c, n.items[c.pos[level]]);
    return 1;
  }
  // Nothing lies before the first key. The current key and record stay as they were, and the next
  // ix_next returns them first.
  c.state = kCurAhead;
  return 0;
}

int ix_insert(NtxCursor& c) {
  int r = ix_search(c, true);
  // A result of 1 means the search met the same key and record, which counts as success without a
  // second entry. On 0 the cursor stands in a leaf at the place for the new key.
  if (r != 0) return r;
  Tree t = tree_of(c.slot);
  NtxItem it{};
  it.child = 0;
  it.rec = c.searchRec;
  std::memcpy(it.key, c.searchKey, static_cast<std::size_t>(t.keySize));
  r = insert_at(t, c, c.depth, it, 0);
  return r < 0 ? r : 1;
}

int ix_delete(NtxCursor& c) {
  int r = ix_search(c, false);
  // An entry that is not there counts as deleted.
  if (r == 0) return 1;
  if (r < 0) {
    log_errorf("401 ix_delete: Warning, key not in index");
    return r;
  }
  Tree t = tree_of(c.slot);
  NtxNode n, leaf;
  if (int e = load(t, c.page[c.depth], n)) return e;
  int level = c.depth, e = c.pos[level];
  // A link here means the key sits in an inner page, where it also separates two subtrees. Its
  // successor, the first key of the leaf reached from this link, takes its place and is then
  // removed from the leaf instead.
  std::uint32_t next = child_at(n, e + 1);
  if (next) {
    // The recorded position must name the link descended through, as fix_underflow uses it to find
    // the neighbour and the separator.
    c.pos[level] = e + 1;
    if (int x = descend_first(t, c, next, leaf)) return x;
    if (leaf.count == 0) return kNtxBadCount;
    // The successor comes from a leaf without a subtree; the replaced key's left link must survive
    // the copy.
    std::uint32_t keepChild = n.items[e].child;
    n.items[e] = leaf.items[0];
    n.items[e].child = keepChild;
    if (store(t, c.page[level], n)) return kNtxWriteFail;
    e = 0;
  }
  r = remove_at(t, c, c.depth, e);
  return r < 0 ? r : 1;
}

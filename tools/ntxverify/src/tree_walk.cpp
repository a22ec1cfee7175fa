// Pass 1: the tree's pages, key counts, links, leaf levels and key order,
// read one page at a time through the plain handle.
#include <cstring>

#include "report.h"
#include "tabletools/table_file.h"
#include "verifier.h"

namespace ntxverify {
namespace {

// The root is level 1, so a link that leads to level 17 ends the run. The message in page() spells
// the 16 out, so both change together.
constexpr int kMaxLevels = 16;

struct Page {
  long number;
  std::uint32_t at;
  std::uint8_t raw[kNtxPage];
  // Signed, so a stored 0xFFFF reads as -1: page() rejects it and dump() lists no items.
  int count() const { return static_cast<std::int16_t>(get_u16(raw)); }
  // The offset table follows the 2-byte count: offset(3) reads bytes 8 and 9. offset(count())
  // belongs to the rightmost link, which has no key.
  int offset(int i) const { return get_u16(raw + 2 + 2 * i); }
};

class Walk {
 public:
  explicit Walk(Verifier& v) : v_(v) {}
  void page(std::uint32_t at, int depth);

 private:
  void error_with_dump(const Page& p) {
    ++v_.errors;
    dump(p);
  }
  void dump(const Page& p);
  // An item is a 4-byte child link, a 4-byte record number and the key: 16 bytes for 8-byte keys.
  // An offset below 2 would lie in the count.
  bool item_inside(int off) const { return off >= 2 && off + 8 + v_.keySize <= kNtxPage; }
  // Checks a child link; true when it is to be walked.
  bool link_ok(const Page& p, int i, std::uint32_t child, int depth, bool rightmost);
  void key(const Page& p, const NtxItem& it);

  Verifier& v_;
};

void Walk::dump(const Page& p) {
  // A page with several errors is dumped once, though error_with_dump() still counts each of them.
  if (v_.dumped[static_cast<std::size_t>(p.number)]) return;
  v_.dumped[static_cast<std::size_t>(p.number)] = true;
  report_file_only("DUMP PAGE %ld\n", p.number);
  int count = p.count();
  if (count > v_.maxItems) {
    // A count too high for a tree page may be the start of a free page's link, as both begin at
    // byte 0. A link on a page boundary is taken as one.
    std::uint32_t link = get_u32(p.raw);
    if (link % kNtxPage == 0) {
      report_file_only("Free list pointer -> %ld\n", static_cast<long>(link / kNtxPage));
      return;
    }
    report_file_only("*** HEADER CORRUPTED (count=%d, max_items=%d)\n", count, v_.maxItems);
    report_file_only("Header = ");
    for (int i = 0; i < 16; ++i) report_file_only("%02X", p.raw[i]);
    report_file_only("\n");
    count = v_.maxItems;
  }
  if (count < 0) count = 0;
  report_file_only(" Nkeys=%d\n", count);
  report_file_only("   Ref  Pointer RecordNr:Key\n");
  for (int i = 0; i < count; ++i) {
    int off = p.offset(i);
    report_file_only("%2d %3d ", i, off);
    if (!item_inside(off)) {
      report_file_only("(outside the page)\n");
      continue;
    }
    const std::uint8_t* it = p.raw + off;
    report_file_only("%08lx %8ld:%*.*s\n", static_cast<unsigned long>(get_u32(it)),
                     static_cast<long>(static_cast<std::int32_t>(get_u32(it + 4))), v_.keySize, v_.keySize,
                     reinterpret_cast<const char*>(it + 8));
  }
  // The entry after the last key needs room for a 4-byte link alone, so item_inside() would be too
  // strict. A link outside the page prints as 0.
  int off = p.offset(count);
  report_file_only("%2d %3d %08lx\n\n", count, off,
                   static_cast<unsigned long>(off >= 2 && off + 4 <= kNtxPage ? get_u32(p.raw + off) : 0));
}

bool Walk::link_ok(const Page& p, int i, std::uint32_t child, int depth, bool rightmost) {
  if (child == 0) {
    // The first leaf link sets the level the rest must match. With the first leaf at level 3, a
    // zero link in a node at level 2 is reported, and -1 then silences later mismatches.
    if (v_.leafLevel == 0) {
      v_.leafLevel = depth;
      v_.leafPage = p.number;
    } else if (v_.leafLevel > 0 && v_.leafLevel != depth) {
      report("ERROR: Leaves %ld, %ld at different levels\n", v_.leafPage, p.number);
      v_.leafLevel = -1;
      error_with_dump(p);
    }
    return false;
  }
  if (child % kNtxPage) {
    if (rightmost)
      report("ERROR: Pointer %d in node %ld not on page boundary [1]\n", i, p.number);
    else
      report("ERROR: Pointer %d in node %ld = %08lx not on page boundary [2]\n", i, p.number,
             static_cast<unsigned long>(child));
    error_with_dump(p);
    return false;
  }
  // The last valid page starts one page before the end: in a file of 10 pages, page 9 passes and
  // page 10 fails. This also keeps the index into walked below in range.
  if (static_cast<long>(child) > v_.fileSize - kNtxPage) {
    report("ERROR: Pointer %d in node %ld past EOF\n", i, p.number);
    error_with_dump(p);
    return false;
  }
  // A second link to a page already walked would walk it again, and a tree
  // of such links never ends.
  if (v_.walked[child / kNtxPage]) {
    report("ERROR: Pointer %d in node %ld = %08lx links a page already in the tree\n", i, p.number,
           static_cast<unsigned long>(child));
    error_with_dump(p);
    return false;
  }
  return true;
}

void Walk::key(const Page& p, const NtxItem& it) {
  std::size_t n = static_cast<std::size_t>(v_.keySize);
  int cmp = std::memcmp(it.key, v_.prevKey.data(), n);
  const char* k = reinterpret_cast<const char*>(it.key);
  const char* pk = reinterpret_cast<const char*>(v_.prevKey.data());
  bool take = cmp > 0;
  if (cmp < 0) {
    report("ERROR: Keys out of order %ld:'%.*s' %ld:'%.*s' in node %ld\n", v_.prevRec, v_.keySize, pk,
           static_cast<long>(it.rec), v_.keySize, k, p.number);
    error_with_dump(p);
    // Taking the stray key limits the noise: for A, Z, B, C the error comes at B, and C is then
    // compared with B instead of Z.
    take = true;
  } else if (cmp == 0 && it.rec == v_.prevRec) {
    if (v_.prevPage == p.number) {
      report("ERROR: Duplicated key %ld:%.*s in node %ld\n", static_cast<long>(it.rec), v_.keySize, k, p.number);
      error_with_dump(p);
    } else {
      report("ERROR: Key %ld:%.*s found in two nodes %ld and %ld\n", static_cast<long>(it.rec), v_.keySize, k,
             v_.prevPage, p.number);
      ++v_.errors;
    }
  } else if (cmp == 0 && (it.rec > v_.prevRec || v_.opt.keysUnsorted)) {
    take = true;
  } else if (cmp == 0) {
    report("WARNING: Identical keys not sorted (Clipper)\n");
    dump(p);
    // Latched, so the warning is given once and later pairs with falling record numbers pass. No
    // error is counted.
    v_.opt.keysUnsorted = true;
  }
  if (!take) return;
  std::memcpy(v_.prevKey.data(), it.key, n);
  v_.prevRec = it.rec;
  v_.prevPage = p.number;
}

// Walks in key order: child i, then key i, and the rightmost link after the last key. key() relies
// on this, since it compares each key with the one taken before it.
void Walk::page(std::uint32_t at, int depth) {
  if (depth > kMaxLevels) {
    report("ERROR: B-Tree has more than 16 levels, aborted\n");
    std::exit(1);
  }
  Page p;
  p.at = at;
  p.number = static_cast<long>(at / kNtxPage);
  ++v_.activePages;
  // Marked before the links are followed, so link_ok() refuses a link back to this page or to one
  // above it.
  if (static_cast<std::size_t>(p.number) < v_.walked.size()) v_.walked[static_cast<std::size_t>(p.number)] = true;
  std::fprintf(stderr, "%06lx\r", p.number);
  if (std::fseek(v_.plain, at, SEEK_SET) != 0 || tabletools::read_fully(v_.plain, p.raw, kNtxPage).got != kNtxPage)
    fatal("DOS error reading page\n");
  int count = p.count();
  // The root, at depth 1, may hold fewer than half the keys. A page refused here leaves its
  // subtree unwalked, its keys out of keysSeen and its counted flag false.
  if ((depth > 1 && count < v_.half) || count < 0 || count > v_.maxItems) {
    report("ERROR: Node %ld has bad key count = %d, valid range %d .. %d\n", p.number, count, v_.half, v_.maxItems);
    error_with_dump(p);
    return;
  }
  NtxNode n;
  if (!ntx_decode(v_.ntxHeader, p.raw, n)) {
    report("ERROR: Node %ld has item offsets outside the page\n", p.number);
    error_with_dump(p);
    return;
  }
  v_.keysSeen += count;
  v_.counted[static_cast<std::size_t>(p.number)] = true;
  for (int i = 0; i < n.count; ++i) {
    if (link_ok(p, i, n.items[i].child, depth, false)) page(n.items[i].child, depth + 1);
    key(p, n.items[i]);
  }
  if (link_ok(p, n.count, n.right, depth, true)) page(n.right, depth + 1);
}

}  // namespace

void pass1_structure(Verifier& v) {
  std::printf("** PASS 1 ** Checking B-tree data structures\n");
  if (v.fileSize % kNtxPage) {
    report("ERROR: File does not end on page boundary\n");
    ++v.errors;
  }
  v.prevKey.assign(static_cast<std::size_t>(v.keySize), 0);
  // One entry more than the whole pages gives a partial last page a slot: 10 pages and 452 bytes
  // make 11.
  std::size_t pages = static_cast<std::size_t>(v.fileSize / kNtxPage + 1);
  v.walked.assign(pages, false);
  v.dumped.assign(pages, false);
  v.counted.assign(pages, false);
  std::uint32_t root = hdr_u32(v.ntxHeader, kHdrRoot);
  if (root % kNtxPage) {
    report("ERROR: Root address not on page boundary - aborted\n");
    std::exit(1);
  }
  // The root does not pass through link_ok(), so its range is tested here before it can index the
  // vectors.
  if (root / kNtxPage >= pages) fatal("DOS error reading page\n");
  Walk(v).page(root, 1);
  std::printf("** PASS 1 ** Complete with %d errors\n", v.errors);
  // Pass 1 keeps its own total, and the shared counter starts the next pass from zero.
  v.pass1Errors = v.errors;
  v.errors = 0;
}

}  // namespace ntxverify

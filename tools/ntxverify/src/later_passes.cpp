// Passes 2 to 4 and the summary: the free list, a lookup of every record's
// key through the index routines, and the count of keys of no record.
#include <cstring>

#include "report.h"
#include "tabletools/table_file.h"
#include "verifier.h"

namespace ntxverify {
namespace {

// The page offset the free page 'at' links to; exits when it cannot be read.
std::uint32_t next_free(Verifier& v, std::uint32_t at) {
  // Without clipperFree the link is at the start of the page. With it, the link sits in the first
  // item's place, after the 2-byte count and maxItems + 1 offsets: for 50 items 2 + 2 * 51 = 104
  // bytes in.
  long link = v.opt.clipperFree ? 2L * v.maxItems + 4 : 0;
  std::uint8_t raw[4];
  if (std::fseek(v.plain, static_cast<long>(at) + link, SEEK_SET) != 0 ||
      tabletools::read_fully(v.plain, raw, sizeof raw).got != 4)
    fatal("DOS error reading page\n");
  return get_u32(raw);
}

// Expects an address already checked for alignment and range, and checks each link the same way
// before following it. Every fault ends the walk, as nothing after a bad link can be reached.
void follow_free_list(Verifier& v, std::uint32_t at) {
  for (;;) {
    // A list without a loop cannot have more entries than the file has pages. With 3 pages the
    // fourth step is the proof of a repeat, so no record of visited pages is needed.
    if (++v.freePages > v.pageCount) {
      report("ERROR: Loop in free list\n");
      ++v.errors;
      return;
    }
    long page = static_cast<long>(at / kNtxPage);
    std::fprintf(stderr, "%06lx\r", page);
    std::uint32_t next = next_free(v, at);
    if (next % kNtxPage) {
      report("ERROR: Free list node %ld pointer addr = 0x%lx = %ld,\n", page, static_cast<unsigned long>(next),
             static_cast<long>(next));
      report("not on page boundary\n");
      ++v.errors;
      return;
    }
    // The link must leave room for a whole page: in a file of 4096 bytes the last valid address is
    // 3072.
    if (static_cast<long>(next) > v.fileSize - kNtxPage) {
      report("ERROR: Free list node %ld pointer past EOF\n", page);
      ++v.errors;
      return;
    }
    // Zero marks the end of the list; it passes both checks above.
    if (next == 0) return;
    at = next;
  }
}

// Whether the walk counted the keys of the page at 'at'.
bool counted_page(const Verifier& v, std::uint32_t at) {
  // The size test comes first because the address may lie beyond the pages that the vector covers.
  const std::size_t n = at / kNtxPage;
  return n < v.counted.size() && v.counted[n];
}

}  // namespace

// Follows the list and then balances the pages: active plus free must equal the pages in the file,
// the header page left out. A list cut short by a fault therefore usually gives a second finding
// for the pages it did not reach.
void pass2_free_list(Verifier& v) {
  std::printf("** PASS 2 ** Checking free list\n");
  std::uint32_t head = hdr_u32(v.ntxHeader, kHdrFree);
  if (head % kNtxPage) {
    report("ERROR: Free list address 0x%lx = %ld not on page boundary\n", static_cast<unsigned long>(head),
           static_cast<long>(head));
    ++v.errors;
  } else if (head && static_cast<long>(head) > v.fileSize - kNtxPage) {
    report("ERROR: Free list address past EOF\n");
    ++v.errors;
  } else if (head) {
    follow_free_list(v, head);
  }
  // With 10 pages, 7 active and 2 free leave 1 missing, while 7 active and 4 free mean 1 page too
  // many.
  long accounted = v.activePages + v.freePages;
  if (accounted < v.pageCount) {
    report("WARNING: Free list incomplete, %ld pages missing\n", v.pageCount - accounted);
    report("  %ld pages in file, %ld pages active, %ld pages in free list\n", v.pageCount, v.activePages, v.freePages);
    ++v.errors;
  } else if (accounted > v.pageCount) {
    report("ERROR: Free list corrupted, %ld active pages included\n", accounted - v.pageCount);
    ++v.errors;
  }
  std::printf("** PASS 2 ** Complete with %d errors\n", v.errors);
  // The passes after this one use the table and the index routines, not this raw handle.
  std::fclose(v.plain);
  v.plain = nullptr;
}

// Reads the table in record order and looks up each key together with its record number. Closes
// the index at the end, so no lookup can follow this pass.
void pass3_lookups(Verifier& v) {
  ntx_set_clipper(v.clipper_bits());
  if (std::fseek(v.table, static_cast<std::int16_t>(v.header.headerLen), SEEK_SET) != 0) {
    report("DOS error seeking to records\n");
    std::exit(1);
  }
  std::printf("** PASS 3 ** Scan for missing index entries\n");
  tabletools::RecordBlocks blocks(v.table, static_cast<std::int16_t>(v.header.recLen));
  NtxCursor c = tabletools::NtxCursorOn(v.ix);
  for (std::uint32_t n = 1; n <= v.header.recCount; ++n) {
    if (n % 100 == 0) std::fprintf(stderr, "%ld\r", static_cast<long>(n));
    const std::uint8_t* rec = nullptr;
    auto got = blocks.next(&rec);
    if (got != tabletools::RecordBlocks::kRecord) {
      report(got == tabletools::RecordBlocks::kFailed ? "ERROR reading .DBF file\n"
                                                      : "ERROR: Number of records wrong in .DBF header\n");
      tabletools::NtxClose(v.ix);
      std::exit(1);
    }
    std::memcpy(c.searchKey, rec + v.keyStart, static_cast<std::size_t>(v.keyWidth));
    // The record number is part of the search, so an identical key of another record does not
    // count as a match.
    c.searchRec = static_cast<std::int32_t>(n);
    // A key found on a page that the walk did not count is taken as missing too. It is not in
    // keysSeen, and pass 4 would otherwise come out of balance.
    if (tabletools::NtxSeek(c, false) != 1 || !counted_page(v, c.page[c.depth])) {
      report("ERROR: Record number %ld Key '%.*s' missing\n", static_cast<long>(n), v.keyWidth,
             reinterpret_cast<const char*>(rec + v.keyStart));
      ++v.missing;
    }
  }
  tabletools::NtxClose(v.ix);
  std::printf("** PASS 3 ** Complete with %ld missing entries\n", v.missing);
}

void pass4_obsolete(Verifier& v) {
  std::printf("** PASS 4 ** Check for obsolete keys\n");
  // keysSeen is the matched keys plus the obsolete ones, and recCount is the matched plus the
  // missing. With 100 records, 2 missing and 101 keys seen, 101 + 2 - 100 = 3 are obsolete.
  long obsolete = v.keysSeen + v.missing - static_cast<long>(v.header.recCount);
  if (obsolete) {
    report("ERROR: There are %ld obsolete keys in index\n", obsolete);
    ++v.errors;
  }
  std::printf("** PASS 4 ** Complete with %ld obsolete keys\n", obsolete);
  if (obsolete) report("ERROR: %ld obsolete keys\n", obsolete);
}

// Must run after the passes, whose counters it reads. Returns the exit status: 1 when any of the
// three error counters is not zero.
int summary(Verifier& v) {
  if (v.opt.keysUnsorted) report("[Clipper compatibility: Identical keys checked unsorted]\n");
  if (v.opt.clipperFree) report("[Clipper compatibility: Free list pointers as Clipper]\n");
  long capacity = static_cast<long>(v.maxItems) * v.activePages;
  // Avoids a division by zero when no page is active. 3000 keys on 80 pages of 50 give 300000 /
  // 4000 = 75 percent.
  int utilization = capacity ? static_cast<int>(v.keysSeen * 100 / capacity) : 0;
  report("\n%ld keys, %ld active nodes, %ld free nodes, utilization %d%%\n", v.keysSeen, v.activePages, v.freePages,
         utilization);
  if (v.pass1Errors || v.errors || v.missing) {
    report("\nERROR(S) DETECTED\n");
    return 1;
  }
  report("\nNo errors detected\n");
  return 0;
}

}  // namespace ntxverify

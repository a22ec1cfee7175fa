// Dumps of the GlobalCall records: parameters and parameter blocks,
// information elements, make-call blocks and result information.
#include <algorithm>
#include <cstring>

#include "dump_form.h"
#include "vendor/gc.h"
#include "vendorapi/dumps.h"
#include "vendorapi/texts.h"

namespace {
// Both the limit of the logged bytes and the size of the local buffer in dumpGC_IE_BLK, so the two
// cannot drift apart.
constexpr int kShownBytes = 50;
// Size of the 16-bit length at the start of a block. It has to be probed and read before the
// extent of the data behind it is known.
constexpr std::size_t kBlockHead = sizeof(uint16_t);
}  // namespace

void dumpGC_PARM(LOGWRITEF w, const GC_PARM* p) {
  StructDump d(w, "GC_PARM", p, sizeof *p, 13);
  if (d.ok()) d.Line("@S      (void*) GC_PARM     = 0x%p\n", static_cast<const void*>(p));
}

void dumpGC_PARM_BLKP(LOGWRITEF w, const GC_PARM_BLK* p) {
  // Only the two bytes of the length are probed, because nothing else is read. ok() here does not
  // mean that the rest of the block is readable.
  StructDump d(w, "GC_PARM_BLKP", p, kBlockHead, 13);
  if (d.ok()) d.Line("@S\t\tparm_data_size = %d\n", ReadRecord<uint16_t>(p));
}

void dumpGC_PARM_BLKPP(LOGWRITEF w, GC_PARM_BLK* const* pp) {
  if (!IsLogStructs()) return;
  if (!pp) {
    WriteLine(w, "@S GC_PARM_BLKP = NULL\n");
    return;
  }
  if (!Readable(pp, sizeof *pp)) {
    // Made on this path only: dumpGC_PARM_BLKP makes its own bracket calls, so brackets around the
    // whole function would double them.
    DumpBrackets brackets;
    WriteLine(w, "@S GC_PARM_BLKP = 0x%p : BadPtr\n", static_cast<const void*>(pp));
    return;
  }
  // Only the outer pointer has been tested so far; the inner one is probed by the function called
  // here.
  dumpGC_PARM_BLKP(w, ReadRecord<GC_PARM_BLK*>(pp));
}

void dumpGC_PARM_DATAP(LOGWRITEF w, const GC_PARM_DATA* p) {
  if (!IsLogStructs()) return;
  if (!p) {
    WriteLine(w, "@S GC_PARM_DATAP = NULL\n");
    return;
  }
  // Five bytes are probed and the same five are copied below. The rest of r stays unset, so a
  // field may be printed only if it lies within them.
  StructDump d(w, "GC_PARM_DATAP", p, 5, 12);
  if (!d.ok()) return;
  GC_PARM_DATA r;
  std::memcpy(&r, p, 5);
  d.Field("set_ID", "0x%x", r.set_ID);
  d.Field("parm_ID", "0x%x", r.parm_ID);
  d.Field("value_size", "%d", r.value_size);
}

void dumpGC_IE_BLK(LOGWRITEF w, const GC_IE_BLK* p) {
  if (!IsLogStructs()) return;
  DumpBrackets brackets(true);
  if (!Readable(p, sizeof *p)) {
    WriteLine(w, "@S GC_IE_BLK= 0x%p : BadPtr\n", static_cast<const void*>(p));
    return;
  }
  WriteLine(w, "@S GC_IE_BLK pointer = 0x%p\n", static_cast<const void*>(p));
  const IE_BLK* block = ReadRecord<GC_IE_BLK>(p).cclib;
  // With an unreadable head the length counts as 0. The next test then probes the head again,
  // fails, and reports the pointer with 0 bytes.
  const int length = Readable(block, kBlockHead) ? ReadRecord<uint16_t>(block) : 0;
  // The length comes from the block itself, so head and data are probed together before any data
  // is copied.
  if (!Readable(block, kBlockHead + length)) {
    WriteLine(w, "@S IE_BLK= 0x%p :BadDataPtr for %d bytes\n", static_cast<const void*>(block), length);
    return;
  }
  int shown = length;
  // A block of 80 bytes first gets a line with size 80 and the limit 50; the data line after it
  // then says size 50.
  if (shown > kShownBytes) {
    WriteLine(w, "@S IE data size=%d, truncating to %d for logging\n", length, kShownBytes);
    shown = kShownBytes;
  }
  uint8_t data[kShownBytes];
  // The copy starts behind the length, and shown is at most 50, so it fits the buffer.
  std::memcpy(data, reinterpret_cast<const uint8_t*>(block) + kBlockHead, shown);
  WriteLine(w, "@S IE size=%d, data=[%s]\n", shown, HexBytes(data, shown).c_str());
}

void dumpGC_MAKECALL_BLK(LOGWRITEF w, const GC_MAKECALL_BLK* p) {
  StructDump d(w, "GC_MAKECALL_BLK", p, sizeof *p, 13);
  if (!d.ok()) return;
  auto r = ReadRecord<GC_MAKECALL_BLK>(p);
  // Both members are printed as addresses and not followed.
  d.Line("@S GC_MAKECALL_BLK.gclib = 0x%p\n", r.gclib);
  d.Line("@S GC_MAKECALL_BLK.cclib = 0x%p\n", r.cclib);
}

void dumpGcInfo(LOGWRITEF w, const GC_INFO* p) {
  if (!IsLogStructs()) return;
  DumpBrackets brackets;
  if (!p) {
    WriteLine(w, "@S GcInfo pointer = NULL\n");
    return;
  }
  if (!Readable(p, sizeof *p)) {
    WriteLine(w, "@S GcInfo = 0x%p : BadPtr\n", static_cast<const void*>(p));
    return;
  }
  auto r = ReadRecord<GC_INFO>(p);
  WriteLine(w, "@S      gcValue\t\t= 0x%x\n", r.gcValue);
  // A text that is null leaves out its line, while the numeric values are printed in any case.
  if (r.gcMsg) WriteLine(w, "@S      gcMsg\t\t\t= %s\n", SafeStr(r.gcMsg));
  WriteLine(w, "@S      ccLibId\t\t= 0x%x\n", r.ccLibId);
  if (r.ccLibName) WriteLine(w, "@S      ccLibName\t\t= %s\n", SafeStr(r.ccLibName));
  WriteLine(w, "@S      ccValue\t\t= 0x%x\n", static_cast<unsigned>(r.ccValue));
  if (r.ccMsg) WriteLine(w, "@S      ccMsg\t\t\t= %s\n", SafeStr(r.ccMsg));
  if (r.additionalInfo) WriteLine(w, "@S      additionalInfo\t= %s\n", SafeStr(r.additionalInfo));
}

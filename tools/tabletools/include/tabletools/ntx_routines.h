// The index page routines the tools use: the engine's own NTX code (page
// cache with write-back, cursors, search, stepping, insertion with page
// splits, free pages), under the names the tools call them by. One index is
// open at a time in a tool.
#pragma once
#include <string>

#include "ntx_index.h"

namespace tabletools {

// DOS-style open mode: access in bits 0-1, sharing in bits 4-6.
constexpr int kNtxRead = 0, kNtxReadWrite = 2, kNtxExclusive = 0x10, kNtxDenyNone = 0x40;

struct NtxIndex {
  int slot = 0;
  int cachePages = 0;
  bool open = false;
};

// A cache of 'pages' pages for the index; the Clipper conventions as given.
void NtxAllocCache(NtxIndex& ix, int pages, int clipper = 0);
// 0; -1 when the file cannot be opened, 254 on a short header, 253 on a
// header that is not an index's, each after its message on standard output.
// A read-only opening reads the index as it stands, without checking links
// first: the caller guards its own steps.
int NtxOpen(const std::string& path, NtxIndex& ix, int mode);
// 0, or kNtxWriteFail when the index could not all be written to disk.
int NtxClose(NtxIndex& ix);
// A cursor on the index.
NtxCursor NtxCursorOn(const NtxIndex& ix);
inline int NtxSeek(NtxCursor& c, bool forInsert) { return ix_search(c, forInsert); }
inline int NtxNext(NtxCursor& c) { return ix_next(c); }
inline int NtxInsert(NtxCursor& c) { return ix_insert(c); }

}  // namespace tabletools

/*
 * Translates the tools' DOS-style open modes and result codes to and from the engine's index
 * calls, with the slot and the open flag kept in NtxIndex.
 */
#include "tabletools/ntx_routines.h"

#include <cstdio>

namespace tabletools {

void NtxAllocCache(NtxIndex& ix, int pages, int clipper) {
  NtxSettings s;
  s.maxOpen = 1;
  s.buffers = pages;
  s.clipper = clipper;
  ntx_setup(s);
  ix.cachePages = pages;
  ix.slot = 0;
}

int NtxOpen(const std::string& path, NtxIndex& ix, int mode) {
  NtxOpenMode how;
  // Mode 0x12 has access 2 and sharing 0x10, so it opens for writing, unshared and with links
  // checked; 0x42 does the same but shared.
  how.readOnly = (mode & 3) == kNtxRead;
  how.checkLinks = !how.readOnly;
  bool shared = (mode & 0x70) != kNtxExclusive;
  int r = ix_open(path, shared && !how.readOnly, ix.slot, how);
  if (r == kNtxShortHeader) {
    std::printf("L1053: db_open(), DOS read error index file header '%s'\n", path.c_str());
    return r;
  }
  if (r == kNtxBadHeader) {
    std::printf("L1053: db_open(), Bad magic/version index file '%s'\n", path.c_str());
    return r;
  }
  // The engine's own code appears only in the message; the caller gets -1.
  if (r != 0) {
    std::printf("L1053: db_open(), DOS error %d opening index file '%s'\n", r, path.c_str());
    return -1;
  }
  ix.open = true;
  return 0;
}

int NtxClose(NtxIndex& ix) {
  // Closing an index that is not open does nothing and succeeds.
  if (!ix.open) return 0;
  ix.open = false;
  return ix_close(ix.slot);
}

NtxCursor NtxCursorOn(const NtxIndex& ix) {
  NtxCursor c;
  c.slot = ix.slot;
  return c;
}

}  // namespace tabletools

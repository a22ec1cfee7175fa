// NTX index files: B-tree of 1024-byte pages with a 279-byte header, a page
// cache per open index, byte-range locking for shared tables, search cursors,
// key insertion and deletion.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kNtxPage = 1024;
constexpr int kNtxHeader = 279;
constexpr int kNtxMaxDepth = 16;
constexpr int kNtxMaxKey = 128;

// Results of the index operations.
constexpr int kNtxBadPage = -2, kNtxBadCount = -5, kNtxTooDeep = -6, kNtxWriteFail = -8,
              kNtxNoBuffer = -11, kNtxLocked = -33;

struct NtxSettings {
  int maxOpen = 16, buffers = 8, clipper = 0, maxKey = 32;
};

// A page buffer; its page lies apart, so that the look for a page among a
// slot's buffers reads a few cache lines.
struct NtxBuffer {
  std::uint32_t offset = 0;      // 0 = empty
  std::uint32_t stamp = 0;
  bool dirty = false;
  std::unique_ptr<std::uint8_t[]> data = std::make_unique<std::uint8_t[]>(kNtxPage);
};

struct NtxSlot {
  std::uint8_t header[kNtxHeader] = {};
  int fd = -1;
  std::uint32_t access = 0;
  std::uint32_t eof = 0;
  std::uint32_t diskEnd = 0;   // bytes the file holds: pages from here on are new
  int writeError = 0;          // errno of a page that could not be written, kept until closed
  bool shared = false, modified = false, locked = false;
  std::string path;
  std::vector<NtxBuffer> bufs;
};

// States of a cursor.
enum : std::uint8_t { kCurOn = 0, kCurAhead = 1, kCurPastEnd = 2, kCurEmpty = 3 };

struct NtxCursor {
  int slot = -1;
  std::uint8_t searchKey[kNtxMaxKey + 1] = {};
  std::uint8_t curKey[kNtxMaxKey + 1] = {};
  std::int32_t searchRec = -1;
  std::int32_t curRec = 0;
  int depth = 0;
  std::uint8_t state = kCurEmpty;
  std::uint32_t page[kNtxMaxDepth] = {};
  int pos[kNtxMaxDepth] = {};
};

void ntx_setup(const NtxSettings& s);
void ntx_teardown();
const NtxSettings& ntx_settings();
// The Clipper conventions (bit 0 free-list link, bit 1 equal keys in any
// record order) from here on, for a checker that learns them while it reads.
void ntx_set_clipper(int clipper);
bool ntx_ready();
int ntx_free_slot();
NtxSlot* ntx_slot(int n);
int ntx_key_size(int slot);

// How an opening treats the file. The engine's own openings check every link
// of the tree and the free list first; a checker that guards each step
// itself reads the index as it stands, and may take it without writing.
struct NtxOpenMode {
  bool checkLinks = true;
  bool readOnly = false;
};
// Results of an opening besides 0 and a positive errno.
constexpr int kNtxShortHeader = 254, kNtxBadHeader = 253;
int ix_open(const std::string& path, bool shared, int slot, NtxOpenMode mode = {});
// 0, or the flush's failure: the index was not all written.
int ix_close(int slot);
int ix_lock(int slot);
void ix_unlock(int slot);
int ix_flush(int slot);
// kNtxWriteFail, after a report, when a page of the index could not be
// written since it was opened; else 0.
int ntx_refused(int slot);
void ix_flush_all();
int ix_search(NtxCursor& c, bool insert);
int ix_next(NtxCursor& c);
int ix_prev(NtxCursor& c);
// The update cursor's key and record number name the entry.
int ix_insert(NtxCursor& c);
int ix_delete(NtxCursor& c);
// Fills an empty index at once (the index builder's way): 'count' keys of the
// index's key size one after another, with their record numbers, sorted here;
// a repeated (key, record) pair is kept once. The index of a shared table
// must be locked. 1, kNtxBadCount when the index is not empty, or another
// negative result.
int ix_build(int slot, const std::uint8_t* keys, const std::int32_t* recs, std::size_t count);
NtxCursor& ntx_update_cursor();
// A mark in the header page, set while a writer changes the index and its
// table together: found set when no writer holds the index, the two may
// disagree. 0 or kNtxWriteFail.
int ix_mark_changing(int slot, bool on);
bool ix_marked(int slot);
// Leaves the index empty (one empty root page, no free pages), ready for
// ix_build. 0 or a negative result.
int ix_reset(int slot);

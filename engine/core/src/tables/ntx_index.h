// NTX index files: B-tree of 1024-byte pages with a 279-byte header, a page
// cache per open index, byte-range locking for shared tables, search cursors,
// key insertion and deletion.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kNtxPage = 1024;
constexpr int kNtxHeader = 279;
constexpr int kNtxMaxDepth = 16;
constexpr int kNtxMaxKey = 127;

// Results of the index operations.
constexpr int kNtxBadPage = -2, kNtxBadCount = -5, kNtxTooDeep = -6, kNtxWriteFail = -8,
              kNtxLocked = -33;

struct NtxSettings {
  int maxOpen = 16, buffers = 8, clipper = 0, maxKey = 32;
};

struct NtxBuffer {
  std::uint32_t offset = 0;      // 0 = empty
  std::uint32_t stamp = 0;
  bool dirty = false;
  std::uint8_t data[kNtxPage];
};

struct NtxSlot {
  std::uint8_t header[kNtxHeader] = {};
  int fd = -1;
  std::uint32_t access = 0;
  std::uint32_t eof = 0;
  bool shared = false, modified = false, locked = false;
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
bool ntx_ready();
int ntx_free_slot();
NtxSlot* ntx_slot(int n);
int ntx_key_size(int slot);

int ix_open(const std::string& path, bool shared, int slot);
void ix_close(int slot);
int ix_lock(int slot);
void ix_unlock(int slot);
int ix_flush(int slot);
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

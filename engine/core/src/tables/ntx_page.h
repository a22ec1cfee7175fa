// NTX byte layout: header fields, page items and the cache primitives the
// tree code builds on.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "ntx_index.h"

constexpr int kHdrSig = 0, kHdrVersion = 2, kHdrRoot = 4, kHdrFree = 8, kHdrItemSize = 12,
              kHdrKeySize = 14, kHdrMaxItems = 18, kHdrHalf = 20, kHdrUnique = 278;
// In the unused rest of the header page, past the header proper.
constexpr int kHdrChanging = kNtxPage - 1;

inline std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t get_u32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void set_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void set_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Unsigned byte order of two keys, compared eight bytes at a time: a
// search compares keys on every level and a library call costs more than
// the comparison.
inline int ntx_key_compare(const std::uint8_t* a, const std::uint8_t* b, int size) {
  for (; size >= 8; size -= 8, a += 8, b += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x == y) continue;
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x), y = __builtin_bswap64(y);
    return x < y ? -1 : 1;
  }
  for (; size > 0; --size, ++a, ++b)
    if (*a != *b) return *a < *b ? -1 : 1;
  return 0;
}

inline int hdr_u16(const std::uint8_t* h, int off) { return get_u16(h + off); }
inline std::uint32_t hdr_u32(const std::uint8_t* h, int off) { return get_u32(h + off); }

// Key size 1..127, item size key size + 8, max items even and fitting a page,
// half page max items / 2.
bool ntx_header_valid(const std::uint8_t* h);
int ntx_free_link_pos(const std::uint8_t* h);

// A page decoded into key order; the rightmost link is 'right'.
struct NtxItem {
  std::uint32_t child;
  std::int32_t rec;
  std::uint8_t key[kNtxMaxKey];
};
struct NtxNode {
  int count = 0;
  std::uint32_t right = 0;
  NtxItem items[kNtxPage / 9 + 2];
};

// False when the page's count or item offsets are out of range.
bool ntx_decode(const std::uint8_t* h, const std::uint8_t* page, NtxNode& n);
void ntx_encode(const std::uint8_t* h, const NtxNode& n, std::uint8_t* page);

bool ntx_get_page(int slot, std::uint32_t off, std::uint8_t* out);
// The cached page itself, valid until the next cache call.
const std::uint8_t* ntx_peek_page(int slot, std::uint32_t off);
// The cached page to change in place: marked dirty (as a put would) before
// the caller changes it, so check everything first.
std::uint8_t* ntx_edit_page(int slot, std::uint32_t off);
// 1; kNtxWriteFail for an offset that is not a page's or a page new to the
// file that could not be written, kNtxNoBuffer when no buffer can be had.
int ntx_put_page(int slot, std::uint32_t off, const std::uint8_t* data);
bool ntx_write_header(int slot);

// The page store behind the buffers (see ntx_store.cpp), holding at most
// 'budget' pages of all slots together.
constexpr std::size_t kNtxStorePages = 32768;   // 32 MB
void ntx_store_setup(int slots, std::size_t budget = kNtxStorePages);
// Drops the slot's copies, changed ones too.
void ntx_store_forget(int slot);
// The slot's copy of the page, valid until the next store call; null when
// the store has none.
const std::uint8_t* ntx_store_find(int slot, std::uint32_t off);
// Keeps a copy of the page, to be written later when 'dirty'; false when no
// place could be had (nothing is kept then).
bool ntx_store_put(int slot, std::uint32_t off, const std::uint8_t* data, bool dirty);
// Writes the slot's changed copies in file order; false when one could not
// be written (it stays changed, and nothing after it is written).
bool ntx_store_flush(int slot);
// Writes one page of the slot's file for the store; false when it could not
// (the slot then refuses work, see ntx_refused).
bool ntx_write_page(int slot, std::uint32_t off, const std::uint8_t* data);
std::uint32_t ntx_alloc_page(int slot);
void ntx_release_page(int slot, std::uint32_t off);

// Tables with indexes for the index tools' tests: a table of one key field
// built with ntxbuild, and the index file's pages to look at and damage.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ntx_page.h"

namespace tooltest {

struct IndexedTable {
  std::string dir, table, index;   // table and index names inside dir
  std::vector<std::string> keys;   // key of record n at n - 1
};

// A table KEYS.DBF (fields NO N 6, KEY C 'width') of the given keys, and
// KEYS.NTX over KEY built by ntxbuild with its reference.
IndexedTable build_indexed(const std::string& dir, const std::vector<std::string>& keys, int width);

// The index file in memory, with the layout values of its header.
struct IndexImage {
  std::string bytes;
  int keySize() const { return hdr_u16(h(), kHdrKeySize); }
  int maxItems() const { return hdr_u16(h(), kHdrMaxItems); }
  std::uint32_t root() const { return hdr_u32(h(), kHdrRoot); }
  const std::uint8_t* h() const { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }
  std::uint8_t* page(std::uint32_t at) { return reinterpret_cast<std::uint8_t*>(bytes.data()) + at; }
  NtxNode node(std::uint32_t at);
  // Byte offset in the file of item i of the page at 'at'.
  std::size_t item(std::uint32_t at, int i) { return at + get_u16(page(at) + 2 + 2 * i); }
  // The first page on the leftmost path at 'level' (root = 1).
  std::uint32_t leftmost(int level);
};
IndexImage load_index(const std::string& path);
void save_index(const std::string& path, const IndexImage& img);

}  // namespace tooltest

/*
 * Converts the raw bytes of a DBF header and its field descriptors to structs and back, and works
 * out which index file a descriptor refers to. The caller does the file I/O and passes buffers of
 * the full header or descriptor size. A descriptor is encoded with its reference bytes zero, so
 * dbf_set_index_ref has to come after dbf_encode_descriptor, not before it.
 */
#include "dbf_layout.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

DbfHeaderInfo dbf_decode_header(const std::uint8_t* h) {
  DbfHeaderInfo i;
  i.version = h[0];
  i.year = h[1];
  i.month = h[2];
  i.day = h[3];
  // Low byte first: 2C 01 00 00 gives 300. The top byte is widened to unsigned because a value
  // from 0x80 up would not fit a shifted int.
  i.recCount = h[4] | h[5] << 8 | h[6] << 16 | static_cast<std::uint32_t>(h[7]) << 24;
  i.headerLen = u16(h + 8);
  i.recLen = u16(h + 10);
  return i;
}

void dbf_encode_header(const DbfHeaderInfo& i, std::uint8_t* h) {
  std::memset(h, 0, kDbfHeaderSize);
  h[0] = i.version;
  h[1] = i.year;
  h[2] = i.month;
  h[3] = i.day;
  for (int k = 0; k < 4; ++k) h[4 + k] = static_cast<std::uint8_t>(i.recCount >> (8 * k));
  put16(h + 8, i.headerLen);
  put16(h + 10, i.recLen);
}

DbfDescriptor dbf_decode_descriptor(const std::uint8_t* d) {
  DbfDescriptor f;
  std::size_t n = 0;
  while (n < 11 && d[n]) ++n;
  std::memcpy(f.name, d, n);
  f.type = d[11];
  f.width = d[16];
  f.decimals = d[17];
  // Copies at most nine bytes into ten, so the text keeps its closing zero.
  for (int k = 0; k <= kDbfRefMaxName && d[kDbfRefAt + k]; ++k) f.ref[k] = static_cast<char>(d[kDbfRefAt + k]);
  for (int k = kDbfRefAt; k < kDbfRefMarkAt; ++k) f.reservedSet |= d[k] != 0;
  f.refMark = d[kDbfRefMarkAt];
  return f;
}

void dbf_encode_descriptor(const DbfDescriptor& f, std::uint8_t* d) {
  std::memset(d, 0, kDbfDescSize);
  std::memcpy(d, f.name, strnlen(f.name, 11));
  d[11] = f.type;
  d[16] = f.width;
  d[17] = f.decimals;
}

std::string dbf_name_to_blank(const DbfDescriptor& f) {
  std::string s(f.name);
  std::size_t blank = s.find(' ');
  return blank == std::string::npos ? s : s.substr(0, blank);
}

void dbf_set_index_ref(std::uint8_t* d, const std::string& base) {
  std::memset(d + kDbfRefAt, 0, kDbfRefMarkAt - kDbfRefAt);
  // At most eight of the nine cleared bytes are filled, so a zero still follows the name.
  std::memcpy(d + kDbfRefAt, base.data(), std::min<std::size_t>(base.size(), kDbfRefMaxName));
  d[kDbfRefMarkAt] = kDbfIndexRef;
}

void dbf_clear_index_ref(std::uint8_t* d) { std::memset(d + kDbfRefAt, 0, kDbfRefMarkAt - kDbfRefAt + 1); }

std::string dbf_index_path(const std::string& table, const char* ref) {
  // The separator stays with the directory: "data/CUST.DBF" with "NAMES" gives "data/NAMES.NTX".
  // When neither spelling exists, the capital one is returned.
  std::size_t cut = table.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? std::string() : table.substr(0, cut + 1);
  std::string p = dir + ref + ".NTX";
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) {
    std::string lower = dir + ref + ".ntx";
    if (std::filesystem::exists(lower, ec)) return lower;
  }
  return p;
}

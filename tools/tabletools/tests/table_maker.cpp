/*
 * Builds whole DBF tables in memory, writes each in one go, and makes repeatable key values to
 * fill them. The header and descriptors go through the shared layout encoders, so the record bytes
 * appended after them must agree with the lengths stored there.
 */
#include "table_maker.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "dbf_layout.h"

namespace tooltest {

void make_table(const std::string& path, const std::vector<FieldSpec>& fields,
                const std::vector<std::vector<std::string>>& records, const std::vector<bool>& deleted) {
  // Starts at 1 for the deletion mark ahead of the fields: widths 10 and 5 give a record of 16
  // bytes.
  int recLen = 1;
  for (const FieldSpec& f : fields) recLen += f.width;
  DbfHeaderInfo h;
  h.year = 26;
  h.month = 1;
  h.day = 5;
  h.recCount = static_cast<std::uint32_t>(records.size());
  h.headerLen = static_cast<std::uint16_t>(kDbfHeaderSize * (fields.size() + 1) + 1);
  h.recLen = static_cast<std::uint16_t>(recLen);
  std::string bytes(h.headerLen, '\0');
  dbf_encode_header(h, reinterpret_cast<std::uint8_t*>(bytes.data()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    DbfDescriptor d;
    std::memcpy(d.name, fields[i].name.data(), std::min<std::size_t>(fields[i].name.size(), 11));
    d.type = static_cast<std::uint8_t>(fields[i].type);
    d.width = static_cast<std::uint8_t>(fields[i].width);
    d.decimals = static_cast<std::uint8_t>(fields[i].decimals);
    dbf_encode_descriptor(d, reinterpret_cast<std::uint8_t*>(bytes.data()) + kDbfHeaderSize * (i + 1));
  }
  bytes[h.headerLen - 1] = static_cast<char>(kDbfDescEnd);
  for (std::size_t r = 0; r < records.size(); ++r) {
    bytes += r < deleted.size() && deleted[r] ? '*' : ' ';
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string v = i < records[r].size() ? records[r][i] : "";
      // Pads or cuts to the field's width, so that a record takes exactly recLen bytes.
      v.resize(static_cast<std::size_t>(fields[i].width), ' ');
      bytes += v;
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> sample_keys(std::size_t count, int width) {
  std::vector<std::string> keys;
  keys.reserve(count);
  std::uint64_t x = 88172645463325252ull;
  for (std::size_t n = 0; n < count; ++n) {
    if (n % 7 == 6) {
      // Key 6 repeats key 3, and key 13 repeats key 6, so one value can occur more than twice.
      keys.push_back(keys[n / 2]);
      continue;
    }
    // A xorshift step: a zero state would stay zero, so the seed must not be zero.
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::string k = "K" + std::to_string(x % 100000000000ull);
    k.resize(static_cast<std::size_t>(width), ' ');
    keys.push_back(k);
  }
  return keys;
}

}  // namespace tooltest

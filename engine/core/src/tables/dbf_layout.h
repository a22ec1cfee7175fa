// The DBF file layout: the 32-byte header and the 32-byte field descriptors
// with the index reference the system keeps in them. The engine's tables and
// the table tools read and write these fields through here alone.
#pragma once
#include <cstdint>
#include <string>

constexpr int kDbfHeaderSize = 32;
constexpr int kDbfDescSize = 32;
constexpr std::uint8_t kDbfDescEnd = 0x0D;
// Byte 31 of a descriptor whose field has an index reference.
constexpr std::uint8_t kDbfIndexRef = 6;
constexpr int kDbfRefAt = 22, kDbfRefMarkAt = 31, kDbfRefMaxName = 8;

struct DbfHeaderInfo {
  std::uint8_t version = 3;
  std::uint8_t year = 0, month = 1, day = 1;   // year modulo 100
  std::uint32_t recCount = 0;
  std::uint16_t headerLen = 0, recLen = 0;
  int fieldCount() const { return (static_cast<std::int16_t>(headerLen) - kDbfHeaderSize) / kDbfDescSize; }
};

struct DbfDescriptor {
  char name[12] = {};   // as stored, up to its first zero (11 bytes at most)
  std::uint8_t type = 0;
  std::uint8_t width = 0, decimals = 0;
  char ref[kDbfRefMaxName + 2] = {};   // bytes 22-30 up to the first zero
  std::uint8_t refMark = 0;            // byte 31
  bool reservedSet = false;            // any of bytes 22-30 not zero
  bool indexed() const { return refMark == kDbfIndexRef; }
};

DbfHeaderInfo dbf_decode_header(const std::uint8_t* h);
void dbf_encode_header(const DbfHeaderInfo& info, std::uint8_t* h);
DbfDescriptor dbf_decode_descriptor(const std::uint8_t* d);
// A new descriptor: name (capitals, at most 11), type, width and decimals.
void dbf_encode_descriptor(const DbfDescriptor& f, std::uint8_t* d);
// The name cut at its first blank, as the tools compare field names.
std::string dbf_name_to_blank(const DbfDescriptor& f);
// Writes the index file's base name (its first 8 characters) and the mark.
void dbf_set_index_ref(std::uint8_t* d, const std::string& base);
void dbf_clear_index_ref(std::uint8_t* d);
// The index file a reference names: beside the table, "<ref>.NTX", else
// "<ref>.ntx" when only that one exists.
std::string dbf_index_path(const std::string& table, const char* ref);

// Byte layout of the compiled-program file (.kx), version 2.
//
// API note
//   The structs below are plain values (CKxFile encodes/decodes the packed
//   file form). Texts inside entries are UTF-16LE kept as bytes: use
//   kx::GetText() / kx::PutText().
//   File order: KxHeader, variable sizes (u16 each), KxArrayDesc[], code,
//   KxLibEntry[], symbol table (KxSymTabHeader, string table, KxVarInfo[],
//   KxArrayInfo[], KxFuncInfo[], KxFileInfo[]), object table (KxObjTabHeader,
//   KxObject[], KxEvent[]). Absent sections take no bytes.
//   MakeLibEntry(), MakeObject() build entries with the name rules applied
//   (library name 9 and version 13 characters at most; an object name of 16 or
//   more characters becomes its first 13, "..", NUL).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "the .kx structs assume little-endian");

namespace kx {

inline constexpr std::uint16_t kMagic = 0x0144;
inline constexpr std::uint16_t kVersion2 = 0x0200;
inline constexpr std::uint16_t kVersion1 = 0x0100;
inline constexpr std::uint16_t kVersion1b = 0x0101;
inline constexpr std::uint16_t kSymTabMagic = 0x5359;
inline constexpr std::uint16_t kObjTabMagic = 0x0B0B;
inline constexpr std::uint32_t kMinLongestString = 127;

using Guid = std::array<std::uint8_t, 16>;  // standard 16-byte layout

// Entries as plain values. The file holds them packed (no padding, fields at
// odd offsets); CKxFile encodes and decodes them, so these may be used freely.

struct KxHeader {
  std::uint16_t magic = 0;
  std::uint16_t version = 0;
  std::uint32_t dataSize = 0;        // bytes of all variables and arrays
  std::uint32_t codeSize = 0;
  std::uint32_t stackStringSize = 0; // [KLC] StackSize
  std::uint16_t stackDepth = 0;      // [KLC] StackDepth
  std::uint16_t nrVars = 0;
  std::uint16_t nrArrays = 0;
  std::uint16_t arrayElemsLow = 0;
  std::uint32_t onSignal = 0;        // code offset of onsignal/onhangup, 0 = none
  std::uint16_t nrLibs = 0;
  std::uint32_t symTabOffset = 0;    // file offset, 0 = none
  std::uint32_t objTabOffset = 0;    // file offset, 0 = none
  std::uint16_t arrayElemsHigh = 0;
  std::uint32_t longestString = 0;   // characters, never below 127
};

struct KxArrayDesc {
  std::uint16_t elemSize = 0;
  std::uint8_t lower = 0;
  std::uint16_t upper = 0;
};

struct KxLibEntry {
  std::uint8_t name[20] = {};     // 10 UTF-16 units
  std::uint8_t version[28] = {};  // 14 UTF-16 units
};

struct KxSymTabHeader {
  std::uint16_t Magic = 0;
  std::uint16_t cbHeader = 0;
  std::uint32_t posStrTable = 0;
  std::uint32_t cbStrTable = 0;
  std::uint32_t offCurrDir = 0;
  std::uint32_t posVarTable = 0;
  std::uint16_t NrVars = 0;
  std::uint16_t cbVarInfo = 0;
  std::uint32_t posArrayTable = 0;
  std::uint16_t NrArrays = 0;
  std::uint16_t cbArrayInfo = 0;
  std::uint32_t posFuncTable = 0;
  std::uint16_t NrFuncs = 0;
  std::uint16_t cbFuncInfo = 0;
  std::uint16_t NrSrcFiles = 0;
  std::uint16_t cbSrcFileInfo = 0;
  std::uint32_t posSrcFileTable = 0;
};

struct KxVarInfo {
  std::uint32_t name = 0;  // byte offset in the string table
  std::uint16_t number = 0;
  std::uint16_t size = 0;
  std::uint16_t func = 0;
};

struct KxArrayInfo {
  std::uint32_t name = 0;
  std::uint16_t number = 0;
  std::uint16_t elemSize = 0;
  std::uint16_t lower = 0;
  std::uint16_t upper = 0;
  std::uint16_t func = 0;
};

struct KxFuncInfo {
  std::uint32_t name = 0;
  std::uint16_t number = 0;
  std::uint32_t offset = 0;
  std::uint16_t params = 0;
  std::uint16_t file = 0;
  std::uint32_t line = 0;
};

struct KxFileInfo {
  std::uint32_t name = 0;
  std::uint16_t number = 0;
};

struct KxObjTabHeader {
  std::uint16_t magic = 0;
  std::uint16_t headerSize = 0;
  std::uint16_t objectSize = 0;
  std::uint16_t eventSize = 0;
  std::uint16_t nrObjects = 0;
  std::uint16_t nrEvents = 0;
};

struct KxObject {
  std::uint8_t name[32] = {};  // 16 UTF-16 units
  Guid clsid{};
  std::uint16_t hasEvents = 0;
  Guid eventIid{};
};

struct KxEvent {
  std::uint16_t object = 0;
  std::uint16_t args = 0;
  std::uint32_t dispid = 0;
  std::uint32_t offset = 0;
};

// Sizes in the file.
inline constexpr std::size_t kHeaderSize = 48;
inline constexpr std::size_t kArrayDescSize = 5;
inline constexpr std::size_t kLibEntrySize = 48;
inline constexpr std::size_t kSymTabHeaderSize = 48;
inline constexpr std::size_t kVarInfoSize = 10;
inline constexpr std::size_t kArrayInfoSize = 14;
inline constexpr std::size_t kFuncInfoSize = 18;
inline constexpr std::size_t kFileInfoSize = 6;
inline constexpr std::size_t kObjTabHeaderSize = 12;
inline constexpr std::size_t kObjectSize = 66;
inline constexpr std::size_t kEventSize = 12;

// UTF-16LE text of at most units code units read from bytes (stops at NUL).
std::u16string GetText(const std::uint8_t* bytes, std::size_t units);
// Writes text into a field of units code units, NUL-padded; cut to units - 1.
void PutText(std::uint8_t* bytes, std::size_t units, std::u16string_view text);

KxLibEntry MakeLibEntry(std::u16string_view baseName, std::u16string_view version);
KxObject MakeObject(std::u16string_view name, const Guid& clsid, bool hasEvents,
                    const Guid& eventIid);

}  // namespace kx

// Symbols of a compiled program as the debugger and tools use them.
//
// API note
//   CKxFile::LoadSymbolTable() (after Open) places the symbol entries by their
//   numbers and builds the line-mark and call tables from the code; then
//   GetVarInfo/GetArrayInfo/GetFuncInfo/GetFileInfo(n, out), FindVar/FindFunc/
//   FindFile, FuncFromOffset, OffsetToSource, SourceToOffset, FindMark,
//   NearestMarks and GetCallInfo answer from them (see kx/kxfile.h). Failing
//   calls set GetLastErrorText() and return false; lookups return -1.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

struct VarSymbol {
  std::u16string name;
  std::uint16_t number = 0, size = 0, func = 0;
};

struct ArraySymbol {
  std::u16string name;
  std::uint16_t number = 0, elemSize = 0, lower = 0, upper = 0, func = 0;
};

struct FuncSymbol {
  std::u16string name;
  std::uint16_t number = 0;
  std::uint32_t offset = 0;  // code offset of the first instruction
  std::uint16_t params = 0, file = 0;
  std::uint32_t line = 0;
};

struct FileSymbol {
  std::u16string name;
  std::uint16_t number = 0;
};

// A line mark instruction (line 49/68) with the source file in force there
// (-1 after endfile's reset, 0 before any file instruction).
struct LineMark {
  std::uint32_t offset = 0;
  std::int32_t file = 0;
  std::uint32_t line = 0;
};

// A call instruction (farcall, nearcall).
struct CallRecord {
  std::uint32_t offset = 0;        // of the call instruction
  std::uint32_t returnOffset = 0;  // of the next instruction
  std::int32_t func = 0;           // function starting at the target, 0 when none
  std::int32_t lastMark = -1;      // offset of the last line mark before the call
};

}  // namespace kx

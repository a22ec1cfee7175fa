// CKxFile: writer and reader of compiled programs (.kx).
//
// API note (writer, used by the compiler)
//   CKxFile kx;
//   kx.Create("prog.kx");                  // magic/version set, step 1
//   kx::KxHeader h; h.stackDepth = ...;    // also stackStringSize, dataSize,
//   kx.SetHeaderFields(h);                 // arrayElemsLow/High, onSignal,
//                                          // longestString (other fields ignored)
//   kx.AddVar(size) ...;  kx.AddArray(elemSize, lower, upper) ...;
//   kx.AppendCodeBlock(bytes, n) ...;      // pieces of at most 256 KiB
//   kx.AddLib(kx::MakeLibEntry(u"name", u"1.0")) ...;
//   kx.SetCurrDir(u"/dir"); kx.AddVarInfo(...); kx.AddArrayInfo(...);
//   kx.AddFuncInfo(...); kx.AddFileInfo(...);          // with debug symbols
//   kx.AddObject(kx::MakeObject(...)); kx.AddEvent(...);
//   if (!kx.Close()) report(kx.GetLastErrorText());
//   Every call returns false with GetLastErrorText() set on failure. Sections
//   must be added in file order (an Add of an earlier section after a later one
//   fails with "<Method>: Write Error"). The image is written to a temporary
//   file beside the target and renamed over it by Close(), so a failed write
//   never leaves a partial program under the target name.
//
// API note (reader, used by the engine, tools and workbench)
//   CKxFile kx; if (!kx.Open(path)) print("668 Invalid .kx file: ", kx.GetLastErrorText());
//   Open() accepts version 2 and converts version 1 in memory. Besides the
//   magic/version/table-header checks it refuses any image whose sections do
//   not add up to the file size. After Open the accessors below give the
//   sections as plain values; entry accessors give std::nullopt for an index
//   out of range or an absent table. Texts come as std::u16string.
//   LoadSymbolTable() and the symbol lookups serve the debugger and the tools
//   (types in kx/symbols.h); kx::VerifyProgram (kx/verify.h) is the load-time
//   check, kx::Disassemble (kx/disasm.h) the code listing.
#pragma once

#include "kx/format.h"
#include "kx/symbols.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class TempFile;
}  // namespace plat

namespace kx::wire {
struct Header;
struct SymTabHeader;
struct ObjTabHeader;
}  // namespace kx::wire

class CKxFile {
 public:
  CKxFile();
  ~CKxFile();
  CKxFile(const CKxFile&) = delete;
  CKxFile& operator=(const CKxFile&) = delete;

  // Writer.
  bool Create(const std::string& fileName);
  // Sets the header fields no Add method maintains (see the note above).
  bool SetHeaderFields(const kx::KxHeader& fields);
  bool AddVar(std::uint16_t size);
  bool AddArray(std::uint16_t elemSize, std::uint8_t lower, std::uint16_t upper);
  bool AppendCodeBlock(const void* bytes, std::size_t length);
  // Room for 'bytes' more (say the whole code before its blocks), so the
  // image is not moved while they arrive.
  bool Reserve(std::size_t bytes);
  bool AddLib(const kx::KxLibEntry& entry);
  bool SetCurrDir(std::u16string_view dir);
  bool AddVarInfo(std::u16string_view name, std::uint16_t varNr, std::uint16_t size,
                  std::uint16_t funcNr);
  bool AddArrayInfo(std::u16string_view name, std::uint16_t arrayNr, std::uint16_t elemSize,
                    std::uint16_t lower, std::uint16_t upper, std::uint16_t funcNr);
  bool AddFuncInfo(std::u16string_view name, std::uint16_t funcNr, std::uint32_t codeOffset,
                   std::uint16_t params, std::uint16_t fileNr, std::uint32_t line);
  bool AddFileInfo(std::u16string_view name, std::uint16_t fileNr);
  bool AddObject(const kx::KxObject& object);
  bool AddEvent(std::uint16_t objectNr, std::uint16_t argCount, std::uint32_t dispid,
                std::uint32_t codeOffset);
  // Writes the image when created for writing; always resets the object.
  bool Close();

  // Reader.
  bool Open(const std::string& fileName);
  // Same checks as Open over an image already in memory (name used in messages).
  bool OpenImage(std::vector<std::uint8_t> image, const std::string& name);

  void Reset();
  // File size computed from the header and the table headers; 0 when closed.
  std::uint32_t GetRawDataSize() const;
  const char* GetLastErrorText() const { return m_error.c_str(); }
  bool IsOpen() const { return m_open; }
  bool IsWritable() const { return m_writable; }

  // Sections (after Open, or while writing).
  const std::uint8_t* RawData() const { return m_open ? m_raw.data() : nullptr; }
  kx::KxHeader GetHeader() const;  // all zero when closed
  std::uint16_t VarCount() const;
  std::uint16_t VarSize(std::size_t varNr) const;  // 0 when out of range
  std::uint16_t ArrayCount() const;
  std::optional<kx::KxArrayDesc> ArrayDesc(std::size_t arrayNr) const;
  const std::uint8_t* Code() const;  // nullptr when closed or without code
  std::uint32_t CodeSize() const;
  std::uint16_t LibCount() const;
  std::optional<kx::KxLibEntry> Lib(std::size_t n) const;
  std::u16string LibName(std::size_t n) const;
  std::u16string LibVersion(std::size_t n) const;

  // Symbol table (std::nullopt / empty when absent).
  std::optional<kx::KxSymTabHeader> SymTab() const;
  std::optional<kx::KxVarInfo> VarInfo(std::size_t n) const;
  std::optional<kx::KxArrayInfo> ArrayInfo(std::size_t n) const;
  std::optional<kx::KxFuncInfo> FuncInfo(std::size_t n) const;
  std::optional<kx::KxFileInfo> FileInfo(std::size_t n) const;
  // String-table text at a byte offset (empty when out of range).
  std::u16string SymbolName(std::uint32_t offset) const;
  std::u16string GetCurrDir() const;

  // Object table (std::nullopt / 0 when absent).
  std::optional<kx::KxObjTabHeader> ObjTab() const;
  std::uint16_t ObjectCount() const;
  std::optional<kx::KxObject> Object(std::size_t n) const;
  std::u16string ObjectName(std::size_t n) const;
  std::uint16_t EventCount() const;
  std::optional<kx::KxEvent> Event(std::size_t n) const;

  // Symbol lookups for the debugger and tools (kx/symbols.h).
  bool LoadSymbolTable();
  bool SymbolsLoaded() const { return m_symbolsLoaded; }
  int GetNrVars() const { return static_cast<int>(m_varSyms.size()); }
  int GetNrArrays() const { return static_cast<int>(m_arraySyms.size()); }
  int GetNrFuncs() const { return static_cast<int>(m_funcSyms.size()); }
  int GetNrFiles() const { return static_cast<int>(m_fileSyms.size()); }
  bool GetVarInfo(int n, kx::VarSymbol& out);
  bool GetArrayInfo(int n, kx::ArraySymbol& out);
  bool GetFuncInfo(int n, kx::FuncSymbol& out);
  bool GetFileInfo(int n, kx::FileSymbol& out);
  int FindVar(std::u16string_view name, int func) const;  // func -1: any owner
  int FindFunc(std::u16string_view name) const;
  int FindFile(std::u16string_view name) const;
  int FuncFromOffset(std::int64_t offset) const;
  bool OffsetToSource(std::int64_t offset, int& file, int& line);
  bool SourceToOffset(int file, int line, int& offset);
  bool FindMark(std::int64_t offset, int& below, int& above) const;
  bool NearestMarks(int file, int line, int& below, int& above);
  bool GetCallInfo(std::int64_t returnOffset, kx::CallRecord& out);
  const std::vector<kx::LineMark>& LineMarks() const { return m_marks; }
  const std::vector<kx::CallRecord>& Calls() const { return m_calls; }

 protected:
  bool SetError(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  bool WriteStep(const char* method, int step);
  bool EnsureSpace(std::size_t bytes);
  std::uint32_t AddName(std::u16string_view name);
  bool AddSymbol(const char* method, int step, std::u16string_view name,
                 const void* entry, std::size_t entrySize, std::size_t posField,
                 std::size_t countField);
  bool CheckSections(const std::string& name);
  bool WriteImage();
  void ClearSymbols();
  bool PlaceSymbols();
  bool ScanCode();
  kx::wire::Header* WireHeader() const;
  kx::wire::SymTabHeader* WireSymTab() const;
  kx::wire::ObjTabHeader* WireObjTab() const;

  bool m_open = false;
  bool m_writable = false;
  std::vector<std::uint8_t> m_raw;     // whole image; while writing, the buffer
  std::size_t m_ulRawDataSize = 0;     // buffer size while writing, file size after Open
  // Section starts in the image; kNone until the section exists.
  std::size_t m_vars = kNone, m_arrays = kNone, m_code = kNone, m_libs = kNone;
  std::size_t m_sym = kNone, m_obj = kNone, m_objects = kNone;
  std::unique_ptr<plat::TempFile> m_temp;  // written by Close, renamed over the target
  int m_step = 0;
  std::string m_error;
  // Built by LoadSymbolTable.
  bool m_symbolsLoaded = false;
  std::vector<kx::VarSymbol> m_varSyms;
  std::vector<kx::ArraySymbol> m_arraySyms;
  std::vector<kx::FuncSymbol> m_funcSyms;
  std::vector<kx::FileSymbol> m_fileSyms;
  std::vector<kx::LineMark> m_marks;
  std::vector<kx::CallRecord> m_calls;
};

namespace kx {

// Converts a version-1 image (0x0100 / 0x0101) into version 2. On failure the
// input is left as it was and error holds the message.
bool TranslateV1toV2(std::vector<std::uint8_t>& image, std::string& error);

}  // namespace kx

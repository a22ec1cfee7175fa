// CKxFile state shared by the writer and the reader: reset, size, accessors.
#include "kx/kxfile.h"

#include <cstdio>

#include "kx/instruction.h"
#include "wire.h"
#include "platform/temp_file.h"

using namespace kx;

namespace {

// Entry n of a table of packed W at byte offset at, as a plain value.
template <class W>
auto Entry(const std::vector<std::uint8_t>& raw, std::size_t at, std::size_t n, std::size_t count)
    -> std::optional<decltype(wire::ToValue(W{}))> {
  if (at == 0 || at == static_cast<std::size_t>(-1) || n >= count) return std::nullopt;
  return wire::ToValue(wire::Load<W>(raw.data() + at + n * sizeof(W)));
}

}  // namespace

CKxFile::CKxFile() = default;
// An image that was created but not closed is dropped here, as writing happens in Close().
CKxFile::~CKxFile() { Reset(); }

// The result is false in every case, so a failing method can report and leave with one return
// statement. Text beyond 511 characters is cut off.
bool CKxFile::SetError(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  m_error = buf;
  return false;
}

// Frees the image and forgets every section; an unfinished output is discarded.
// The last error text survives so that a caller can still read it.
void CKxFile::Reset() {
  m_temp.reset();
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(m_raw);
  m_ulRawDataSize = 0;
  m_vars = m_arrays = m_code = m_libs = kNone;
  m_sym = m_obj = m_objects = kNone;
  m_open = m_writable = false;
  m_step = 0;
  ClearSymbols();
}

// Points into m_raw, so the pointer is good only until the buffer is reallocated; writer methods
// fetch it again after EnsureSpace. The const_cast lets the const accessors and the writer share
// one function.
wire::Header* CKxFile::WireHeader() const {
  return m_open ? reinterpret_cast<wire::Header*>(const_cast<std::uint8_t*>(m_raw.data()))
                : nullptr;
}

wire::SymTabHeader* CKxFile::WireSymTab() const {
  return m_open && m_sym != kNone
             ? reinterpret_cast<wire::SymTabHeader*>(const_cast<std::uint8_t*>(m_raw.data()) + m_sym)
             : nullptr;
}

wire::ObjTabHeader* CKxFile::WireObjTab() const {
  return m_open && m_obj != kNone
             ? reinterpret_cast<wire::ObjTabHeader*>(const_cast<std::uint8_t*>(m_raw.data()) + m_obj)
             : nullptr;
}

// Adds up the sections from their counts instead of asking m_raw for its size. While writing, the
// buffer may already be larger, and this sum is the place where the next bytes go. With 3
// variables and 10 bytes of code it is kHeaderSize + 6 + 10.
std::uint32_t CKxFile::GetRawDataSize() const {
  const wire::Header* h = WireHeader();
  if (!h) return 0;
  std::uint64_t n = kHeaderSize + 2ull * h->nrVars + kArrayDescSize * h->nrArrays + h->codeSize +
                    kLibEntrySize * h->nrLibs;
  if (const wire::SymTabHeader* s = WireSymTab())
    n += kSymTabHeaderSize + s->cbStrTable + kVarInfoSize * s->NrVars +
         kArrayInfoSize * s->NrArrays + kFuncInfoSize * s->NrFuncs + kFileInfoSize * s->NrSrcFiles;
  if (const wire::ObjTabHeader* o = WireObjTab())
    n += kObjTabHeaderSize + kObjectSize * o->nrObjects + kEventSize * o->nrEvents;
  // Narrowing keeps the value while writing, as EnsureSpace refuses totals above 0xFFFFFFFF.
  return static_cast<std::uint32_t>(n);
}

KxHeader CKxFile::GetHeader() const {
  return m_open ? wire::ToValue(wire::Load<wire::Header>(m_raw.data())) : KxHeader{};
}

std::uint16_t CKxFile::VarCount() const { return m_open ? WireHeader()->nrVars : 0; }

// A result of 0 can mean a closed file, a number out of range or a stored size of 0; compare with
// VarCount() to tell them apart.
std::uint16_t CKxFile::VarSize(std::size_t varNr) const {
  if (!m_open || m_vars == kNone || varNr >= VarCount()) return 0;
  return ReadU16(m_raw.data() + m_vars + 2 * varNr);
}

std::uint16_t CKxFile::ArrayCount() const { return m_open ? WireHeader()->nrArrays : 0; }

// Needs no check for a closed file: ArrayCount() is then 0, so Entry refuses each index.
std::optional<KxArrayDesc> CKxFile::ArrayDesc(std::size_t arrayNr) const {
  return Entry<wire::ArrayDesc>(m_raw, m_arrays, arrayNr, ArrayCount());
}

// The pointer leads into m_raw and dies with the next reallocation or Reset(). It is null when no
// code section was recorded.
const std::uint8_t* CKxFile::Code() const {
  return m_open && m_code != kNone ? m_raw.data() + m_code : nullptr;
}

std::uint32_t CKxFile::CodeSize() const { return m_open ? WireHeader()->codeSize : 0; }

std::uint16_t CKxFile::LibCount() const { return m_open ? WireHeader()->nrLibs : 0; }

// The entry is loaded without ToValue, since the file holds it in the same form as KxLibEntry.
std::optional<KxLibEntry> CKxFile::Lib(std::size_t n) const {
  if (!m_open || m_libs == kNone || n >= LibCount()) return std::nullopt;
  return wire::Load<KxLibEntry>(m_raw.data() + m_libs + n * kLibEntrySize);
}

// The limit of 10 units is the width that MakeLibEntry fills.
std::u16string CKxFile::LibName(std::size_t n) const {
  auto e = Lib(n);
  return e ? GetText(e->name, 10) : std::u16string();
}

std::u16string CKxFile::LibVersion(std::size_t n) const {
  auto e = Lib(n);
  return e ? GetText(e->version, 14) : std::u16string();
}

// Returns a copy, so a caller can keep it while the buffer moves; its positions then describe the
// table as it was at the time of the call.
std::optional<KxSymTabHeader> CKxFile::SymTab() const {
  const wire::SymTabHeader* s = WireSymTab();
  if (!s) return std::nullopt;
  return wire::ToValue(wire::Load<wire::SymTabHeader>(m_raw.data() + m_sym));
}

// posVarTable counts from the start of the image, not from the symbol table. It is 0 for an empty
// table, which Entry refuses.
std::optional<KxVarInfo> CKxFile::VarInfo(std::size_t n) const {
  auto s = SymTab();
  return s ? Entry<wire::VarInfo>(m_raw, s->posVarTable, n, s->NrVars) : std::nullopt;
}

std::optional<KxArrayInfo> CKxFile::ArrayInfo(std::size_t n) const {
  auto s = SymTab();
  return s ? Entry<wire::ArrayInfo>(m_raw, s->posArrayTable, n, s->NrArrays) : std::nullopt;
}

std::optional<KxFuncInfo> CKxFile::FuncInfo(std::size_t n) const {
  auto s = SymTab();
  return s ? Entry<wire::FuncInfo>(m_raw, s->posFuncTable, n, s->NrFuncs) : std::nullopt;
}

std::optional<KxFileInfo> CKxFile::FileInfo(std::size_t n) const {
  auto s = SymTab();
  return s ? Entry<wire::FileInfo>(m_raw, s->posSrcFileTable, n, s->NrSrcFiles) : std::nullopt;
}

// The offset is in bytes from the start of the string table. An odd offset or one past the end
// gives an empty name, and the read is limited to the rest of the table: with cbStrTable 20 and
// offset 12 it covers at most 4 units, NUL or not.
std::u16string CKxFile::SymbolName(std::uint32_t offset) const {
  auto s = SymTab();
  if (!s || offset % 2 != 0 || offset >= s->cbStrTable) return {};
  return GetText(m_raw.data() + s->posStrTable + offset, (s->cbStrTable - offset) / 2);
}

// SetCurrDir leaves offCurrDir at 0, because the directory is the first name it puts into the
// string table.
std::u16string CKxFile::GetCurrDir() const {
  auto s = SymTab();
  return s ? SymbolName(s->offCurrDir) : std::u16string();
}

std::optional<KxObjTabHeader> CKxFile::ObjTab() const {
  const wire::ObjTabHeader* o = WireObjTab();
  if (!o) return std::nullopt;
  return wire::ToValue(wire::Load<wire::ObjTabHeader>(m_raw.data() + m_obj));
}

std::uint16_t CKxFile::ObjectCount() const {
  const wire::ObjTabHeader* o = WireObjTab();
  return o ? o->nrObjects : 0;
}

std::optional<KxObject> CKxFile::Object(std::size_t n) const {
  return Entry<wire::Object>(m_raw, m_objects, n, ObjectCount());
}

std::u16string CKxFile::ObjectName(std::size_t n) const {
  auto o = Object(n);
  return o ? GetText(o->name, 16) : std::u16string();
}

std::uint16_t CKxFile::EventCount() const {
  const wire::ObjTabHeader* o = WireObjTab();
  return o ? o->nrEvents : 0;
}

std::optional<KxEvent> CKxFile::Event(std::size_t n) const {
  // Events follow the last object directly, so their start depends on the object count: with 2
  // objects it is m_objects + 2 * kObjectSize. Without an object table EventCount() is 0 and Entry
  // refuses each index.
  std::size_t at = m_objects == kNone ? kNone : m_objects + kObjectSize * ObjectCount();
  return Entry<wire::Event>(m_raw, at, n, EventCount());
}

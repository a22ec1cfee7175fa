// CKxFile writer: the image grows in one buffer and is written by Close().
// The buffer holds just the image: room is reserved ahead, not zeroed, so a
// small program touches little memory and a large one is not copied twice.
#include "kx/instruction.h"
#include "kx/kxfile.h"
#include "wire.h"
#include "platform/fdio.h"
#include "platform/temp_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

using namespace kx;

namespace {

// One MiB, used for the first reservation and as the least growth after it.
constexpr std::size_t kGrowStep = 0x100000;

}  // namespace

// Has no place in the step order, so it can be called at any time between Create and Close, and a
// later call overwrites an earlier one. Counts and table offsets are not taken from f, because the
// Add methods keep them.
bool CKxFile::SetHeaderFields(const KxHeader& f) {
  if (!m_open || !m_writable) return SetError("SetHeaderFields: Write Error");
  wire::Header* h = WireHeader();
  h->dataSize = f.dataSize;
  h->stackStringSize = f.stackStringSize;
  h->stackDepth = f.stackDepth;
  h->arrayElemsLow = f.arrayElemsLow;
  h->arrayElemsHigh = f.arrayElemsHigh;
  h->onSignal = f.onSignal;
  h->longestString = f.longestString;
  return true;
}

// Opens the temporary file before anything is built, so a file that can't be created is reported
// here and not after all the work in Close().
bool CKxFile::Create(const std::string& fileName) {
  if (m_open) return SetError("Create: File already open");
  Reset();
  m_temp = std::make_unique<plat::TempFile>(fileName);
  if (!m_temp->Ok()) {
    SetError("Create: Cannot create file %s", fileName.c_str());
    Reset();
    return false;
  }
  try {
    m_raw.reserve(kGrowStep);
    // A zeroed header means no entries and no tables, so GetRawDataSize() starts at kHeaderSize.
    m_raw.assign(kHeaderSize, 0);
  } catch (const std::bad_alloc&) {
    SetError("Create: Cannot allocate m_pRawData");
    Reset();
    return false;
  }
  m_ulRawDataSize = m_raw.size();
  // Must precede the call of WireHeader(), which gives null while the file is not open.
  m_open = m_writable = true;
  m_step = 1;
  wire::Header* h = WireHeader();
  h->magic = kMagic;
  h->version = kVersion2;
  return true;
}

// Keeps the sections in file order. A step may be repeated or skipped but not gone back to: after
// AppendCodeBlock (4), AddLib (5) is allowed and AddVar (2) is refused. Callers raise m_step only
// once they have succeeded, so a failed call closes nothing.
bool CKxFile::WriteStep(const char* method, int step) {
  if (!m_open || !m_writable || m_step > step) return SetError("%s: Write Error", method);
  return true;
}

// Makes room behind the used part without claiming it; the space counts as used once the caller
// raises a count or size in a header. It may reallocate, so pointers into the image must be
// fetched after it.
bool CKxFile::EnsureSpace(std::size_t bytes) {
  if (!m_open || !m_writable) return SetError("EnsureSpace: Write Error");
  // Starts from the used size, not from m_raw.size(), so room left over by a call that failed
  // later is used again.
  std::size_t need = static_cast<std::size_t>(GetRawDataSize()) + bytes;
  // Positions and sizes in the file are 32-bit values.
  if (need > 0xFFFFFFFFu) return SetError("EnsureSpace: Out of memory");
  if (need <= m_raw.size()) return true;
  try {
    // Growing by at least one step spares small appends a copy each: with capacity 0x100000 and a
    // need of 0x100010 it reserves 0x200000.
    if (need > m_raw.capacity()) m_raw.reserve(std::max(need, m_raw.capacity() + kGrowStep));
    m_raw.resize(need);
  } catch (const std::bad_alloc&) {
    return SetError("EnsureSpace: Out of memory");
  }
  m_ulRawDataSize = m_raw.size();
  return true;
}

// Raises only the capacity and leaves the size of m_raw alone. Calling it is optional; it saves
// reallocations when the final size is known roughly.
bool CKxFile::Reserve(std::size_t bytes) {
  if (!m_open || !m_writable) return SetError("EnsureSpace: Write Error");
  std::size_t need = static_cast<std::size_t>(GetRawDataSize()) + bytes;
  if (need > 0xFFFFFFFFu) return SetError("EnsureSpace: Out of memory");
  try {
    m_raw.reserve(need);
  } catch (const std::bad_alloc&) {
    return SetError("EnsureSpace: Out of memory");
  }
  return true;
}

bool CKxFile::AddVar(std::uint16_t size) {
  // The count has 16 bits, and one more would wrap it to 0 and lose the whole section.
  if (!WriteStep("AddVar", 2) || WireHeader()->nrVars == 0xFFFF) return SetError("AddVar: Write Error");
  if (!EnsureSpace(2)) return false;
  std::size_t at = GetRawDataSize();
  if (m_vars == kNone) m_vars = at;
  WriteU16(m_raw.data() + at, size);
  // Comes after the position was taken, because GetRawDataSize() includes this count and would
  // already point behind the new slot.
  ++WireHeader()->nrVars;
  m_step = 2;
  return true;
}

bool CKxFile::AddArray(std::uint16_t elemSize, std::uint8_t lower, std::uint16_t upper) {
  if (!WriteStep("AddArray", 3) || WireHeader()->nrArrays == 0xFFFF)
    return SetError("AddArray: Write Error");
  if (!EnsureSpace(kArrayDescSize)) return false;
  std::size_t at = GetRawDataSize();
  if (m_arrays == kNone) m_arrays = at;
  wire::Store(m_raw.data() + at, wire::ArrayDesc{elemSize, lower, upper});
  ++WireHeader()->nrArrays;
  m_step = 3;
  return true;
}

// Blocks join without a gap, so code can arrive in pieces. A length of 0 copies nothing but still
// counts as step 4, after which variables and arrays are refused.
bool CKxFile::AppendCodeBlock(const void* bytes, std::size_t length) {
  if (!WriteStep("AppendCodeBlock", 4)) return false;
  if (!EnsureSpace(length)) return false;
  std::size_t at = GetRawDataSize();
  if (m_code == kNone) m_code = at;
  if (length) std::memcpy(m_raw.data() + at, bytes, length);
  // Cannot wrap, as EnsureSpace has limited the whole image to 32 bits.
  WireHeader()->codeSize += static_cast<std::uint32_t>(length);
  m_step = 4;
  return true;
}

bool CKxFile::AddLib(const KxLibEntry& entry) {
  if (!WriteStep("AddLib", 5) || WireHeader()->nrLibs == 0xFFFF) return SetError("AddLib: Write Error");
  if (!EnsureSpace(kLibEntrySize)) return false;
  std::size_t at = GetRawDataSize();
  if (m_libs == kNone) m_libs = at;
  wire::Store(m_raw.data() + at, entry);
  ++WireHeader()->nrLibs;
  m_step = 5;
  return true;
}

// Appends a name to the string table, moving any symbol entries up; returns its
// byte offset within the table. Space must have been ensured.
std::uint32_t CKxFile::AddName(std::u16string_view name) {
  // Stays valid throughout, since nothing here resizes the buffer; that is why the space must be
  // there beforehand.
  wire::SymTabHeader* s = WireSymTab();
  // Three units take 8 bytes with their NUL.
  std::uint32_t n = static_cast<std::uint32_t>(2 * name.size() + 2);
  std::size_t strEnd = s->posStrTable + s->cbStrTable;
  std::size_t end = GetRawDataSize();
  std::uint8_t* raw = m_raw.data();
  if (end > strEnd) {
    // Source and target can overlap, which memcpy doesn't allow.
    std::memmove(raw + strEnd + n, raw + strEnd, end - strEnd);
    std::uint8_t* head = raw + m_sym;
    // Table positions count from the start of the image and move with the entries; 0 marks an
    // empty table and stays. The name offsets inside the entries are relative to the string table,
    // so they remain right.
    for (std::size_t field :
         {offsetof(wire::SymTabHeader, posVarTable), offsetof(wire::SymTabHeader, posArrayTable),
          offsetof(wire::SymTabHeader, posFuncTable), offsetof(wire::SymTabHeader, posSrcFileTable)})
      if (std::uint32_t pos = ReadU32(head + field)) WriteU32(head + field, pos + n);
  }
  for (std::size_t i = 0; i < name.size(); ++i) WriteU16(raw + strEnd + 2 * i, name[i]);
  WriteU16(raw + strEnd + 2 * name.size(), 0);
  std::uint32_t ref = s->cbStrTable;
  s->cbStrTable += n;
  return ref;
}

// Creates the symbol table, so it has to come before the first AddSymbol call, and it works once
// per file.
bool CKxFile::SetCurrDir(std::u16string_view dir) {
  if (!WriteStep("SetCurrDir", 6)) return false;
  if (m_sym != kNone) return SetError("SetCurrDir: more than one CurrDir");
  // Covers header and name together, because AddName doesn't make room itself.
  if (!EnsureSpace(kSymTabHeaderSize + 2 * dir.size() + 2)) return false;
  std::size_t at = GetRawDataSize();
  wire::SymTabHeader s{};
  s.Magic = kSymTabMagic;
  s.cbHeader = kSymTabHeaderSize;
  s.posStrTable = static_cast<std::uint32_t>(at + kSymTabHeaderSize);
  s.cbVarInfo = kVarInfoSize;
  s.cbArrayInfo = kArrayInfoSize;
  s.cbFuncInfo = kFuncInfoSize;
  s.cbSrcFileInfo = kFileInfoSize;
  wire::Store(m_raw.data() + at, s);
  // Must be set before AddName, which reaches the new header through WireSymTab().
  m_sym = at;
  WireHeader()->symTabOffset = static_cast<std::uint32_t>(at);
  AddName(dir);
  m_step = 6;
  return true;
}

// Shared by the four symbol kinds. posField and countField are byte offsets within the symbol
// table header and choose the table; each entry must begin with a 32-bit slot for its name offset.
bool CKxFile::AddSymbol(const char* method, int step, std::u16string_view name, const void* entry,
                        std::size_t entrySize, std::size_t posField, std::size_t countField) {
  if (!WriteStep(method, step)) return false;
  if (m_sym == kNone) return SetError("%s: no CurrDir", method);
  if (ReadU16(m_raw.data() + m_sym + countField) == 0xFFFF)
    return SetError("%s: Write Error", method);
  if (!EnsureSpace(entrySize + 2 * name.size() + 2)) return false;
  // The name goes first because it pushes the tables up; the end of the image, where the entry
  // belongs, is known only after that.
  std::uint32_t ref = AddName(name);
  std::size_t at = GetRawDataSize();
  std::uint8_t* head = m_raw.data() + m_sym;
  // Position 0 means that the table is still empty, so the first entry sets its start.
  if (ReadU32(head + posField) == 0) WriteU32(head + posField, static_cast<std::uint32_t>(at));
  WriteU16(head + countField, static_cast<std::uint16_t>(ReadU16(head + countField) + 1));
  std::memcpy(m_raw.data() + at, entry, entrySize);
  // Replaces the 0 that the callers put in the first field.
  WriteU32(m_raw.data() + at, ref);
  m_step = step;
  return true;
}

// When there is a symbol table, Open() demands as many of these as there were AddVar calls, and
// the same for AddArrayInfo and AddArray.
bool CKxFile::AddVarInfo(std::u16string_view name, std::uint16_t varNr, std::uint16_t size,
                         std::uint16_t funcNr) {
  wire::VarInfo e{0, varNr, size, funcNr};
  return AddSymbol("AddVarInfo", 7, name, &e, sizeof e, offsetof(wire::SymTabHeader, posVarTable),
                   offsetof(wire::SymTabHeader, NrVars));
}

bool CKxFile::AddArrayInfo(std::u16string_view name, std::uint16_t arrayNr, std::uint16_t elemSize,
                           std::uint16_t lower, std::uint16_t upper, std::uint16_t funcNr) {
  wire::ArrayInfo e{0, arrayNr, elemSize, lower, upper, funcNr};
  return AddSymbol("AddArrayInfo", 8, name, &e, sizeof e, offsetof(wire::SymTabHeader, posArrayTable),
                   offsetof(wire::SymTabHeader, NrArrays));
}

// codeOffset must be the exact start of the function, as ScanCode compares call targets with it.
bool CKxFile::AddFuncInfo(std::u16string_view name, std::uint16_t funcNr, std::uint32_t codeOffset,
                          std::uint16_t params, std::uint16_t fileNr, std::uint32_t line) {
  wire::FuncInfo e{0, funcNr, codeOffset, params, fileNr, line};
  return AddSymbol("AddFuncInfo", 9, name, &e, sizeof e, offsetof(wire::SymTabHeader, posFuncTable),
                   offsetof(wire::SymTabHeader, NrFuncs));
}

bool CKxFile::AddFileInfo(std::u16string_view name, std::uint16_t fileNr) {
  wire::FileInfo e{0, fileNr};
  return AddSymbol("AddFileInfo", 10, name, &e, sizeof e, offsetof(wire::SymTabHeader, posSrcFileTable),
                   offsetof(wire::SymTabHeader, NrSrcFiles));
}

bool CKxFile::AddObject(const KxObject& object) {
  if (!WriteStep("AddObject", 11)) return false;
  if (m_obj != kNone && WireObjTab()->nrObjects == 0xFFFF)
    return SetError("AddObject: Write Error");
  // The first object also brings the table header. Asking for both at once means that a failure
  // leaves no header without an object.
  std::size_t head = m_obj == kNone ? kObjTabHeaderSize : 0;
  if (!EnsureSpace(head + kObjectSize)) return false;
  if (m_obj == kNone) {
    std::size_t at = GetRawDataSize();
    wire::Store(m_raw.data() + at, wire::ObjTabHeader{kObjTabMagic, kObjTabHeaderSize, kObjectSize,
                                                      kEventSize, 0, 0});
    // From here on GetRawDataSize() includes the header, so the object stored below lands behind
    // it.
    m_obj = at;
    m_objects = at + kObjTabHeaderSize;
    WireHeader()->objTabOffset = static_cast<std::uint32_t>(at);
  }
  wire::Store(m_raw.data() + GetRawDataSize(), wire::ToWire(object));
  ++WireObjTab()->nrObjects;
  m_step = 11;
  return true;
}

// Needs at least one object. It also closes the object list: a later object would shift the start
// of the events, which Event() derives from the object count.
bool CKxFile::AddEvent(std::uint16_t objectNr, std::uint16_t argCount, std::uint32_t dispid,
                       std::uint32_t codeOffset) {
  if (!WriteStep("AddEvent", 12) || m_obj == kNone || WireObjTab()->nrEvents == 0xFFFF)
    return SetError("AddEvent: Write Error");
  if (!EnsureSpace(kEventSize)) return false;
  wire::Store(m_raw.data() + GetRawDataSize(), wire::Event{objectNr, argCount, dispid, codeOffset});
  ++WireObjTab()->nrEvents;
  m_step = 12;
  return true;
}

// Writes the image to the temporary file and puts it in place of the target.
bool CKxFile::WriteImage() {
  std::size_t size = GetRawDataSize();
  std::size_t written = 0;
  bool ok = plat::WriteFull(m_temp->Fd(), m_raw.data(), size, &written) == static_cast<long>(size);
  // Finish stands on the left of && so that it runs even after a failed write. The target is
  // replaced only if both succeeded.
  ok = m_temp->Finish(plat::Sync::Forced) && ok;
  if (ok && m_temp->PutInPlace()) return true;
  return SetError("Close: Write Failed bOK=0x%08lx dwBytesWritten=%d m_ulRawDataSize=%d", 0ul,
                  static_cast<int>(written), static_cast<int>(size));
}

// For a file opened for reading this just frees the image. Reset() runs even when writing failed,
// so the object can be used again and the error text can still be read.
bool CKxFile::Close() {
  bool ok = true;
  if (m_open && m_writable) ok = WriteImage();
  Reset();
  return ok;
}

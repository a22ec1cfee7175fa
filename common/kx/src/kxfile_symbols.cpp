// CKxFile symbol lookups: entries placed by number, line marks and calls.
#include <algorithm>

#include "kx/instruction.h"
#include "kx/kxfile.h"
#include "kx/opcodes.h"

using namespace kx;

namespace {

// Wording for the error texts of Place; it has no effect on the placing.
struct TableWords {
  const char* nr;     // "VarNr"
  const char* table;  // "var"
  const char* name;   // "Var Name"
};

// Puts every entry at the index of its own number by swapping, as the entries
// of a well-formed table are a permutation of 0 .. count-1.
template <class Sym>
bool Place(std::vector<Sym>& syms, std::vector<std::uint32_t>& names, std::uint32_t cbStr,
           const TableWords& w, std::string& error) {
  char buf[160];
  const std::size_t n = syms.size();
  // The index moves on only when entry i is at home; each swap brings one more entry home, so the
  // loop ends. Numbers 2,0,1 become 1,0,2 and then 0,1,2 while i stays 0.
  for (std::size_t i = 0; i < n;) {
    std::size_t num = syms[i].number;
    if (num >= n) {
      std::snprintf(buf, sizeof buf, "LoadSymbolTable: %s %d is not in range 0-%d", w.nr,
                    static_cast<int>(num), static_cast<int>(n) - 1);
    } else if (num < i || (num != i && syms[num].number == num)) {
      // Entries below i are already home, so a smaller number has been seen before, and so has one
      // whose place is held by its owner. Without this test two equal entries would be swapped for
      // ever: 1,1 stops here at i = 0.
      std::snprintf(buf, sizeof buf, "LoadSymbolTable: duplicate %s %d in %s table", w.nr,
                    static_cast<int>(num), w.table);
    } else if (num != i) {
      std::swap(syms[i], syms[num]);
      // The name offsets lie in a parallel vector and must move with their entries.
      std::swap(names[i], names[num]);
      continue;
    } else if (names[i] >= cbStr) {
      // The name is checked only once the entry is at home, so i in the message is also the
      // entry's number.
      std::snprintf(buf, sizeof buf, "LoadSymbolTable: Bad Symbol Table (Corrupt %s %d=%d)",
                    w.name, static_cast<int>(i), static_cast<int>(names[i]));
    } else {
      ++i;
      continue;
    }
    error = buf;
    return false;
  }
  return true;
}

}  // namespace

// Runs before each load as well as in Reset(), so a second LoadSymbolTable doesn't append to the
// first one's tables.
void CKxFile::ClearSymbols() {
  m_symbolsLoaded = false;
  m_varSyms.clear();
  m_arraySyms.clear();
  m_funcSyms.clear();
  m_fileSyms.clear();
  m_marks.clear();
  m_calls.clear();
}

// Reads each table in file order, sorts it by number and then fills in the names. Afterwards the
// entry at index n has number n, which GetInfo relies on. The first table that fails ends the
// chain and leaves the earlier ones filled. A symbol table must be present.
bool CKxFile::PlaceSymbols() {
  const auto s = SymTab();
  std::vector<std::uint32_t> names;
  std::string error;
  auto place = [&](auto& syms, std::size_t count, auto get, const TableWords& w) {
    // One vector serves all four tables, so the offsets of the previous one have to go.
    names.clear();
    for (std::size_t i = 0; i < count; ++i) get(i, syms, names);
    if (!Place(syms, names, s->cbStrTable, w, error)) return SetError("%s", error.c_str());
    // Waits until the placing is done, when names[i] belongs to syms[i]. An odd offset passes
    // Place but gives an empty name.
    for (std::size_t i = 0; i < syms.size(); ++i) syms[i].name = SymbolName(names[i]);
    return true;
  };
  return place(m_varSyms, s->NrVars,
               [this](std::size_t i, auto& v, auto& nm) {
                 // The optional holds a value: i is below the count in the header, and
                 // CheckSections made sure that a table with entries has a position.
                 auto e = *VarInfo(i);
                 v.push_back({{}, e.number, e.size, e.func});
                 nm.push_back(e.name);
               },
               {"VarNr", "var", "Var Name"}) &&
         place(m_arraySyms, s->NrArrays,
               [this](std::size_t i, auto& v, auto& nm) {
                 auto e = *ArrayInfo(i);
                 v.push_back({{}, e.number, e.elemSize, e.lower, e.upper, e.func});
                 nm.push_back(e.name);
               },
               {"ArrayNr", "array", "Array Name"}) &&
         place(m_funcSyms, s->NrFuncs,
               [this](std::size_t i, auto& v, auto& nm) {
                 auto e = *FuncInfo(i);
                 v.push_back({{}, e.number, e.offset, e.params, e.file, e.line});
                 nm.push_back(e.name);
               },
               {"FuncNr", "func", "Func Name"}) &&
         place(m_fileSyms, s->NrSrcFiles,
               [this](std::size_t i, auto& v, auto& nm) {
                 auto e = *FileInfo(i);
                 v.push_back({{}, e.number});
                 nm.push_back(e.name);
               },
               {"FileNr", "file", "SrcFile Name"});
}

// Builds the line-mark and call tables in one walk over the code.
bool CKxFile::ScanCode() {
  const std::uint8_t* code = Code();
  const std::size_t size = CodeSize();
  // Marks met before the first PushFile get file number 0.
  std::int32_t file = 0;
  std::int32_t lastMark = -1;
  for (std::size_t pc = 0; pc < size;) {
    std::size_t n = InstructionLength(code, size, pc);
    // Zero stands for an unknown opcode or for operands that run past the end. Either way the next
    // instruction can't be located, so the walk ends.
    if (n == 0) return SetError("LoadSymbolTable: Invalid OpCode %d", code[pc]);
    switch (static_cast<Op>(code[pc])) {
      case Op::PushFile:
      case Op::PopFile: {
        // The text of PushFile follows the opcode; in PopFile four other bytes come first. The
        // limit passed to GetText includes the NUL, where the text ends.
        std::size_t at = pc + (code[pc] == static_cast<std::uint8_t>(Op::PushFile) ? 1 : 5);
        file = FindFile(GetText(code + at, (pc + n - at) / 2));
        break;
      }
      case Op::EndFile:
        // Later marks belong to no file until the next PushFile or PopFile. They can be found by
        // offset, but SourceToOffset refuses file -1.
        file = -1;
        break;
      case Op::Line:
      case Op::Line2:
        if (std::uint32_t line = ReadU32(code + pc + 1)) {
          m_marks.push_back({static_cast<std::uint32_t>(pc), file, line});
          lastMark = static_cast<std::int32_t>(pc);
        }
        break;
      case Op::FarCall:
      case Op::NearCall: {
        // A far call holds the target itself. A near call holds a signed distance counted from its
        // own operand at pc + 2: at pc 100 a distance of -20 leads to 102 - 20 = 82.
        std::int64_t target = code[pc] == static_cast<std::uint8_t>(Op::FarCall)
                                  ? ReadU32(code + pc + 2)
                                  : static_cast<std::int64_t>(pc + 2) + ReadI16(code + pc + 2);
        // Stays 0 when no function starts exactly at the target.
        std::int32_t func = 0;
        for (const FuncSymbol& f : m_funcSyms)
          if (f.offset == target) {
            func = f.number;
            break;
          }
        // The second field is the offset of the instruction after the call, by which GetCallInfo
        // finds the record. lastMark is the nearest mark earlier in the code, whatever the order
        // of execution, or -1.
        m_calls.push_back({static_cast<std::uint32_t>(pc), static_cast<std::uint32_t>(pc + n), func,
                           lastMark});
        break;
      }
      default:
        break;
    }
    pc += n;
  }
  return true;
}

// Needs a file opened for reading. The symbols must be placed first, as ScanCode looks up file
// names and function offsets in them.
bool CKxFile::LoadSymbolTable() {
  if (!m_open || m_writable) return SetError("LoadSymbolTable: Read Error");
  if (!SymTab()) return SetError("LoadSymbolTable: No Symbol Table");
  ClearSymbols();
  if (!PlaceSymbols()) return false;
  // Set before the scan: if that fails the result is false, yet the symbols can be queried, and
  // the marks and calls hold what was found up to the bad instruction.
  m_symbolsLoaded = true;
  return ScanCode();
}

namespace {

// Indexes straight by number, which works because Place has put each entry at its own number. On
// failure out is left as it was. SetError comes in as a member pointer, so the messages end up in
// the object.
template <class Sym>
bool GetInfo(CKxFile& kx, bool loaded, const std::vector<Sym>& syms, int n, Sym& out,
             const char* method, const char* nr, bool (CKxFile::*fail)(const char*, ...)) {
  if (!loaded) return (kx.*fail)("%s: No Symbol Table", method);
  if (n < 0 || static_cast<std::size_t>(n) >= syms.size())
    return (kx.*fail)("%s: %s %d is not in range 0-%d", method, nr, n,
                      static_cast<int>(syms.size()) - 1);
  out = syms[n];
  return true;
}

}  // namespace

bool CKxFile::GetVarInfo(int n, VarSymbol& out) {
  return GetInfo(*this, m_symbolsLoaded, m_varSyms, n, out, "GetVarInfo", "VarNr",
                 &CKxFile::SetError);
}
bool CKxFile::GetArrayInfo(int n, ArraySymbol& out) {
  return GetInfo(*this, m_symbolsLoaded, m_arraySyms, n, out, "GetArrayInfo", "ArrayNr",
                 &CKxFile::SetError);
}
bool CKxFile::GetFuncInfo(int n, FuncSymbol& out) {
  return GetInfo(*this, m_symbolsLoaded, m_funcSyms, n, out, "GetFuncInfo", "FuncNr",
                 &CKxFile::SetError);
}
bool CKxFile::GetFileInfo(int n, FileSymbol& out) {
  return GetInfo(*this, m_symbolsLoaded, m_fileSyms, n, out, "GetFileInfo", "FileNr",
                 &CKxFile::SetError);
}

// A func of -1 accepts a variable of any function. Where several match, the lowest number wins, as
// the table is in number order; -1 means not found.
int CKxFile::FindVar(std::u16string_view name, int func) const {
  for (const VarSymbol& v : m_varSyms)
    if (v.name == name && (func == -1 || v.func == func)) return v.number;
  return -1;
}

int CKxFile::FindFunc(std::u16string_view name) const {
  for (const FuncSymbol& f : m_funcSyms)
    if (f.name == name) return f.number;
  return -1;
}

// Compares unit by unit, so case and path spelling count. ScanCode uses it to link the names in
// the code to the file table.
int CKxFile::FindFile(std::u16string_view name) const {
  for (const FileSymbol& f : m_fileSyms)
    if (f.name == name) return f.number;
  return -1;
}

// Symbols hold only where a function starts, so the answer is the one with the greatest start not
// above offset. With starts 0, 40 and 90, offset 60 gives the function at 40, and anything from 90
// up gives the last. On equal starts the later entry wins; -1 means that offset lies before all of
// them.
int CKxFile::FuncFromOffset(std::int64_t offset) const {
  int best = -1;
  std::int64_t bestAt = -1;
  for (const FuncSymbol& f : m_funcSyms)
    if (f.offset <= offset && static_cast<std::int64_t>(f.offset) >= bestAt) {
      best = f.number;
      bestAt = f.offset;
    }
  return best;
}

bool CKxFile::OffsetToSource(std::int64_t offset, int& file, int& line) {
  // The marks were taken in one walk over the code, so their offsets ascend.
  auto m = std::lower_bound(m_marks.begin(), m_marks.end(), offset,
                            [](const LineMark& mark, std::int64_t at) { return mark.offset < at; });
  // The search yields the first mark at or after offset, so equality must be tested: with marks at
  // 10 and 20, offset 15 lands on 20 and is refused.
  if (m != m_marks.end() && m->offset == offset) {
    file = m->file;
    line = static_cast<int>(m->line);
    return true;
  }
  return SetError("OffsetToSource: Invalid Offset %d", static_cast<int>(offset));
}

bool CKxFile::SourceToOffset(int file, int line, int& offset) {
  if (!SymTab()) return SetError("SourceToOffset: No Symbol Table");
  if (file < 0 || file >= GetNrFiles())
    return SetError("SourceToOffset: FileNr %d is not in range 0-%d", file, GetNrFiles() - 1);
  // Marks are in code order, so a line with several marks gives its lowest offset.
  for (const LineMark& m : m_marks)
    if (m.file == file && static_cast<int>(m.line) == line) {
      offset = static_cast<int>(m.offset);
      return true;
    }
  return SetError("SourceToOffset: No Line Mark for line %d", line);
}

namespace {

// Greatest value below and least value above key among values; both key when it is one.
template <class Values>
void Nearest(const Values& values, std::int64_t key, int& below, int& above) {
  // Here -1 means that there is no value on that side. The values may come in any order: for 30,
  // 10, 20 and key 24 the result is 20 and 30, for key 35 it is 30 and -1.
  below = above = -1;
  for (std::int64_t v : values) {
    if (v == key) {
      below = above = static_cast<int>(key);
      return;
    }
    if (v < key && v > below) below = static_cast<int>(v);
    if (v > key && (above == -1 || v < above)) above = static_cast<int>(v);
  }
}

}  // namespace

// Succeeds even without marks; both results are then -1, so the caller has to test them.
bool CKxFile::FindMark(std::int64_t offset, int& below, int& above) const {
  std::vector<std::int64_t> offsets;
  for (const LineMark& m : m_marks) offsets.push_back(m.offset);
  Nearest(offsets, offset, below, above);
  return true;
}

// Unlike FindMark this compares line numbers within one file. They need not ascend with the code,
// which Nearest allows for.
bool CKxFile::NearestMarks(int file, int line, int& below, int& above) {
  if (!m_symbolsLoaded) return SetError("NearestMarks: No Symbol Table");
  if (file < 0 || file >= GetNrFiles())
    return SetError("NearestMarks: FileNr %d is not in range 0-%d", file, GetNrFiles() - 1);
  if (line < 0) return SetError("NearestMarks: Invalid LineNr %d", line);
  std::vector<std::int64_t> lines;
  for (const LineMark& m : m_marks)
    if (m.file == file) lines.push_back(m.line);
  Nearest(lines, line, below, above);
  return true;
}

// Expects the offset a call returns to, not that of the call: a call at 100 with a length of n is
// found under 100 + n. An offset equal to the code size is out of range.
bool CKxFile::GetCallInfo(std::int64_t returnOffset, CallRecord& out) {
  if (returnOffset < 0 || returnOffset >= CodeSize())
    return SetError("GetCallInfo: Invalid Offset %d (out of range)", static_cast<int>(returnOffset));
  for (const CallRecord& c : m_calls)
    if (c.returnOffset == returnOffset) {
      out = c;
      return true;
    }
  return SetError("GetCallInfo: Invalid Offset %d (not found)", static_cast<int>(returnOffset));
}

// The symbol table of a program compiled with debug symbols: written from
// the compiler's tables, with the Verbose 4 trace of its steps and a dump of
// what was written.
#include "compilation.h"
#include "text_util.h"

#include <kx/kxfile.h>

#include <cstdio>
#include <unistd.h>

namespace qelc {
namespace {

// Falls back to "." when the directory cannot be read or does not fit the buffer, so the symbol
// table still gets an entry.
std::u16string currentDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return u".";
  return fromUtf8(buf);
}

// Entries hold their names as offsets into the string table; this turns one into printable UTF-8.
std::string nameAt(const CKxFile& kx, std::uint32_t offset) { return toUtf8(kx.SymbolName(offset)); }

void dumpHeader(const kx::KxSymTabHeader& h) {
  std::printf("\nSymbol table header:\n");
  std::printf("Magic            0x%04x\n", h.Magic);
  std::printf("posStrTable      %ld\n", static_cast<long>(h.posStrTable));
  std::printf("cbStrTable       %ld\n", static_cast<long>(h.cbStrTable));
  std::printf("NrVars           %d\n", h.NrVars);
  std::printf("posVarTable      %ld\n", static_cast<long>(h.posVarTable));
  std::printf("cbVarInfo        %d\n", h.cbVarInfo);
  std::printf("NrArrays         %d\n", h.NrArrays);
  std::printf("posArrayTable    %ld\n", static_cast<long>(h.posArrayTable));
  std::printf("cbArrayInfo      %d\n", h.cbArrayInfo);
  std::printf("NrFuncs          %d\n", h.NrFuncs);
  std::printf("posFuncTable     %ld\n", static_cast<long>(h.posFuncTable));
  std::printf("cbFuncInfo       %d\n", h.cbFuncInfo);
  std::printf("NrSrcFiles       %d\n", h.NrSrcFiles);
  std::printf("posSrcFileTable  %ld\n", static_cast<long>(h.posSrcFileTable));
  std::printf("cbSrcFileInfo    %d\n", h.cbSrcFileInfo);
  std::printf("offCurrDir       %ld\n", static_cast<long>(h.offCurrDir));
}

// The table as it stands in the program being written.
void dumpSymbolTable(const CKxFile& kx) {
  // Everything printed below is read back from the writer, not from the compiler's lists, so the
  // dump shows what was really stored. Without a symbol table nothing is printed.
  const auto h = kx.SymTab();
  if (!h) return;
  dumpHeader(*h);
  std::printf("Current directory %s\n", toUtf8(kx.GetCurrDir()).c_str());
  for (std::size_t n = 0; n < h->NrVars; ++n) {
    const auto v = kx.VarInfo(n);
    std::printf("Var %d size %d FuncNr %d offset=%ld name=%s\n", v->number, v->size, v->func,
                static_cast<long>(v->name), nameAt(kx, v->name).c_str());
  }
  for (std::size_t n = 0; n < h->NrArrays; ++n) {
    const auto a = kx.ArrayInfo(n);
    std::printf("Array %u size %d from %u to %u offset=%ld name=%s\n", a->number, a->elemSize, a->lower, a->upper,
                static_cast<long>(a->name), nameAt(kx, a->name).c_str());
  }
  for (std::size_t n = 0; n < h->NrFuncs; ++n) {
    const auto f = kx.FuncInfo(n);
    std::printf("Func %d Args %d Offset %ld FileNr %d LineNr %ld offStr=%ld name=%s\n", f->number, f->params,
                static_cast<long>(f->offset), f->file, static_cast<long>(f->line), static_cast<long>(f->name),
                nameAt(kx, f->name).c_str());
  }
  for (std::size_t n = 0; n < h->NrSrcFiles; ++n) {
    const auto s = kx.FileInfo(n);
    std::printf("Source File %d offset=%ld name=%s\n", s->number, static_cast<long>(s->name),
                nameAt(kx, s->name).c_str());
  }
}

}  // namespace

// Copies the compiler's tables into the program's symbol table. The first failed call clears `ok`,
// and no further entries are added after that. Nothing is reported here: the caller prints the
// writer's last error text when this returns false.
bool Compilation::writeSymbolTable(CKxFile& kx) const {
  const bool trace = settings_.verbose >= 4;
  // Step lines are printed at Verbose 4 even after a failure, so the last one in the trace need
  // not be the step that failed.
  auto step = [trace](const char* text) {
    if (trace) std::printf("%s", text);
  };
  step("Writing symbol table header\n");
  step("Writing string table\n");
  bool ok = kx.SetCurrDir(currentDirectory());
  step("Writing var table\n");
  // Constants are left out, just as writeProgram leaves them out of the variable table. Names go
  // in as stored, so a local keeps the trailing blank that listSymbols removes.
  for (const Variable& v : symbols_.variables())
    if (ok && !v.isConst)
      ok = kx.AddVarInfo(widen(v.name), static_cast<std::uint16_t>(v.number), v.size,
                         static_cast<std::uint16_t>(v.funcNr));
  step("Writing array table\n");
  // The position in the list is the array's number, so the order of arrays() must not change
  // between writing the program's array table and this loop.
  for (std::size_t n = 0; ok && n < symbols_.arrays().size(); ++n) {
    const Array& a = symbols_.arrays()[n];
    ok = kx.AddArrayInfo(widen(a.name), static_cast<std::uint16_t>(n), a.elemSize,
                         static_cast<std::uint16_t>(a.lower), static_cast<std::uint16_t>(a.upper),
                         static_cast<std::uint16_t>(a.funcNr));
  }
  // Newest first; readers place the entries by their numbers.
  step("Writing func table\n");
  const auto& functions = symbols_.functions();
  // Functions with a negative number are skipped, as in the listing. The cast to 16 bits would
  // otherwise turn -1 into 65535.
  for (auto f = functions.rbegin(); ok && f != functions.rend(); ++f)
    if (f->funcNr >= 0)
      ok = kx.AddFuncInfo(widen(f->name), static_cast<std::uint16_t>(f->funcNr), f->offset,
                          static_cast<std::uint16_t>(f->params), static_cast<std::uint16_t>(f->fileNr),
                          static_cast<std::uint32_t>(f->line));
  step("Writing source file table\n");
  // The stored number is the position in sourceFiles_, so that list must keep its order.
  for (std::size_t n = 0; ok && n < sourceFiles_.size(); ++n)
    ok = kx.AddFileInfo(fromUtf8(sourceFiles_[n]), static_cast<std::uint16_t>(n));
  // Runs after a failure as well and then shows the entries stored up to that point.
  if (trace) dumpSymbolTable(kx);
  return ok;
}

}  // namespace qelc

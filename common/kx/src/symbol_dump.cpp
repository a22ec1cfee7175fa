/*
 * Prints the symbol table of a program as text to a C stream: the header fields first, then one
 * listing each for variables, arrays, functions and source files. The counts in the header drive
 * the loops, and an entry is fetched by index and left out when the lookup gives nothing. Entries
 * hold names as offsets, so a name takes a lookup in the program and a conversion from UTF-16 to
 * UTF-8 before it can be printed.
 */
#include "kx/symbol_dump.h"

#include "kx/kxfile.h"
#include "platform/text.h"

namespace kx {
namespace {

// Returns an owned string, so c_str() on the temporary stays valid until the fprintf call that
// uses it has finished.
std::string Name(const CKxFile& program, std::uint32_t offset) {
  return plat::U16ToUtf8(program.SymbolName(offset));
}

}  // namespace

// A program without a symbol table prints nothing at all, not even the heading.
void DumpSymbolHeader(const CKxFile& program, std::FILE* out) {
  std::optional<KxSymTabHeader> h = program.SymTab();
  if (!h) return;
  std::fprintf(out, "\nSymbol table header:\n");
  std::fprintf(out, "  Magic             0x%04x\n", h->Magic);
  std::fprintf(out, "  Header bytes      %u\n", h->cbHeader);
  std::fprintf(out, "  String table      pos %lu, %lu bytes\n", static_cast<unsigned long>(h->posStrTable),
               static_cast<unsigned long>(h->cbStrTable));
  std::fprintf(out, "  Variables         %u x %u bytes at %lu\n", h->NrVars, h->cbVarInfo,
               static_cast<unsigned long>(h->posVarTable));
  std::fprintf(out, "  Arrays            %u x %u bytes at %lu\n", h->NrArrays, h->cbArrayInfo,
               static_cast<unsigned long>(h->posArrayTable));
  std::fprintf(out, "  Functions         %u x %u bytes at %lu\n", h->NrFuncs, h->cbFuncInfo,
               static_cast<unsigned long>(h->posFuncTable));
  std::fprintf(out, "  Source files      %u x %u bytes at %lu\n", h->NrSrcFiles, h->cbSrcFileInfo,
               static_cast<unsigned long>(h->posSrcFileTable));
  std::fprintf(out, "  Current dir       at %lu '%s'\n", static_cast<unsigned long>(h->offCurrDir),
               plat::U16ToUtf8(program.GetCurrDir()).c_str());
  std::fprintf(out, "\nVariable          Nr  Size  Function\n");
  // The column width of 16 counts bytes and does not cut: a longer name, or one with multi-byte
  // UTF-8 characters, shifts the columns after it.
  for (std::size_t n = 0; n < h->NrVars; ++n)
    if (auto v = program.VarInfo(n))
      std::fprintf(out, "%-16s %3u %5u %9u\n", Name(program, v->name).c_str(), v->number, v->size, v->func);
  std::fprintf(out, "\nArray             Nr  Size  From    To  Function\n");
  for (std::size_t n = 0; n < h->NrArrays; ++n)
    if (auto a = program.ArrayInfo(n))
      std::fprintf(out, "%-16s %3u %5u %5u %5u %9u\n", Name(program, a->name).c_str(), a->number, a->elemSize,
                   a->lower, a->upper, a->func);
  std::fprintf(out, "\nFunction          Nr  Offset    Args  File  Line\n");
  for (std::size_t n = 0; n < h->NrFuncs; ++n)
    if (auto f = program.FuncInfo(n))
      std::fprintf(out, "%-16s %3u  0x%06lx %4u %5u %5lu\n", Name(program, f->name).c_str(), f->number,
                   static_cast<unsigned long>(f->offset), f->params, f->file, static_cast<unsigned long>(f->line));
  std::fprintf(out, "\nSource file       Nr\n");
  for (std::size_t n = 0; n < h->NrSrcFiles; ++n)
    if (auto s = program.FileInfo(n))
      std::fprintf(out, "%-16s %3u\n", Name(program, s->name).c_str(), s->number);
}

}  // namespace kx

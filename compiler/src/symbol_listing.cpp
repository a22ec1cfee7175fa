// The Verbose 3 listing of variables, arrays, functions and source files.
#include "compilation.h"

#include <cstdio>

namespace qelc {

// Prints four tables from the compiler's own lists, leaving out constants and functions with a
// negative number.
void Compilation::listSymbols() const {
  std::printf("Variable      Num  Size  Function\n");
  for (const Variable& v : symbols_.variables()) {
    if (v.isConst) continue;
    std::string name = v.name;
    // Works on a copy, so the stored name keeps its blank.
    if (!name.empty() && name.back() == ' ') name.pop_back();  // locals carry a blank
    std::printf("%-12s  %3d  %5d  %8d\n", name.c_str(), v.number, v.size, v.funcNr);
  }
  std::printf("\nArray         Num  Size  From    To  Function\n");
  const auto& arrays = symbols_.arrays();
  // Arrays are numbered by their position in the list, the same number writeSymbolTable stores.
  for (std::size_t n = 0; n < arrays.size(); ++n) {
    const Array& a = arrays[n];
    std::printf("%-12s  %3d  %5d  %3d  %5d  %8d\n", a.name.c_str(), static_cast<int>(n), a.elemSize,
                a.lower, a.upper, a.funcNr);
  }
  std::printf("\nFunction      FuncNr  FileNr  LineNr  Args  Offset\n");
  const auto& functions = symbols_.functions();
  // Walks the list backwards, so the function added last is printed first, as in the symbol table.
  for (auto f = functions.rbegin(); f != functions.rend(); ++f) {
    if (f->funcNr < 0) continue;
    std::printf("%-12s", f->name.c_str());
    std::printf("  %6d  %6d  %6ld", f->funcNr, f->fileNr, static_cast<long>(f->line));
    std::printf("  %4d", f->params);
    std::printf("  0x%06x\n", static_cast<unsigned>(f->offset));
  }
  std::printf("\nSource File\n");
  // The number printed is the file's position in sourceFiles_, which writeSymbolTable also uses.
  for (std::size_t n = 0; n < sourceFiles_.size(); ++n)
    std::printf("%3d  %-12s\n", static_cast<int>(n), sourceFiles_[n].c_str());
  std::printf("\n");
}

}  // namespace qelc

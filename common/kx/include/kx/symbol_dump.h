// The listing of a compiled program's symbol table: its header fields, then
// one line per variable, array, function and source file with its name.
#pragma once

#include <cstdio>

class CKxFile;

namespace kx {

// Prints nothing when the program has no symbol table.
void DumpSymbolHeader(const CKxFile& program, std::FILE* out);

}  // namespace kx

// Any bytes given to the reader as a compiled program: opening, loading the
// symbols and the debugger's lookups must refuse or answer, never read
// outside the image.
#include <testing/fuzz_target.h>

#include <vector>

#include "kx/kxfile.h"

QEL_FUZZ_TARGET(kx_open, "../fuzz/kx_open_seeds") {
  CKxFile kx;
  if (!kx.OpenImage(std::vector<std::uint8_t>(data, data + size), "fuzz.kx") || !kx.LoadSymbolTable()) return 0;
  int file = 0, line = 0, below = 0, above = 0, offset = 0;
  kx::CallRecord call{};
  for (std::int64_t at : {0, 1, 7, 64, 1000}) {
    kx.OffsetToSource(at, file, line);
    kx.FindMark(at, below, above);
    kx.FuncFromOffset(at);
    kx.GetCallInfo(at, call);
  }
  kx.SourceToOffset(0, 1, offset);
  kx.NearestMarks(0, 3, below, above);
  kx::VarSymbol var{};
  for (int n = 0; n < kx.GetNrVars(); ++n) kx.GetVarInfo(n, var);
  kx.FindVar(u"a", -1);
  kx.FindFunc(u"f");
  kx.FindFile(u"x.ks");
  return 0;
}

// Writes the compiled program of a finished compilation through CKxFile.
#include "compilation.h"

#include <kx/kxfile.h>
#include <platform/path.h>

#include <cstdio>

namespace qelc {

// Writes header, variables, arrays, code, plug-in libraries, symbols and objects in that order.
// Steps that report their own failure return at once; the others gather in `ok`, which skips the
// later steps and is reported once near the end with the writer's last error text.
bool Compilation::writeProgram(const std::string& outputName) {
  bool trace = settings_.verbose >= 2;
  CKxFile kx;
  if (trace) std::printf("binary file open(%s)\n", outputName.c_str());
  if (!kx.Create(plat::ResolveForCreate(outputName))) {
    diag_.report(format("%s: %s", outputName.c_str(), kx.GetLastErrorText()));
    return false;
  }
  kx::KxHeader h{};
  h.stackDepth = static_cast<std::uint16_t>(settings_.stackDepth);
  h.stackStringSize = static_cast<std::uint32_t>(settings_.stackSize);
  h.arrayElemsLow = static_cast<std::uint16_t>(symbols_.arrayElements());
  // The element count is split into two 16-bit halves: 70000 (0x11170) gives low 4464 and high 1.
  h.arrayElemsHigh = static_cast<std::uint16_t>(symbols_.arrayElements() >> 16);
  h.dataSize = symbols_.dataSize();
  h.onSignal = parser_.signalOffset();
  h.longestString = symbols_.longestString();
  bool ok = kx.SetHeaderFields(h);
  if (trace) std::printf("Var table\n");
  for (const Variable& v : symbols_.variables()) {
    // Constants get no entry in the variable table; writeSymbolTable leaves them out too.
    if (v.isConst) continue;
    if (!kx.AddVar(v.size)) {
      diag_.report(format("Writing variable table entry: %s", kx.GetLastErrorText()));
      return false;
    }
  }
  if (trace) std::printf("Array table\n");
  for (const Array& a : symbols_.arrays()) {
    if (!kx.AddArray(a.elemSize, static_cast<std::uint8_t>(a.lower),
                     static_cast<std::uint16_t>(a.upper))) {
      diag_.report(format("Writing array table entry: %s", kx.GetLastErrorText()));
      return false;
    }
  }
  if (trace) std::printf("Code segment\n");
  ok = ok && kx.Reserve(code_.spool().size());
  ok = ok && code_.spool().copyOut([&](const std::uint8_t* p, std::size_t n) {
    return kx.AppendCodeBlock(p, n);
  });
  // Closed whatever `ok` says, as nothing below reads the spool.
  code_.spool().close();
  if (trace) std::printf("TSR lib table\n");
  // The library writer has already reported its failure, so this returns without passing through
  // the general message below, which would report it twice. The object table is treated alike.
  if (ok && parser_.pluginUsed() && !pluginLibraries_.write(kx)) {
    kx.Reset();
    return false;
  }
  if (ok && settings_.generateDebugSymbols) ok = writeSymbolTable(kx);
  if (ok && !objects_.empty() && !objects_.write(kx, settings_.verbose)) {
    kx.Reset();
    return false;
  }
  if (!ok) {
    diag_.report(format("%s: %s", outputName.c_str(), kx.GetLastErrorText()));
    kx.Reset();
    return false;
  }
  if (!kx.Close()) {
    std::fputs("ERROR: KxFile could not write\n", stderr);
    return false;
  }
  return true;
}

}  // namespace qelc

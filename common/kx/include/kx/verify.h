// Load-time verification of a compiled program.
//
// API note
//   kx::VerifyLimits lim; lim.builtins = <engine builtin count>;
//   lim.plugins = <functions of the loaded plug-ins>;      (0 = not checked)
//   std::string why;
//   if (!kx::VerifyProgram(kxfile, lim, why)) refuse("668 Invalid .kx file: " + why);
//   After success the interpreter may run the code without per-instruction
//   checks of: opcodes and lengths, variable/array/object numbers, jump, call
//   and switch targets (instruction starts), jumpind tables, builtin and plug-in
//   numbers (when limits are given), onsignal/function/event offsets, and the
//   final endfile. Argument indexes (pusharg k) depend on the call and stay a
//   run-time check.
#pragma once

#include <string>

class CKxFile;

namespace kx {

struct VerifyLimits {
  unsigned builtins = 0;  // builtin numbers must be below this; 0 = not checked
  unsigned plugins = 0;   // plug-in function numbers must be below this; 0 = not checked
};

bool VerifyProgram(const CKxFile& kx, const VerifyLimits& limits, std::string& error);

}  // namespace kx

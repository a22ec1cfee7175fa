// The function libraries of [KLs]: opened through KLDIR, searched for a
// missing function's entry without regard to case.
#pragma once
#include "diagnostics.h"

#include <kl/klfile.h>

#include <memory>
#include <string>
#include <vector>

namespace qelc {

class FunctionLibraries {
 public:
  static constexpr std::size_t kMaxLibraries = 8;
  static constexpr std::size_t kBufferSize = 0x7FFF;

  explicit FunctionLibraries(Diagnostics& diag) : diag_(diag) {}

  // Opens a library; a library that cannot be opened is reported and left out.
  void add(const std::string& name);
  // The text of the first entry of that name, revealed; false when no
  // library has it or it cannot be read.
  bool fetch(const std::string& function, std::string& text);
  // The Verbose 2 listing of the libraries and their entries.
  void dump() const;

  std::size_t size() const { return libs_.size(); }

 private:
  Diagnostics& diag_;
  std::vector<std::unique_ptr<CKlFile>> libs_;
  std::vector<std::uint8_t> buffer_;
};

// Opens a library file for reading: directly, or in each directory of the
// KLDIR list in turn. Null when none opens.
std::FILE* openInKlDirs(const std::string& name, std::string& opened);

}  // namespace qelc

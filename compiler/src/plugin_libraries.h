// Plug-in libraries loaded at compile time: their function tables feed the
// PluginTable, their names and versions the program file's library table.
#pragma once
#include "diagnostics.h"
#include "function_tables.h"

#include <cstdint>
#include <string>
#include <vector>

class CKxFile;

namespace qelc {

// One row of a plug-in's function table, with the plug-in's pointer width.
struct RLLFUNCINFO {
  std::int32_t kind;
  const char* name;
  std::uint32_t check;
};

class PluginLibraries {
 public:
  static constexpr std::size_t kMaxLibraries = 32;
  static constexpr std::size_t kMaxBaseName = 9;

  PluginLibraries(Diagnostics& diag, PluginTable& table) : diag_(diag), table_(table) {}

  // Loads a library by its path and appends its rows; every failure ends the
  // run (CompileStop).
  void load(const std::string& path);
  // The library table, in load order; false (reported) when a write fails.
  bool write(CKxFile& kx) const;

  std::size_t size() const { return libs_.size(); }

 private:
  struct Library {
    void* module;
    std::size_t functions;
    std::string baseName;
    std::u16string version;
  };
  [[noreturn]] void fail(const std::string& text);

  Diagnostics& diag_;
  PluginTable& table_;
  std::vector<Library> libs_;
};

// Short description of a system error code, for the plug-in messages.
std::string systemErrorDescription(unsigned long code);

}  // namespace qelc

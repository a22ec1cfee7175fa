/*
 * Loads plug-in libraries during compilation, takes their function rows into the shared
 * PluginTable and later lists the libraries in the program file. load() checks the name and the
 * limits, asks the library for its table through RLLInfo, verifies each row and only then records
 * the library. write() goes through the recorded libraries in that same order. A failure in load()
 * ends the run by an exception, while write() reports and returns false.
 */
#include "plugin_libraries.h"

#include <kx/format.h>
#include <kx/kxfile.h>
#include <platform/dynlib.h>
#include <platform/error.h>

#include <algorithm>
#include <cctype>

namespace qelc {
namespace {

using RllInfoFn = std::int32_t (*)(const void* enginePath, std::uint16_t* count,
                                   const RLLFUNCINFO** table, void* version);
using IntFn = std::int32_t (*)();

// Strips the directory and the last extension only: "lib/foo.bar.rll" gives "foo.bar". Both slash
// kinds count as separators.
std::string baseNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// The four-iterator form of std::equal also compares lengths, so a prefix does not match. The
// unsigned char parameters keep tolower within its defined range.
bool sameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

std::string systemErrorDescription(unsigned long code) {
  struct Known {
    unsigned code;
    const char* text;
  };
  static const Known kKnown[] = {
      {0, "Success"},           {1, "Invalid function"},      {2, "File not found"},
      {3, "Path not found"},    {5, "Access denied"},         {8, "Not enough memory"},
      {14, "Out of memory"},    {32, "Share violation"},      {87, "Invalid parameter"},
      {126, "Module not found"}, {127, "Procedure not found"}, {193, "Bad executable format"},
  };
  // Only the low 16 bits are looked up, so a code wrapped as an HRESULT finds its text too:
  // 0x8007007E gives 0x7E, which is 126, "Module not found".
  unsigned low = static_cast<unsigned>(code & 0xFFFF);
  for (const Known& k : kKnown)
    if (k.code == low) return k.text;
  if (low > 1700) return "Unknown error";
  std::string text = plat::WinErrorText(low);
  // Trailing full stops and line ends are cut off because the text is placed inside longer
  // messages.
  while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text.empty() ? "No further details are available" : text;
}

// Never returns, so the checks in load() can go on without an else branch.
void PluginLibraries::fail(const std::string& text) {
  diag_.report(text);
  throw CompileStop{1};
}

void PluginLibraries::load(const std::string& path) {
  std::string base = baseNameOf(path);
  if (base.size() > kMaxBaseName)
    fail(format("Error: Invalid RLL name (%s > %d chars)", base.c_str(),
                static_cast<int>(kMaxBaseName)));
  // A library named both in the settings and by an `rll` declaration is loaded
  // once: a second entry would have no plug-in at its position in the engine.
  for (const Library& lib : libs_)
    if (sameName(lib.baseName, base)) return;
  if (libs_.size() >= kMaxLibraries)
    fail(format("Error: Too many RLLs (%s), at most %d", path.c_str(),
                static_cast<int>(kMaxLibraries)));
  HMODULE module = LoadLibrary(path.c_str());
  if (!module) {
    DWORD err = GetLastError();
    fail(format("Error %ld loading %s, %s", static_cast<long>(err), path.c_str(),
                systemErrorDescription(err).c_str()));
  }
  // This entry point is optional; it is called if present and its result is not used.
  if (auto api = reinterpret_cast<IntFn>(GetProcAddress(module, "RLLAPIVersion"))) api();
  bool unicode = false;
  // A library without IsUnicode is taken as narrow, which decides the buffer RLLInfo gets for its
  // version.
  if (auto isUnicode = reinterpret_cast<IntFn>(GetProcAddress(module, "IsUnicode")))
    unicode = isUnicode() != 0;
  auto info = reinterpret_cast<RllInfoFn>(GetProcAddress(module, "RLLInfo"));
  if (!info) {
    DWORD err = GetLastError();
    fail(format("%s:  Error %ld finding RLLInfo entry point, %s", path.c_str(),
                static_cast<long>(err), systemErrorDescription(err).c_str()));
  }
  std::uint16_t count = 0;
  const RLLFUNCINFO* rows = nullptr;
  // Zero-filled, and read back for at most 13 characters, so reading the version stops even if the
  // library writes no terminator.
  char16_t wideVersion[14] = {};
  char narrowVersion[14] = {};
  std::int32_t result =
      info(nullptr, &count, &rows, unicode ? static_cast<void*>(wideVersion) : narrowVersion);
  if (result != 0)
    fail(format("%s:  Error %ld registering RLL functions, %s", path.c_str(),
                static_cast<long>(result), systemErrorDescription(static_cast<unsigned long>(result)).c_str()));
  std::u16string version;
  if (unicode) {
    for (int i = 0; i < 13 && wideVersion[i]; ++i) version.push_back(wideVersion[i]);
  } else {
    for (int i = 0; i < 13 && narrowVersion[i]; ++i)
      version.push_back(static_cast<unsigned char>(narrowVersion[i]));
  }
  for (std::uint16_t k = 0; k < count; ++k) {
    const RLLFUNCINFO& row = rows[k];
    // A null name becomes an empty string here only so that the checksum can be computed; the row
    // is refused just below.
    std::string name = row.name ? row.name : "";
    std::uint16_t check = nameChecksum(name);
    // row.check is 32 bits wide and the computed sum 16, so a row with any high bit set fails as
    // well.
    if (!row.name || row.check != check)
      fail(format("%s:  Invalid RLL format.  Use RLLGEN", path.c_str()));
    if (!table_.add(row.kind, name, check))
      fail(format("%s:  Too many RLL functions, at most %d", path.c_str(),
                  static_cast<int>(PluginTable::kMaxFunctions)));
  }
  // Recorded only once all rows are in the table. The position in libs_ becomes the position in
  // the program's library table.
  libs_.push_back(Library{module, count, base, version});
}

bool PluginLibraries::write(CKxFile& kx) const {
  for (const Library& lib : libs_) {
    std::u16string name(lib.baseName.begin(), lib.baseName.end());
    if (!kx.AddLib(kx::MakeLibEntry(name, lib.version))) {
      diag_.report(format("E1067: Error writing RLL library list to binary file: %s\n",
                          kx.GetLastErrorText()));
      return false;
    }
  }
  return true;
}

}  // namespace qelc

/*
 * Loads a settings file through the shared reader and copies its values into a CompilerSettings.
 * The values are read after settings_load() and before settings_free(), so the copying has to stay
 * between the two.
 */
#include "compiler_settings.h"

#include <settings/settings.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace qelc {
namespace {

// Reads count consecutive rows starting at first. Blank ones are skipped and the order is kept: a,
// blank, b gives a list of two.
void readList(int first, int count, std::vector<std::string>& out) {
  out.clear();
  for (int n = 0; n < count; ++n) {
    std::string v = setting_string(first + n);
    if (!v.empty()) out.push_back(v);
  }
}

}  // namespace

bool loadSettingsFile(const std::string& path, CompilerSettings& out,
                      const std::function<void(const std::string&)>& report) {
  // A settings file named on the command line is relative to the current
  // directory, never to the Windows directory.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  // A false return, here or after a failed load, leaves out as it was, so the caller keeps its
  // earlier values.
  if (ec || !std::filesystem::is_regular_file(full, ec)) return false;
  if (!settings_load(full.string(), [&](const std::string& m) { report(m.substr(0, 1024)); }))
    return false;
  using namespace setting_row;
  out.generateDebugSymbols = setting_bool(KLC_GenerateDebugSymbols);
  out.reportUnusedVariables = setting_bool(KLC_ReportUnusedVariables);
  out.generateLineMarks = setting_bool(KLC_GenerateLineMarks);
  out.verbose = setting_int(KLC_Verbose);
  out.maxStringLength = setting_int(Task_MaxStringLength);
  out.stackDepth = setting_int(KLC_StackDepth);
  out.stackSize = setting_int(KLC_StackSize);
  out.listFileName = setting_string(KLC_ListFileName);
  out.longFileNameSupport = setting_int(KLC_LongFileNameSupport);
  readList(RLLs_RLL1, 16, out.rlls);
  readList(KLs_Lib1, 8, out.libs);
  readList(FunFileDirs_Dir1, 32, out.funDirs);
  readList(IncludeFileDirs_Dir1, 32, out.incDirs);
  readList(Consts_Const1, 16, out.consts);
  settings_free();
  return true;
}

}  // namespace qelc

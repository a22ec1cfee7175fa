/*
 * Describes the kinds of document the workbench knows and reads file-dialog filters. The one table
 * in DocTypes links each type to its extension, names and MIME type, and DocTypeForFile searches
 * it by the end of a path. ParseFilter stands apart and turns a filter string into names with
 * their patterns.
 */
#include "wbshell/doc_types.h"

#include "platform/text.h"

namespace wb {
namespace {

// The test on b covers text made of blanks only, where both searches find nothing.
std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

const std::vector<DocTypeInfo>& DocTypes() {
  static const std::vector<DocTypeInfo> kTypes = {
      {DocType::Chart, "Chart File", ".FLX", "QEL.FLXFiles", "application/x-qel-chart", 7},
      {DocType::Project, "workbench Project", ".gkp", "workbench.Project", "application/x-qel-project", 4},
      {DocType::Function, "QEL Function", ".fun", "QEL.Function", "text/x-qel-function", 2},
      {DocType::Declaration, "QEL Declaration", ".dec", "QEL.Declaration", "text/x-qel-declaration", 2},
      {DocType::Include, "QEL Include", ".inc", "QEL.Include", "text/x-qel-include", 2},
      {DocType::Program, "QEL Program", ".ks", "QEL.Program", "text/x-qel-program", 2},
      {DocType::ErrorFile, "Error File", ".Err", "QEL.ErrorFiles", "text/x-qel-errors", 6},
      {DocType::LogFile, "Log File", ".Log", "QEL.LogFiles", "text/x-qel-log", 5},
  };
  return kTypes;
}

// Both sides are lower-cased because the table mixes cases, as in ".FLX" and ".Err". The path must
// be longer than the extension, so a bare ".ks" has no type. The result points into the static
// table and must not be freed; null means no match.
const DocTypeInfo* DocTypeForFile(const std::string& path) {
  std::string lower = plat::Lower(path);
  for (const DocTypeInfo& t : DocTypes()) {
    std::string ext = plat::Lower(t.extension);
    if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return &t;
  }
  return nullptr;
}

// Reads name and pattern pairs, each part closed by "|". "Programs|*.ks; *.inc||" gives one
// filter, "Programs", with the patterns "*.ks" and "*.inc".
std::vector<FileFilter> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Text after the last bar is not collected, so a pair counts only when its pattern part has a
  // closing bar.
  for (std::size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
    parts.push_back(filter.substr(start, bar - start));
  std::vector<FileFilter> out;
  // An empty name ends the list, as the doubled bar at the end of a filter does.
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    FileFilter f{parts[i], {}};
    std::string patterns = parts[i + 1];
    std::size_t from = 0;
    for (;;) {
      std::size_t semi = patterns.find(';', from);
      std::string one = Trim(patterns.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
      if (!one.empty()) f.patterns.push_back(one);
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace wb

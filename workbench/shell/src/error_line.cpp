/*
 * Takes a line of compiler output to the place in the source that it names. ParseErrorLine cuts
 * the line into a program name, a file name and a line number, and GoToErrorLine uses these to
 * find or open a document through the DocumentFinder. The program is tried first, and the file
 * named in the line is the fallback, handled as a function.
 */
#include "wbshell/error_line.h"

#include <algorithm>
#include <cstdlib>

#include "platform/path.h"

namespace wb {
namespace {

constexpr const char kErrorMark[] = "Error:";

// The decimal number at the start of 'text', 0 when there is none.
int LeadingNumber(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// A name that starts with "/" after its separators are normalized is kept as it is; others are
// placed under the directory, unless that is empty.
std::string InDirectory(const std::string& directory, const std::string& name) {
  std::string path = plat::NormalizeSeparators(name);
  if (directory.empty() || (!path.empty() && path[0] == '/')) return path;
  return plat::JoinPath(directory, path);
}

bool FileExists(const std::string& path) { return !plat::ResolvePath(path).empty(); }

// The file an open document must be: the one found in 'directory' (any
// case), else the name as the line gives it.
std::string WantedFile(const std::string& directory, const std::string& name) {
  std::string found = plat::ResolvePath(InDirectory(directory, name));
  return found.empty() ? plat::NormalizeSeparators(name) : found;
}

}  // namespace

std::optional<ErrorLine> ParseErrorLine(const std::string& text) {
  if (text.find(kErrorMark) == std::string::npos) return std::nullopt;
  ErrorLine out;
  std::size_t open = text.find('(');
  if (open != std::string::npos) {
    std::size_t close = text.find(')', open + 1);
    // A missing ")" takes the rest of the text, which does no harm because the number ends at the
    // first character that is not a digit.
    out.line = LeadingNumber(text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  }
  // The program name is the text up to the first dot with ".ks" added, whatever extension the line
  // gave.
  out.program = text.substr(0, text.find('.')) + ".ks";
  out.file = text.substr(0, open);
  return out;
}

bool HasErrors(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.find(kErrorMark) != std::string::npos; });
}

bool GoToErrorLine(const std::string& text, const std::string& directory, DocumentFinder& documents) {
  std::optional<ErrorLine> error = ParseErrorLine(text);
  if (!error) return false;
  // The message counts lines from 1 and GotoLine gets one less, so 7 is passed as 6.
  int line = error->line - 1;
  int doc = documents.FindOpen(DocType::Program, WantedFile(directory, error->program));
  // An open program is used without looking at the disk; only when there is none must the file
  // exist to be opened.
  if (doc < 0) {
    std::string path = InDirectory(directory, error->program);
    if (FileExists(path)) doc = documents.Open(plat::ResolvePath(path), DocType::Program);
  }
  if (doc < 0) {
    std::string path = InDirectory(directory, error->file);
    // The function's file must exist even if its document is already open, unlike the program
    // above.
    if (!FileExists(path)) return false;
    doc = documents.FindOpen(DocType::Function, WantedFile(directory, error->file));
    if (doc < 0) doc = documents.Open(plat::ResolvePath(path), DocType::Function);
  }
  if (doc < 0) return false;
  documents.GotoLine(doc, line);
  return true;
}

}  // namespace wb

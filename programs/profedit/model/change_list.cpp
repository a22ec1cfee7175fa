/*
 * Compares and merges profile files line by line, using sets of line keys for lookup and a second
 * pass over the files for output, which keeps the lines in file order. CreateChangeList writes the
 * difference that WriteMergeFile later applies to the baseline. Output is gathered in a
 * CLineWriter and reaches the disk only in Close, so a failed read leaves the target file
 * untouched.
 */
#include "change_list.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "error_text.h"
#include "platform/error.h"
#include "platform/path.h"
#include "profile_files.h"
#include "profile_lines.h"

namespace profedit {
namespace {

constexpr const char kDeltaOpenFailed[] = "CreateDeltaFile: Cannot open file %s. %s";
constexpr const char kDeltaCreateFailed[] = "CreateDeltaFile: Cannot create file %s. %s";
constexpr const char kMergeOpenFailed[] = "MergeChanges: Cannot open file %s. %s";
constexpr const char kMergeCreateFailed[] = "MergeChanges: Cannot create temp file %s. %s";
constexpr char kRemovedMark = '-';

// Written output: a last line without its line end gets one. The file is
// replaced whole at the end, so a kill or a full disk leaves the old one.
class CLineWriter {
 public:
  // Keeps the two pointers without copying the text, so both must outlive the writer.
  CLineWriter(const char* path, const char* failFormat) : m_path(path), m_failFormat(failFormat) {}
  void Write(std::string_view prefix, std::string_view text, std::string_view lineEnd) {
    m_text.append(prefix).append(text).append(lineEnd.empty() ? std::string_view("\n") : lineEnd);
  }
  bool Close() {
    if (plat::WriteFileAtomic(m_path, m_text)) return true;
    return ShowError(Printf(m_failFormat, m_path, SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
  }

 private:
  const char* m_path;
  const char* m_failFormat;
  std::string m_text;
};

bool CollectKeys(const char* path, const char* failFormat, LineKeySet& keys) {
  // Ignored lines enter the set too; CreateChangeList filters them when it writes.
  return ForEachLine(path, failFormat, [&](std::string_view text, std::string_view) { keys.insert(LineKey(text)); });
}

}  // namespace

// Both sets must be complete before the first line is written, as a line may match anywhere in the
// other file. A profile of A, B against a baseline of B, C gives "A" and "-C".
bool CreateChangeList() {
  LineKeySet profileKeys, scanKeys;
  if (!CollectKeys(kProfileText, kDeltaOpenFailed, profileKeys) ||
      !CollectKeys(kScanBaseline, kDeltaOpenFailed, scanKeys))
    return false;
  CLineWriter out(kChangeList, kDeltaCreateFailed);
  bool read = ForEachLine(kProfileText, kDeltaOpenFailed, [&](std::string_view text, std::string_view end) {
    if (!IsIgnoredLine(text) && !scanKeys.contains(LineKey(text))) out.Write({}, text, end);
  });
  read = read && ForEachLine(kScanBaseline, kDeltaOpenFailed, [&](std::string_view text, std::string_view end) {
    // The mark is a single char without a terminator, so its length is given.
    if (!IsIgnoredLine(text) && !profileKeys.contains(LineKey(text))) out.Write({&kRemovedMark, 1}, text, end);
  });
  return read && out.Close();
}

// Applying "A" and "-C" to a baseline of B, C gives B, A: added lines go to the end. One removal
// drops every equal line of the baseline.
bool WriteMergeFile() {
  LineKeySet removed;
  const bool delta = ForEachLine(kChangeList, kMergeOpenFailed, [&](std::string_view text, std::string_view) {
    if (!text.empty() && text.front() == kRemovedMark) removed.insert(LineKey(text.substr(1)));
  });
  if (!delta || !WithinLineLimit(kScanBaseline, kMergeOpenFailed)) return false;
  CLineWriter out(kMergeFile, kMergeCreateFailed);
  bool read = ForEachLine(kScanBaseline, kMergeOpenFailed, [&](std::string_view text, std::string_view end) {
    if (!removed.contains(LineKey(text))) out.Write({}, text, end);
  });
  read = read && ForEachLine(kChangeList, kMergeOpenFailed, [&](std::string_view text, std::string_view end) {
    if (text.empty() || text.front() != kRemovedMark) out.Write({}, text, end);
  });
  return read && out.Close();
}

}  // namespace profedit

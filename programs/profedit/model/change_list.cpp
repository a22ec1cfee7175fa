#include "change_list.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "error_text.h"
#include "platform/error.h"
#include "profile_files.h"
#include "profile_lines.h"

namespace profedit {
namespace {

constexpr const char kDeltaOpenFailed[] = "CreateDeltaFile: Cannot open file %s. %s";
constexpr const char kDeltaCreateFailed[] = "CreateDeltaFile: Cannot create file %s. %s";
constexpr const char kMergeOpenFailed[] = "MergeChanges: Cannot open file %s. %s";
constexpr const char kMergeCreateFailed[] = "MergeChanges: Cannot create temp file %s. %s";
constexpr char kRemovedMark = '-';

// Written output: a last line without its line end gets one.
class CLineWriter {
 public:
  bool Create(const char* path, const char* failFormat) {
    m_file = std::fopen(path, "wb");
    if (!m_file) return ShowError(Printf(failFormat, path, SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
    m_path = path;
    return true;
  }
  ~CLineWriter() {
    if (m_file) std::fclose(m_file);
  }
  void Write(std::string_view prefix, std::string_view text, std::string_view lineEnd) {
    Put(prefix);
    Put(text);
    Put(lineEnd.empty() ? std::string_view("\n") : lineEnd);
  }
  bool Close() {
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (m_ok && closed) return true;
    return ShowError(Printf("Unable to write file '%s'. %s", m_path.c_str(),
                            SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
  }

 private:
  void Put(std::string_view bytes) {
    if (!bytes.empty()) m_ok = m_ok && std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
  }

  std::FILE* m_file = nullptr;
  std::string m_path;
  bool m_ok = true;
};

bool CollectKeys(const char* path, const char* failFormat, LineKeySet& keys) {
  return ForEachLine(path, failFormat, [&](std::string_view text, std::string_view) { keys.insert(LineKey(text)); });
}

}  // namespace

bool CreateChangeList() {
  LineKeySet profileKeys, scanKeys;
  if (!CollectKeys(kProfileText, kDeltaOpenFailed, profileKeys) ||
      !CollectKeys(kScanBaseline, kDeltaOpenFailed, scanKeys))
    return false;
  CLineWriter out;
  if (!out.Create(kChangeList, kDeltaCreateFailed)) return false;
  bool read = ForEachLine(kProfileText, kDeltaOpenFailed, [&](std::string_view text, std::string_view end) {
    if (!IsIgnoredLine(text) && !scanKeys.contains(LineKey(text))) out.Write({}, text, end);
  });
  read = read && ForEachLine(kScanBaseline, kDeltaOpenFailed, [&](std::string_view text, std::string_view end) {
    if (!IsIgnoredLine(text) && !profileKeys.contains(LineKey(text))) out.Write({&kRemovedMark, 1}, text, end);
  });
  return out.Close() && read;
}

bool WriteMergeFile() {
  LineKeySet removed;
  const bool delta = ForEachLine(kChangeList, kMergeOpenFailed, [&](std::string_view text, std::string_view) {
    if (!text.empty() && text.front() == kRemovedMark) removed.insert(LineKey(text.substr(1)));
  });
  if (!delta || !WithinLineLimit(kScanBaseline, kMergeOpenFailed)) return false;
  CLineWriter out;
  if (!out.Create(kMergeFile, kMergeCreateFailed)) return false;
  bool read = ForEachLine(kScanBaseline, kMergeOpenFailed, [&](std::string_view text, std::string_view end) {
    if (!removed.contains(LineKey(text))) out.Write({}, text, end);
  });
  read = read && ForEachLine(kChangeList, kMergeOpenFailed, [&](std::string_view text, std::string_view end) {
    if (text.empty() || text.front() != kRemovedMark) out.Write({}, text, end);
  });
  return out.Close() && read;
}

}  // namespace profedit

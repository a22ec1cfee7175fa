// The server's log: WYX.log in LogDir, its rollover into WYX_First.log and
// WYX_Prev.log, and the saves that clients ask for.
#pragma once
#include "log_settings.h"
#include "log_stream.h"

#include <cstdarg>
#include <cstdint>
#include <string>

class CServerLogFile {
 public:
  explicit CServerLogFile(LogSettings settings);
  ~CServerLogFile() { Close(); }

  // Start of a run: the log opened (emptied unless LogFileAppend), the
  // banner written, the rollover files of an earlier run deleted.
  bool Open();
  void WriteServerLine(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // A client's line, already ending in CR LF, written as it is.
  void WriteClientLine(const std::u16string& text);
  // A client's save request: the target must name a file in LogDir.
  bool SaveAs(const std::u16string& target, bool overwrite);
  // Writes the end line and closes; nothing when the log is not open.
  void Close();

  const std::string& LogDir() const { return logDir_; }
  const std::string& LogPath() const { return logPath_; }
  bool SizeChecksEnabled() const { return sizeChecks_; }

 private:
  void Write(const std::u16string& text);
  bool Put(const std::u16string& text, std::int64_t before);
  bool ReportLoss();
  static std::u16string StampedLine(const char* fmt, va_list ap);
  static std::u16string LossLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  bool CheckSize(std::int64_t before);
  bool SaveAndRename(const std::string& target, bool overwrite);
  bool StopSizeChecks(const std::string& line);
  void WriteBanner();
  void DeleteOldFile(const std::string& path);
  std::string TargetInLogDir(const std::u16string& name) const;

  LogSettings settings_;
  LogStream stream_;
  std::string logDir_, logPath_, prevPath_, firstPath_;
  bool firstOverflowPending_ = true;
  bool sizeChecks_ = true;
  unsigned long lost_ = 0;   // lines not written since the last that was
  int lostError_ = 0;
};

// LogDir as a folder here: backslashes are separators; a relative folder,
// or one with a drive letter (dropped), lies in the Windows directory.
std::string ResolveLogDir(const std::string& setting);

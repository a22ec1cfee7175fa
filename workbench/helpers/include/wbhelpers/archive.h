// Failures of reading and writing project-style files, with the texts the
// messages show.
#pragma once
#include <stdexcept>
#include <string>

namespace wb {

enum ArchiveCause {
  kArchiveNoError = 0,
  kArchiveUnspecified = 1,
  kArchiveWriteWhileLoading = 2,
  kArchiveEndOfFile = 3,
  kArchiveReadWhileStoring = 4,
  kArchiveInvalidFormat = 5,
  kArchiveWrongType = 6,
  kArchiveWrongVersion = 7,
};

class ArchiveError : public std::runtime_error {
 public:
  explicit ArchiveError(int cause);
  int cause() const { return cause_; }

 private:
  int cause_;
};

// "Reached end of file while reading an object." and the like; "Cause=%d"
// for a number outside the table.
std::string ArchiveCauseText(int cause);
// "File not found" and the like, for the causes of file failures.
std::string FileCauseText(int cause);

// Why a file could not be opened, read or written, from its errno value:
// the file cause's text ("File not found", "Access denied", ...), else the
// system's own.
std::string FileErrorText(int error);

// Message box "Error reading file <path> (<context>): <cause text>." (or
// "writing"), the full stop not doubled after a cause text's own.
void ReportArchiveError(const ArchiveError& error, bool loading, const std::string& path,
                        const std::string& context);
// The same for a file that could not be opened, read or written.
void ReportFileError(int error, bool loading, const std::string& path, const std::string& context);

// "Cannot write [<section>] <key> into <path>: <cause text>." for a settings
// write that failed ("[<section>]" alone for a whole section).
std::string SettingsWriteErrorText(int error, const std::string& section, const std::string& key,
                                   const std::string& path);
// That text in the workbench's error box.
void ReportSettingsWriteError(int error, const std::string& section, const std::string& key,
                              const std::string& path);

}  // namespace wb

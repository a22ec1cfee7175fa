/*
 * Turns archive causes and errno values into message texts and shows those texts in message boxes.
 * Archive causes index one text table directly. An errno value is first mapped to a file cause,
 * which indexes the second table, and falls back to the system's text when no mapping exists. The
 * reporting functions then wrap the chosen text in a sentence and take care that it ends in a
 * single full stop.
 */
#include "wbhelpers/archive.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/debug.h"
#include "platform/text.h"

namespace wb {
namespace {

// Indexed by ArchiveCause, so entry order must follow the enum: kArchiveInvalidFormat is 5 and
// picks "Invalid file format.".
constexpr const char* kArchiveCauses[] = {
    "(No error)",
    "Unspecified error.",
    "Tried to write into an archive opened for loading.",
    "Reached end of file while reading an object.",
    "Tried to read from an archive opened for storing.",
    "Invalid file format.",
    "Tried to read an object into an object of the wrong type.",
    "Tried to read an object with a different version of the class.",
};

// Indexed by file cause number; FileCause names the positions the errno table uses, so inserting a
// text in the middle would shift them.
constexpr const char* kFileCauses[] = {
    "(No error)",        "Unknown error",  "File not found",
    "Path not found",    "Too many files open",
    "Access denied",     "Bad handle",     "Cannot delete current directory",
    "Directory full",    "Seek error",     "Hardware error",
    "Sharing violation", "Lock conflict",  "Disk full",
    "End of file",
};

// N comes from the table itself, so a longer table needs no other change. The sign is tested
// before the cast, so -1 gives "Cause=-1" instead of becoming a huge index.
template <std::size_t N>
std::string CauseText(const char* const (&table)[N], int cause) {
  if (cause >= 0 && static_cast<std::size_t>(cause) < N) return table[cause];
  return plat::Format("Cause=%d", cause);
}

enum FileCause {
  kFileNotFound = 2,
  kFilePathNotFound = 3,
  kFileTooManyOpen = 4,
  kFileAccessDenied = 5,
  kFileBadHandle = 6,
  kFileDiskFull = 13,
};

struct ErrnoCause {
  int error;
  FileCause cause;
};
// Several errno values may share a cause: EACCES, EPERM, EISDIR and EROFS all end as "Access
// denied".
constexpr ErrnoCause kErrnoCauses[] = {
    {ENOENT, kFileNotFound},     {ENOTDIR, kFilePathNotFound}, {EMFILE, kFileTooManyOpen},
    {ENFILE, kFileTooManyOpen},  {EACCES, kFileAccessDenied},  {EPERM, kFileAccessDenied},
    {EISDIR, kFileAccessDenied}, {EROFS, kFileAccessDenied},   {EBADF, kFileBadHandle},
    {ENOSPC, kFileDiskFull},     {EDQUOT, kFileDiskFull},
};

// The archive texts mostly carry their own full stop and the file texts do not, so both kinds can
// share one message format.
const char* FullStopAfter(const std::string& why) { return why.ends_with('.') ? "" : "."; }

void Report(bool loading, const std::string& path, const std::string& context, const std::string& why) {
  const char* stop = FullStopAfter(why);
  std::string text = plat::Format("Error %s file %s (%s): %s%s", loading ? "reading" : "writing", path.c_str(),
                                  context.c_str(), why.c_str(), stop);
  MessageBox(0, text.c_str(), "workbench", MB_OK);
}

}  // namespace

// The text goes to the base class for what(); the number is kept so that reports can look the text
// up again.
ArchiveError::ArchiveError(int cause) : std::runtime_error(ArchiveCauseText(cause)), cause_(cause) {}

std::string ArchiveCauseText(int cause) { return CauseText(kArchiveCauses, cause); }
std::string FileCauseText(int cause) { return CauseText(kFileCauses, cause); }

std::string FileErrorText(int error) {
  for (const ErrnoCause& c : kErrnoCauses)
    if (c.error == error) return FileCauseText(c.cause);
  // Reached for an errno value without a mapping, such as EIO. The returned string is a copy,
  // independent of strerror's buffer.
  return std::strerror(error);
}

void ReportArchiveError(const ArchiveError& error, bool loading, const std::string& path,
                        const std::string& context) {
  Report(loading, path, context, ArchiveCauseText(error.cause()));
}

void ReportFileError(int error, bool loading, const std::string& path, const std::string& context) {
  Report(loading, path, context, FileErrorText(error));
}

std::string SettingsWriteErrorText(int error, const std::string& section, const std::string& key,
                                   const std::string& path) {
  const std::string why = FileErrorText(error);
  // Section "View" with key "Zoom" gives "[View] Zoom"; an empty key gives "[View]".
  const std::string entry = key.empty() ? "[" + section + "]" : "[" + section + "] " + key;
  return plat::Format("Cannot write %s into %s: %s%s", entry.c_str(), path.c_str(), why.c_str(), FullStopAfter(why));
}

void ReportSettingsWriteError(int error, const std::string& section, const std::string& key,
                              const std::string& path) {
  MessageBox(0, SettingsWriteErrorText(error, section, key, path).c_str(), "workbench", MB_OK | MB_ICONERROR);
}

}  // namespace wb

/*
 * Copies single files or the direct files of a folder, matching existing names without regard to
 * case. Both public functions locate their paths first and use the thread's last error to tell a
 * missing target from one that cannot be accessed. Each failure path leaves its reason in that
 * last error before the error box is built, because the box text is read from there.
 */
#include "wbhelpers/file_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/path.h"
#include "platform/text.h"
#include "wbhelpers/error_code.h"

namespace fs = std::filesystem;

namespace wb {
namespace {

// The first %s of the format receives the last error's text, then come the paths. A format with
// one path leaves the empty b unused.
void ShowError(const char* format, const std::string& a, const std::string& b = {}) {
  std::string text = plat::Format(format, FormatErrorCode(-1).c_str(), a.c_str(), b.c_str());
  MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONERROR);
}

void SetLastErrorFrom(const std::error_code& ec) { SetLastError(plat::ErrnoToWin(ec.value())); }

// The file or folder on disk for p (case-insensitive match), or p itself with
// the last error set when there is none.
bool Locate(const std::string& p, std::string& found) {
  // On failure 'found' still holds a usable path, the one to create or to show in a message. The
  // stat call is there to obtain the reason for the failure.
  found = plat::ResolvePath(p);
  if (!found.empty()) return true;
  found = plat::ResolveForCreate(p);
  struct stat st;
  SetLastError(::stat(found.c_str(), &st) == 0 ? ERROR_SUCCESS : plat::ErrnoToWin(errno));
  return false;
}

}  // namespace

bool CopyOneFile(const std::string& name, const std::string& srcDir, const std::string& dstDir) {
  std::string dst, src;
  if (Locate(plat::JoinPath(dstDir, name), dst)) return true;
  // Only "not found" means the target is free to create; another error, such as denied access,
  // ends the copy here.
  if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    ShowError("Error %s occurred while attempting to access destination file '%s'", dst);
    return false;
  }
  if (!Locate(plat::JoinPath(srcDir, name), src)) {
    ShowError("Error %s occurred while attempting to access source file'%s'", src);
    return false;
  }
  // Regular files only, never waiting on a FIFO at either end, and never
  // over a file that appeared under the target's name meanwhile.
  if (const int err = plat::CopyRegularFile(src, dst, false)) {
    // The copy reports an errno value through its result, so it must be converted and stored
    // before ShowError reads the last error.
    SetLastError(plat::ErrnoToWin(err));
    ShowError("Error %s occurred while attempting to copy '%s' to '%s'", src, dst);
    return false;
  }
  return true;
}

bool CopyDirectoryFiles(const std::string& srcDir, const std::string& dstDir) {
  std::string src, dst;
  std::error_code ec;
  if (!Locate(srcDir, src) || !fs::is_directory(src)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PATH_NOT_FOUND);
    ShowError("Error %s occurred while accessing directory '%s'", src);
    return false;
  }
  if (!Locate(dstDir, dst)) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
      ShowError("Error %s occurred while accessing directory '%s'", dst);
      return false;
    }
    // Creates one level only; the parent of dstDir must exist already.
    if (!fs::create_directory(dst, ec)) {
      SetLastErrorFrom(ec);
      ShowError("Error %s occurred while creating directory '%s'", dst);
      return false;
    }
  }
  // Names are collected before copying starts, so files created by the copy cannot turn up in the
  // listing.
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(src, ec))
    if (!e.is_directory()) names.push_back(e.path().filename().string());
  // Files copied before a failure stay in place, and a repeated call passes over them as existing
  // destinations.
  for (const std::string& name : names)
    if (!CopyOneFile(name, src, dst)) return false;
  return true;
}

}  // namespace wb

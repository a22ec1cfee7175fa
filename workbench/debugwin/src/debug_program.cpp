/*
 * Locates a program's file on disk, loads its symbols and keeps the outcome, and tracks the run
 * state of a task. CPymProg takes its search directories from KXDIR unless the caller passes them,
 * and its text getters return a readable placeholder when symbols are absent. CDebugTask drops its
 * stop data once it is no longer paused.
 */
#include "debugwin/debug_program.h"

#include <sys/stat.h>

#include <cstdlib>

#include "debugwire/dbg_types.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

bool IsPlainFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsRooted(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  // A drive needs a slash after the colon: "c:/x" is rooted, while "c:x" is searched for in the
  // directories.
  return name.size() > 2 && name[1] == ':' && (name[2] == '/' || name[2] == '\\');
}

}  // namespace

std::string FindProgramFile(const std::string& name, const std::string& kxdir) {
  std::string wanted = name.substr(0, kProgramNameLimit);
  if (IsRooted(wanted)) {
    std::string found = plat::ResolvePath(wanted);
    return !found.empty() && IsPlainFile(found) ? found : std::string();
  }
  std::string dirs = kxdir.empty() ? "./" : kxdir;
  // Directories are tried from left to right and the first match wins. For "a;;b" the pieces are
  // "a", an empty one that is skipped, and "b"; at then becomes 5, past the size of 4, and the
  // loop ends.
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(';', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    if (!dir.empty()) {
      std::string found = plat::ResolvePath(plat::JoinPath(dir, wanted));
      if (!found.empty() && IsPlainFile(found)) return found;
    }
    at = end + 1;
  }
  return {};
}

CPymProg::CPymProg(std::u16string name) : name_(std::move(name)) {
  if (!name_.empty()) name_[0] = plat::U16Upper(name_.substr(0, 1))[0];
}

bool CPymProg::LoadSymbols() {
  const char* kxdir = std::getenv("KXDIR");
  return LoadSymbols(kxdir ? kxdir : "");
}

bool CPymProg::LoadSymbols(const std::string& kxdir) {
  // One attempt per object: a failed load is remembered too, and later calls return false without
  // looking at the disk.
  if (loadTried_) return symbolsLoaded_;
  loadTried_ = true;
  std::string name = plat::U16ToUtf8(name_);
  path_ = FindProgramFile(name, kxdir);
  if (path_.empty()) {
    error_ = name + ".kx: File not found";
    return false;
  }
  if (!file_.Open(path_) || !file_.LoadSymbolTable()) {
    error_ = file_.GetLastErrorText();
    return false;
  }
  symbolsLoaded_ = true;
  error_ = "(No error)";
  return true;
}

std::string CPymProg::ErrorText() const { return error_.empty() ? "(No error details available)" : error_; }

std::u16string CPymProg::SourceFileText(int file) {
  if (!symbolsLoaded_) return u"(No symbols)";
  kx::FileSymbol info;
  return file_.GetFileInfo(file, info) ? info.name : u"(Error)";
}

std::u16string CPymProg::CompileDirText() {
  std::u16string dir = symbolsLoaded_ ? file_.GetCurrDir() : std::u16string();
  return dir.empty() ? u"(Dir==NULL)" : dir;
}

void CDebugTask::SetState(std::int32_t s) {
  state = s;
  // A stop offset has meaning only while paused, so a caller must set it after this call.
  if (s != dbg::kTaskPaused) {
    stopOffset = -1;
    canStepOut = false;
  }
}

bool CDebugTask::Paused() const { return state == dbg::kTaskPaused; }

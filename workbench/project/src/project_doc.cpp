/*
 * Holds the open project in memory and keeps its tree, settings file and line database in step
 * with its file list. Opening reads the file into file_, derives the names and paths from where it
 * lies, and builds the tree. AddFile and RemoveFile change the list, rebuild the tree and set the
 * modified flag, which a successful open or save clears. Saving updates the database before the
 * project file, so a failed table update leaves the project file as it was.
 */
#include "wbproject/project_doc.h"

#include <algorithm>
#include <cerrno>

#include "platform/debug.h"
#include "platform/path.h"
#include "platform/text.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/file_identity.h"
#include "wbhelpers/project_files.h"

namespace wb {
namespace {

// Only the text is lowered, so the part must be passed in lower case. It matches anywhere in the
// text, not just at the end.
bool Has(const std::string& text, const char* part) {
  return plat::Lower(text).find(part) != std::string::npos;
}

int Box(const std::string& text, unsigned type) { return MessageBox(0, text.c_str(), "workbench", type); }

// Asks to convert an old file (or says why it cannot be) before it is read.
void OfferConversion(const std::string& path) {
  bool readOnly = IsFileReadOnly(path);
  if (readOnly)
    Box(plat::Format("Project file %s is read-only. Changes to the project will not be saved.\n", path.c_str()),
        MB_OK | MB_ICONINFORMATION);
  if (!IsOldProject(path)) return;
  std::string text = plat::Format("%s was created with a previous version of the workbench.\n", path.c_str());
  if (readOnly) {
    Box(text + "However, this file is read-only and cannot be upgraded.\n" +
            "We recommend that you exit workbench and allow write access to the file for changes/upgrade.\n",
        MB_OK | MB_ICONINFORMATION);
  } else if (Box(text + "Would you like to convert the file now?\n", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    // The result is not looked at: opening goes on with the file as it now is on disk, converted
    // or not.
    CProjectDoc::ConvertOldProject(path);
  }
}

}  // namespace

bool CProjectDoc::LoadFile(const std::string& path) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) {
    ReportFileError(errno, true, path, "ProjectDoc");
    return false;
  }
  // Parsing fills a local object that replaces file_ only when the whole file was read, so a
  // failure leaves the current project untouched.
  ProjectFile loaded;
  try {
    ReadProjectFile(bytes, path, loaded);
  } catch (const ArchiveError& e) {
    ReportArchiveError(e, true, path, "ProjectDoc");
    return false;
  }
  file_ = std::move(loaded);
  return true;
}

bool CProjectDoc::OnOpenDocument(const std::string& path) {
  std::string full = plat::ResolvePath(path);
  // A path that does not resolve is still passed on, so that LoadFile can report the failure with
  // its name.
  if (full.empty()) full = plat::NormalizeSeparators(path);
  OfferConversion(full);
  if (!LoadFile(full)) return false;
  // Must follow the load, as it works on the settings name and the entries just read.
  SetProjectPath(full);
  plat::RemoveStaleTemporaries(projectDir_);   // of saves killed in an earlier run
  modified_ = false;
  tree_.LoadState(pathName_);
  return true;
}

void CProjectDoc::OnCloseDocument() {
  // The state has to be saved while the tree still exists. Clearing the tree then matters for the
  // next open: RebuildTree saves the current tree under the new path first, and an empty tree
  // writes nothing.
  if (!pathName_.empty()) tree_.SaveState(pathName_);
  file_.entries.clear();
  tree_.Clear();
}

void CProjectDoc::SetProjectPath(const std::string& fullPath) {
  // One name however the project was reached: runs and the debugger change
  // to its folder, and the recent-file list must still find it from anywhere.
  pathName_ = CanonicalPath(fullPath);
  projectDir_ = plat::DirName(pathName_);
  title_ = plat::BaseName(pathName_);
  std::size_t dot = title_.rfind('.');
  // The base name comes from the file's own name and replaces the stored one: "loop.gkp" gives
  // "loop". Without a dot the whole title is used. DatabasePath() therefore follows a renamed
  // project file.
  file_.szProjectBaseName = title_.substr(0, dot);
  // Called again with the same name because settingsPath_ depends on the folder that was just set.
  if (!file_.szSettingsFilename.empty()) SetSettingsFilename(file_.szSettingsFilename);
  if (file_.entries.empty()) file_.entries.push_back(title_);
  RebuildTree();
}

void CProjectDoc::SetSettingsFilename(const std::string& name) {
  file_.szSettingsFilename = name;
  settingsPath_ = plat::JoinPath(projectDir_, plat::NormalizeSeparators(name));
}

std::string CProjectDoc::DatabasePath() const {
  return plat::JoinPath(projectDir_, file_.szProjectBaseName + ".mdb");
}

void CProjectDoc::RebuildTree() {
  // Build makes all nodes collapsed, so the expanded ones go through the state file and are
  // restored by label.
  if (!pathName_.empty()) tree_.SaveState(pathName_);
  tree_.Build(file_.entries, pluginFolder_);
  if (!pathName_.empty()) tree_.LoadState(pathName_);
}

void CProjectDoc::AddFile(const std::string& entry, const std::string& target, bool rewriteSettings) {
  std::string lowerEntry = plat::Lower(entry), lowerTarget = plat::Lower(target);
  std::vector<std::string>& list = file_.entries;
  // These targets mean the project itself: the entry goes to the end of the list. The limit on
  // plug-ins and the test for duplicates, which ignores case, apply only here. An entry refused by
  // either returns early, with no rebuild and no modified flag.
  if (lowerTarget.empty() || Has(lowerTarget, "project ") || Has(lowerTarget, ".gkp")) {
    if (Has(lowerEntry, ".dll")) {
      if (CountPlugins() >= kMaxPlugins) return;
      for (const std::string& e : list)
        if (Has(e, ".dll") && plat::Lower(e) == lowerEntry) return;
    }
    list.push_back(entry);
  } else {
    // The target may be a tree label: "Application Loop" becomes "loop" and matches the entry
    // "Loop.ks" by the part before its first dot.
    std::size_t blank = lowerTarget.find(' ');
    std::string app = blank == std::string::npos ? lowerTarget : lowerTarget.substr(blank + 1);
    auto found = std::find_if(list.begin(), list.end(), [&](const std::string& e) {
      std::size_t dot = e.find('.');
      return dot != std::string::npos && plat::Lower(e.substr(0, dot)) == app;
    });
    // Inserting directly after the match puts the file under that application, since the tree goes
    // by list order. If nothing matches, the entry goes to the end.
    if (found != list.end() && found + 1 != list.end())
      list.insert(found + 1, entry);
    else
      list.push_back(entry);
  }
  RebuildTree();
  if (rewriteSettings) WritePluginSettings();
  modified_ = true;
}

void CProjectDoc::RemoveFile(const std::string& entry) {
  // With no hook set, a program is removed without asking.
  if (Has(entry, ".ks") && confirmRemoveProgram && !confirmRemoveProgram(entry)) return;
  std::vector<std::string>& list = file_.entries;
  auto found = std::find_if(list.begin(), list.end(), [&](const std::string& e) { return plat::IEquals(e, entry); });
  // Only the first match is erased, so a duplicate entry stays in the list.
  if (found != list.end()) list.erase(found);
  RebuildTree();
  WritePluginSettings();
  modified_ = true;
}

bool CProjectDoc::FindItemByName(const std::string& name) const {
  return std::any_of(file_.entries.begin(), file_.entries.end(),
                     [&](const std::string& e) { return plat::IEquals(e, name); });
}

int CProjectDoc::CountPlugins() const {
  return static_cast<int>(std::count_if(file_.entries.begin(), file_.entries.end(),
                                         [](const std::string& e) { return Has(e, ".dll"); }));
}

// Finds the plug-in with zero-based number n. The counter drops only at ".dll" entries: with
// a.dll, b.ks and c.dll, n = 1 gives c.dll. False past the last one is what ends the loop in
// WritePluginSettings.
bool CProjectDoc::GetPlugin(int n, std::string& out) const {
  for (const std::string& e : file_.entries)
    if (Has(e, ".dll") && n-- == 0) {
      out = e;
      return true;
    }
  return false;
}

bool CProjectDoc::OnSaveDocument(const std::string& path) {
  std::string target = plat::ResolveForCreate(plat::NormalizeSeparators(path));
  if (IsFileReadOnly(target)) {
    // A read-only file fails the save either way, but the user is told only when there are changes
    // to lose.
    if (modified_) Box(plat::Format("Cannot save changes, file %s is read-only", target.c_str()), MB_OK | MB_ICONERROR);
    return false;
  }
  if (!UpdateProgramsTable()) return false;
  if (!plat::WriteFileAtomic(target, WriteProjectFile(file_))) {
    ReportFileError(errno, false, target, "ProjectDoc");
    return false;
  }
  modified_ = false;
  return true;
}

}  // namespace wb

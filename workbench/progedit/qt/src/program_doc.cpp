/*
 * Loads, reloads and saves a program's text, with questions to the user before characters or
 * another program's changes are lost. OnSaveDocument and SaveAs both refuse an existing read-only
 * file and then go through Write, which asks, saves and, if characters were lost, reads the file
 * back. They share the stamp in disk_: a successful open or a save to the document's own file
 * renews it, and ChangeOnDisk compares it with the file as it stands.
 */
#include "progeditqt/program_doc.h"

#include <sys/stat.h>

#include "debugwinqt/qel_colour_lex.h"
#include "editor/editor_messages.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/text.h"
#include "progedit/editor_rules.h"

namespace {

// A path where stat fails, such as that of a new file, counts as not read-only, so a save can go
// on to create it.
bool ExistingReadOnly(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && plat::HasReadOnlyAttribute(path);
}

}  // namespace

editor::CSourceLex<char16_t>* ProgramDoc::GetLexer() { return &SharedQelLexer(); }

bool ProgramDoc::OnOpenDocument(const std::string& path) {
  // Noted before the read: a change while it reads counts as a change.
  const wb::FileStamp before = wb::StampOf(path);
  if (!CSourceDocTemplMfc::OnOpenDocument(path)) return false;
  openingPath_ = path;
  disk_ = before;
  return true;
}

ProgramDoc::DiskChange ProgramDoc::ChangeOnDisk() const {
  if (GetPathName().empty()) return DiskChange::None;
  const wb::FileStamp now = wb::StampOf(GetPathName());
  if (now == disk_) return DiskChange::None;
  return now.exists ? DiskChange::Changed : DiskChange::Removed;
}

bool ProgramDoc::Reload() {
  // The opening path is copied because OnOpenDocument overwrites it; a reload puts the earlier
  // value back.
  const std::string path = GetPathName(), opening = openingPath_;
  if (!OnOpenDocument(path)) return false;
  openingPath_ = opening;
  UpdateAllViews(nullptr, 0, nullptr);
  return true;
}

bool ProgramDoc::ConfirmOverwrite(const std::string& path) {
  // Asks only when the target is the document's own file and that file has changed; a removed file
  // or another path passes without a question.
  if (!wb::SameFile(path, GetPathName()) || ChangeOnDisk() != DiskChange::Changed) return true;
  const std::string text = plat::Format(
      "%s has been changed outside the workbench since it was opened or saved here. Save over it?", path.c_str());
  return editor::ShowMessage(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

bool ProgramDoc::CheckAnsiSave(bool& lost) {
  lost = false;
  if (m_bUnicode) return true;
  std::vector<std::u16string> lines;
  for (int i = 0; i < GetLineCount(); ++i) lines.emplace_back(LineText(i));
  if (!LosesCharactersAsAnsi(lines)) return true;
  const std::string text = plat::Format(
      "The file \"%s\" contains Unicode characters which will be lost if it is saved in the current ANSI format. "
      "\nTo preserve the Unicode characters click 'Cancel', select 'Save As...' from the 'File' menu and then "
      "select 'Unicode' for the 'Format'. \nClick 'Ok' to continue saving and lose the characters.",
      openingPath_.c_str());
  if (editor::ShowMessage(text, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return false;
  lost = true;
  return true;
}

bool ProgramDoc::Write(const std::string& path) {
  bool lost = false;
  // Both questions come before the write, so a refusal leaves the file as it is.
  if (!ConfirmOverwrite(path) || !CheckAnsiSave(lost)) return false;
  if (!CSourceDocTemplMfc::OnSaveDocument(path)) return false;
  if (lost) {
    // Show what the file now holds.
    const std::string keep = GetPathName();
    Clear();
    Load(path);
    SetPathName(keep);
    UpdateAllViews(nullptr, 0, nullptr);
  }
  // A save to another path leaves the stamp alone, since it describes the file at GetPathName();
  // SaveAs renews it after switching the path.
  if (wb::SameFile(path, GetPathName())) disk_ = wb::StampOf(path);
  return true;
}

bool ProgramDoc::OnSaveDocument(const std::string& path) {
  // An unmodified document counts as saved without touching the file.
  if (!IsModified()) return true;
  if (ExistingReadOnly(path)) {
    editor::ShowMessage(plat::Format("Cannot save. File %s is read-only.", path.c_str()), MB_OK | MB_ICONERROR);
    return false;
  }
  return Write(path);
}

bool ProgramDoc::SaveAs(const std::string& path, bool unicode) {
  m_bUnicode = unicode;
  if (ExistingReadOnly(path)) {
    editor::ShowMessage(plat::Format("Cannot save as... File %s is read-only.", path.c_str()), MB_OK | MB_ICONERROR);
    return false;
  }
  if (!Write(path)) return false;
  SetPathName(path);
  openingPath_ = path;
  disk_ = wb::StampOf(path);
  return true;
}

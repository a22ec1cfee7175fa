// The program editor's document commands: Save (an untitled document asks
// for its name), Save As, the Edit menu with the editor's rules, and the
// questions about a file changed outside the workbench.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "editor/editor_messages.h"
#include "editor/find_dialog.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/text.h"
#include "progeditqt/program_edit_view.h"
#include "wbshell/document_commands.h"

// An untitled document goes through the host's save dialog, which returns nothing, so success is
// read from the document: it must now have a path and no unsaved changes.
bool ProgramEditView::SaveDocument() {
  if (doc_.GetPathName().empty()) {
    host_.SaveAs(doc_);
    setWindowTitle(QString::fromStdString(doc_.GetTitle()));
    return !doc_.GetPathName().empty() && !doc_.IsModified();
  }
  return doc_.OnSaveDocument(doc_.GetPathName());
}

bool ProgramEditView::CheckDisk() {
  const ProgramDoc::DiskChange change = doc_.ChangeOnDisk();
  if (change == ProgramDoc::DiskChange::None) return true;
  const char* path = doc_.GetPathName().c_str();
  if (change == ProgramDoc::DiskChange::Removed) {
    const std::string text =
        plat::Format("%s has been deleted or moved outside the workbench. Keep it open here?", path);
    const bool keep = editor::ShowMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    // Kept, the text here is what a save writes again; else it goes unasked.
    doc_.TakeDiskState();
    // A kept document is marked modified because OnSaveDocument writes nothing for an unmodified
    // one.
    doc_.SetModified(keep);
    return keep;
  }
  // What was typed here is kept unless the user gives it up.
  const bool typed = doc_.IsModified();
  const std::string text =
      typed ? plat::Format("%s has been changed outside the workbench, and the changes made here are not saved. "
                           "Reload it and lose them?",
                           path)
            : plat::Format("%s has been changed outside the workbench. Reload it?", path);
  // With unsaved changes No is the default button, so a bare Enter does not discard them.
  const unsigned style = typed ? MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 : MB_YESNO | MB_ICONQUESTION;
  // A reload that fails is handled like No: the document is marked modified and the window stays
  // open.
  if (editor::ShowMessage(text, style) == IDYES && doc_.Reload()) {
    // The file's read-only attribute may have changed along with its text, so it is read afresh.
    readOnly_ = plat::HasReadOnlyAttribute(doc_.GetPathName());
    const editor::CSourcePos at = doc_.ClampPos(GetCaret());
    ClearSelection();
    MoveCaret(at.col, at.line, true);
  } else {
    // Kept: the text here differs from the file, and saving it asks no more.
    doc_.TakeDiskState();
    doc_.SetModified(true);
  }
  InvalidateAll();
  return true;
}

// Commands that change the text need a writable file; copying, searching and Save As stay
// available in a read-only one.
bool ProgramEditView::DocumentCommandEnabled(int command) {
  const bool writable = !readOnly_;
  switch (command) {
    case wb::kCmdSave: return doc_.IsModified();
    case wb::kCmdSaveAs:
    case wb::kCmdSelectAll:
    case wb::kCmdFind: return true;
    case wb::kCmdUndo: return writable && doc_.CanUndo();
    case wb::kCmdRedo: return writable && doc_.CanRedo();
    case wb::kCmdCopy: return HasSelection();
    case wb::kCmdCut:
    case wb::kCmdDelete: return writable && HasSelection();
    case wb::kCmdPaste: {
      const QMimeData* data = QApplication::clipboard()->mimeData();
      return writable && data && data->hasText();
    }
    case wb::kCmdReplace: return writable;
    // Needs a search text, since this command opens no dialog to ask for one.
    case wb::kCmdFindAgain: return !editor::FindState().search.isEmpty();
    default: return false;
  }
}

void ProgramEditView::RunDocumentCommand(int command) {
  // Repeats the state test, so a command that arrives while it is disabled does nothing, whatever
  // the caller checked.
  if (!DocumentCommandEnabled(command)) return;
  switch (command) {
    case wb::kCmdSave: SaveDocument(); break;
    case wb::kCmdSaveAs:
      host_.SaveAs(doc_);
      setWindowTitle(QString::fromStdString(doc_.GetTitle()));
      break;
    case wb::kCmdUndo: OnEditUndo(); break;
    case wb::kCmdRedo: OnEditRedo(); break;
    case wb::kCmdCopy: Copy(); break;
    case wb::kCmdCut:
      Cut();
      // The error lines are numbered for the text before the cut; once lines are removed, the
      // numbers may point at others.
      marks_.Clear();
      doc_.SetModified(true);
      break;
    case wb::kCmdDelete: OnKeyDown(Qt::Key_Delete); break;
    case wb::kCmdPaste:
      Paste();
      marks_.Clear();
      doc_.SetModified(true);
      break;
    case wb::kCmdSelectAll: SelectAll(); break;
    case wb::kCmdFind: OpenFindDialog(true); break;
    case wb::kCmdReplace:
      OpenFindDialog(false);
      doc_.SetModified(true);
      break;
    case wb::kCmdFindAgain: FindNext(); break;
  }
  // Redraws the whole window, as a command may change the selection or the error marks on lines
  // far from the caret.
  InvalidateAll();
}

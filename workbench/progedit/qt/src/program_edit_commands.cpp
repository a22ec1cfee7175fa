// The program editor's document commands: Save (an untitled document asks
// for its name), Save As, and the Edit menu with the editor's rules.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "editor/find_dialog.h"
#include "progeditqt/program_edit_view.h"
#include "wbshell/document_commands.h"

bool ProgramEditView::SaveDocument() {
  if (doc_.GetPathName().empty()) {
    host_.SaveAs(doc_);
    setWindowTitle(QString::fromStdString(doc_.GetTitle()));
    return !doc_.GetPathName().empty() && !doc_.IsModified();
  }
  return doc_.OnSaveDocument(doc_.GetPathName());
}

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
    case wb::kCmdFindAgain: return !editor::FindState().search.isEmpty();
    default: return false;
  }
}

void ProgramEditView::RunDocumentCommand(int command) {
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
  InvalidateAll();
}

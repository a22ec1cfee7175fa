#include "progeditqt/program_edit_view.h"

#include <QKeyEvent>

#include "debugwinqt/token_colours.h"
#include "editor/editor_messages.h"
#include "platform/debug.h"
#include "platform/path.h"

namespace {

// An error line: red text on white (Windows colour values).
constexpr editor::COLORREF kErrorText = 0x0000FF, kErrorBack = 0xFFFFFF;

constexpr int kNavigationKeys[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                                   Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End};

bool IsNavigation(int key) {
  for (int k : kNavigationKeys)
    if (k == key) return true;
  return false;
}

}  // namespace

ProgramEditView::ProgramEditView(ProgramDoc& doc, ProgramEditHost& host, QWidget* parent)
    : CSourceViewMfc(parent), doc_(doc), host_(host) {
  errorLine_.SetColour(editor::kScreenText, kErrorText, true, editor::kTokScreenText);
  errorLine_.SetColour(editor::kScreenBack, kErrorBack, true, editor::kTokScreenBack);
  SetDocument(&doc_);
  setWindowTitle(QString::fromStdString(doc_.GetTitle()));
}

void ProgramEditView::InitialUpdate() {
  readOnly_ = !doc_.OpeningPath().empty() && plat::HasReadOnlyAttribute(doc_.OpeningPath());
  SetCaretPos(0, 0);
  OnInitialUpdate();
  marks_.ReadErrorFile(doc_.GetPathName());
  InvalidateAll();
}

void ProgramEditView::SetCaretPos(int col, int line) {
  CSourceViewMfc::SetCaretPos(col, line);
  host_.ShowPosition(QStringLiteral("Ln %1, Col %2").arg(m_caret.line + 1).arg(m_caret.col + 1));
}

editor::CSourceTokenInfo* ProgramEditView::GetTokenInfo(int cls) {
  const wb::ColourPair& pair = host_.Colours()[TextKindOfClass(cls)];
  token_.SetColour(editor::kScreenText, pair.fore, true, editor::kTokScreenText);
  token_.SetColour(editor::kScreenBack, pair.back, true, editor::kTokScreenBack);
  return &token_;
}

editor::CSourceTokenInfo* ProgramEditView::GetLineTokenInfo(int line) {
  return marks_.IsMarked(line, doc_.IsModified()) ? &errorLine_ : nullptr;
}

void ProgramEditView::GotoLine(int line) {
  MoveCaret(0, line, true);
  EnsureCaretVisible();
  SetSelection({0, line}, {0, line + 1}, false);
  InvalidateAll();
}

void ProgramEditView::NextError() {
  const int line = marks_.NextError();
  if (line >= 0) GotoLine(line);
}

AppCommandState ProgramEditView::CommandState(AppCommand command) {
  if (readOnly_) doc_.SetModified(false);
  return AppCommandStateOf(command, {doc_.GetTitle(), host_.Busy(), host_.ProjectOpen(),
                                     host_.ProjectHasFile(doc_.GetTitle())});
}

void ProgramEditView::RunCommand(AppCommand command) {
  if (host_.Busy()) return;
  marks_.Clear();
  if (doc_.IsModified()) doc_.OnSaveDocument(doc_.GetPathName());
  host_.Build(command, doc_.GetTitle());
  if (command != AppCommand::Run) marks_.ReadErrorFile(doc_.GetPathName());
  InvalidateAll();
}

void ProgramEditView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
    NextError();
    return;
  }
  if (readOnly_ && !IsNavigation(event->key())) {
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
      editor::ShowMessage("The file is read only.", MB_OK | MB_ICONWARNING);
    return;
  }
  CSourceViewMfc::keyPressEvent(event);
}

void ProgramEditView::inputMethodEvent(QInputMethodEvent* event) {
  if (readOnly_) {
    editor::ShowMessage("The file is read only.", MB_OK | MB_ICONWARNING);
    return;
  }
  CSourceViewMfc::inputMethodEvent(event);
}

/*
 * Shows one program document in an editor window and links it to the host, which supplies colours,
 * breakpoints, builds and the status text. Compile errors come from the .err file beside the
 * program: marks_ holds their lines, GetLineTokenInfo paints them and NextError walks them.
 * InitialUpdate has to run after construction, since it finds out whether the file is read-only
 * and loads the first marks. Lines count from zero here and in marks_; the host's breakpoint calls
 * and the status text count from one, so the conversion happens at those calls.
 */
#include "progeditqt/program_edit_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "debugwinqt/margin_marks.h"
#include "debugwinqt/token_colours.h"
#include "editor/editor_messages.h"
#include "editor/font_list.h"
#include "help_window.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

// An error line: red text on white (Windows colour values).
constexpr editor::COLORREF kErrorText = 0x0000FF, kErrorBack = 0xFFFFFF;

// Only the key is compared, not the modifiers, so Shift+Down or Ctrl+Home also gets through in a
// read-only file.
constexpr int kNavigationKeys[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                                   Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End};

// The breakpoint dots' column.
constexpr int kMarginChars = 2;

bool IsNavigation(int key) {
  for (int k : kNavigationKeys)
    if (k == key) return true;
  return false;
}

// Keys that only read the text: a read-only file still takes them.
bool ReadsOnly(QKeyEvent* event) {
  return event == QKeySequence::Copy || event == QKeySequence::Find || event == QKeySequence::FindNext ||
         event == QKeySequence::SelectAll;
}

}  // namespace

ProgramEditView::ProgramEditView(ProgramDoc& doc, ProgramEditHost& host, QWidget* parent)
    : CSourceViewMfc(parent), doc_(doc), host_(host) {
  errorLine_.SetColour(editor::kScreenText, kErrorText, true, editor::kTokScreenText);
  errorLine_.SetColour(editor::kScreenBack, kErrorBack, true, editor::kTokScreenBack);
  m_nGutterChars = kMarginChars;
  SetDocument(&doc_);
  setWindowTitle(QString::fromStdString(doc_.GetTitle()));
  // F1 here is the program editor's topic, not the main window's guide.
  qthelp::BindHelpKey(this, [this] { host_.ShowHelp(); });
}

// The read-only state is taken once, here, from the path the document was opened from; a document
// with no such path is editable. The marks are read last, so the whole view is invalidated to
// paint them.
void ProgramEditView::InitialUpdate() {
  readOnly_ = !doc_.OpeningPath().empty() && plat::HasReadOnlyAttribute(doc_.OpeningPath());
  SetCaretPos(0, 0);
  OnInitialUpdate();
  marks_.ReadErrorFile(doc_.GetPathName());
  InvalidateAll();
}

void ProgramEditView::SetCaretPos(int col, int line) {
  CSourceViewMfc::SetCaretPos(col, line);
  ShowPosition();
}

void ProgramEditView::ShowPosition() {
  host_.ShowPosition(QStringLiteral("Ln %1, Col %2").arg(m_caret.line + 1).arg(m_caret.col + 1));
}

// The entry is filled again from the host's colours on each call, so a changed colour setting
// shows at the next paint without any reset.
editor::CSourceTokenInfo* ProgramEditView::GetTokenInfo(int cls) {
  // One entry per class: the painter holds a class's entry and the default
  // one at the same time.
  editor::CDefaultTokenInfo& token = tokens_[cls];
  const wb::ColourPair& pair = host_.Colours()[TextKindOfClass(cls)];
  token.SetColour(editor::kScreenText, pair.fore, true, editor::kTokScreenText);
  token.SetColour(editor::kScreenBack, pair.back, true, editor::kTokScreenBack);
  token.SetColour(editor::kPrintText, pair.fore, true, editor::kTokPrintText);
  token.SetColour(editor::kPrintBack, pair.back, true, editor::kTokPrintBack);
  return &token;
}

editor::CSourceTokenInfo* ProgramEditView::GetLineTokenInfo(int line) {
  return marks_.IsMarked(line, doc_.IsModified()) ? &errorLine_ : nullptr;
}

// An edit leaves the compiled text behind: its error lines are drawn
// plain until the next compile reads them again.
void ProgramEditView::OnDocUpdate(editor::CSourceDocObserver* sender, int hint, const editor::CSourceUpdate* update) {
  CSourceViewMfc::OnDocUpdate(sender, hint, update);
  // TextChanged returns true only for the first edit while marks are showing, so later keystrokes
  // do not repaint the whole view.
  if (hint == editor::kHintEdit && marks_.TextChanged()) InvalidateAll();
}

void ProgramEditView::GotoLine(int line) {
  MoveCaret(0, line, true);
  EnsureCaretVisible();
  // The selection ends at column 0 of the next line, so it covers the whole line whatever its
  // length.
  SetSelection({0, line}, {0, line + 1}, false);
  InvalidateAll();
}

void ProgramEditView::NextError() {
  const int line = marks_.NextError();
  if (line >= 0) GotoLine(line);
}

// Also changes state: a read-only document loses its modified flag here, so a RunCommand after it
// has nothing to save.
AppCommandState ProgramEditView::CommandState(AppCommand command) {
  if (readOnly_) doc_.SetModified(false);
  return AppCommandStateOf(command, {doc_.GetTitle(), host_.Busy(), host_.ProjectOpen(),
                                     host_.ProjectHasFile(doc_.GetTitle())});
}

// The order matters. Marks are cleared first because ReadErrorFile appends, and unsaved text is
// saved before the build is asked for. The error file is read once Build returns, except after
// Run, which leaves the marks empty.
void ProgramEditView::RunCommand(AppCommand command) {
  if (host_.Busy()) return;
  marks_.Clear();
  if (doc_.IsModified()) doc_.OnSaveDocument(doc_.GetPathName());
  host_.Build(command, doc_.GetTitle());
  if (command != AppCommand::Run) marks_.ReadErrorFile(doc_.GetPathName());
  InvalidateAll();
}

void ProgramEditView::ApplySettings(const wb::EditorSettings& settings) {
  SetTabSize(settings.tabSize);
  SetOption(editor::kOptAutoIndent, settings.autoIndent != 0);
  editor::CSourceFontList fonts;
  fonts.Enumerate();
  std::vector<std::string> names;
  for (const QString& family : fonts.Families()) names.push_back(family.toStdString());
  const std::optional<EditorFont> font = ChooseEditorFont(names, settings.fontName, settings.fontSize);
  // Neither failure leaves the method early: the tab size and indent option are already set, the
  // fonts stay as they were, and the layout is still recalculated.
  if (!font) {
    editor::ShowMessage("Cannot find suitable font(s) for this system.", MB_OK | MB_ICONERROR);
  } else if (font->size <= 0) {
    editor::ShowMessage(plat::Format("Cannot create screen font %s size %d.", font->name.c_str(), font->size),
                        MB_OK | MB_ICONERROR);
  } else {
    // Every style's slot, so the cell is as high as this font needs and no more.
    QFont chosen(QString::fromStdString(font->name), font->size);
    chosen.setFixedPitch(true);
    for (int slot = 1; slot <= 3; ++slot)
      for (bool print : {false, true}) editor::SetSharedFont(slot, print, chosen);
  }
  RecalcLayout();
  InvalidateAll();
}

// The margin is on whatever the options say, because breakpoints are drawn and clicked there.
bool ProgramEditView::IsOption(int mask) const {
  if (mask == editor::kOptMargin) return true;
  return CSourceViewMfc::IsOption(mask);
}

void ProgramEditView::DrawLineBackground(editor::CSourcePaintContext& ctx) {
  CSourceViewMfc::DrawLineBackground(ctx);
  // Printed pages get no dots, and rows below the last line have no line to ask the host about.
  if (ctx.print || ctx.line >= doc_.GetLineCount()) return;
  if (!host_.HasBreakpoint(doc_.GetPathName(), ctx.line + 1)) return;
  // The margin scrolls sideways with the text: scrolled 3 columns at 8 pixels each, it starts at x
  // = -24. mousePressEvent subtracts the same amount so that clicks match the drawing.
  const int left = -GetScrollPos().col * m_nCharWidth;
  DrawMarginMarks(*ctx.painter, MarginCell(left, ctx.y, MarginWidth(), m_nLineHeight), true, false);
}

// The row is repainted only if the host accepts the toggle; it may refuse a line.
void ProgramEditView::MarginClicked(int line) {
  if (host_.ToggleBreakpoint(doc_.GetPathName(), line + 1)) InvalidateRows(line, line);
}

void ProgramEditView::mousePressEvent(QMouseEvent* event) {
  const int marginRight = MarginWidth() - GetScrollPos().col * m_nCharWidth;
  if (event->button() == Qt::LeftButton && event->position().x() < marginRight) {
    const int line = PointToPos(event->position().toPoint()).line;
    if (line >= 0 && line < doc_.GetLineCount()) {
      // Returning without the base handler keeps the caret and selection where they are. A click
      // beside the empty area below the text goes on to the base.
      MarginClicked(line);
      return;
    }
  }
  CSourceViewMfc::mousePressEvent(event);
}

// Enabled states and command texts are fixed when the menu is built, so a new menu is made for
// each opening.
std::unique_ptr<QMenu> ProgramEditView::BuildContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  QAction* save = menu->addAction(QStringLiteral("&Save\tCtrl+S"));
  save->setEnabled(doc_.IsModified());
  connect(save, &QAction::triggered, this, [this] { SaveDocument(); });
  connect(menu->addAction(QStringLiteral("Save &As...")), &QAction::triggered, this, [this] {
    host_.SaveAs(doc_);
    // Saving under another name can change the document's title.
    setWindowTitle(QString::fromStdString(doc_.GetTitle()));
  });
  menu->addSeparator();
  QAction* next = menu->addAction(QStringLiteral("Next &Error\tF4"));
  next->setEnabled(!marks_.Lines().empty());
  connect(next, &QAction::triggered, this, &ProgramEditView::NextError);
  connect(menu->addAction(QStringLiteral("&Editor Options...")), &QAction::triggered, this,
          [this] { host_.EditorOptions(); });
  menu->addSeparator();
  for (AppCommand command : {AppCommand::Compile, AppCommand::Run, AppCommand::Debug}) {
    const AppCommandState state = CommandState(command);
    QAction* action = menu->addAction(QString::fromStdString(state.text));
    action->setEnabled(state.enabled);
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
  }
  return menu;
}

// The temporary menu lives until exec returns, that is, until the menu closes.
void ProgramEditView::contextMenuEvent(QContextMenuEvent* event) { BuildContextMenu()->exec(event->globalPos()); }

void ProgramEditView::keyPressEvent(QKeyEvent* event) {
  // F4, Ctrl+S and F9 are handled ahead of the read-only check, so they work in a read-only file
  // too.
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
    NextError();
    return;
  }
  if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
    SaveDocument();
    return;
  }
  // F9 toggles the caret line's breakpoint, as a click in the margin does.
  if (event->key() == Qt::Key_F9 && event->modifiers() == Qt::NoModifier) {
    MarginClicked(GetCaret().line);
    return;
  }
  // Refused keys stop here. Only those that would type a printable character bring up the message;
  // others, such as Delete, are dropped silently.
  if (readOnly_ && !IsNavigation(event->key()) && !ReadsOnly(event)) {
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
      editor::ShowMessage("The file is read only.", MB_OK | MB_ICONWARNING);
    return;
  }
  CSourceViewMfc::keyPressEvent(event);
  // The status bar shows the new typing mode.
  if (event->key() == Qt::Key_Insert) SetCaretPos(m_caret.col, m_caret.line);
}

// Text composed by an input method does not arrive as key presses, so the read-only check is
// needed here as well.
void ProgramEditView::inputMethodEvent(QInputMethodEvent* event) {
  if (readOnly_) {
    editor::ShowMessage("The file is read only.", MB_OK | MB_ICONWARNING);
    return;
  }
  CSourceViewMfc::inputMethodEvent(event);
}

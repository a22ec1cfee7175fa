/*
 * Shows a source file read-only with debugger marks, and turns keys and menu choices into debug
 * commands. The view owns the line model and copies its text once into an editor document; the
 * model keeps the marks of each line and asks for repaints through repaintLine. Painting combines
 * those marks with the host's colours. Caret moves set the model's cursor mark, which later picks
 * the function in which a variable under the mouse is looked up. Run commands go to the host with
 * the model's task number.
 */
#include "debugwinqt/debug_source_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "debugwinqt/margin_marks.h"
#include "debugwinqt/qel_colour_lex.h"
#include "debugwinqt/token_colours.h"
#include "platform/text.h"

namespace {

constexpr int kMarginChars = 2;

// An empty string does not count as digits, and neither does a signed number: "12" passes, "-5"
// does not.
bool DigitsOnly(const std::u16string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

struct RunKey {
  int key;
  Qt::KeyboardModifiers modifiers;
  DebugCommand command;
};

// Modifiers must match exactly, so Ctrl+F10 is not StepNext and goes on to the editor.
constexpr RunKey kRunKeys[] = {
    {Qt::Key_F7, Qt::NoModifier, DebugCommand::Pause},
    {Qt::Key_F7, Qt::ControlModifier, DebugCommand::Resume},
    {Qt::Key_F10, Qt::NoModifier, DebugCommand::StepNext},
    {Qt::Key_F11, Qt::NoModifier, DebugCommand::StepInto},
    {Qt::Key_F11, Qt::ShiftModifier, DebugCommand::StepOut},
};

void SetPair(editor::CDefaultTokenInfo& info, const wb::ColourPair& pair) {
  info.SetColour(editor::kScreenText, pair.fore, true, editor::kTokScreenText);
  info.SetColour(editor::kScreenBack, pair.back, true, editor::kTokScreenBack);
}

}  // namespace

// The editor's text of the file, coloured by the QEL lexer.
class DebugSourceView::TextDoc : public editor::CSourceDocTemplMfc<char16_t> {
 public:
  editor::CSourceLex<char16_t>* GetLexer() override { return &SharedQelLexer(); }
  void MakeReadOnly() { m_bReadOnly = true; }
};

DebugSourceView::DebugSourceView(std::unique_ptr<CVedDoc> model, DebugWindowHost& host, QWidget* parent)
    : CSourceViewMfc(parent), model_(std::move(model)), text_(std::make_unique<TextDoc>()), host_(host) {
  m_nGutterChars = kMarginChars;
  std::u16string all;
  for (std::size_t i = 0; i < model_->LineCount(); ++i) {
    // Breaks go between lines and not after the last, so the editor's line numbers match the
    // model's: three lines get two breaks.
    if (i) all += u'\n';
    all += model_->GetLineInfo(i).text;
  }
  text_->InsertText(0, 0, all);
  // Loading is itself an edit, so its undo record and modified flag are wiped before the document
  // is made read-only.
  text_->ClearUndo();
  text_->SetModified(false);
  text_->MakeReadOnly();
  text_->SetTitle(plat::U16ToUtf8(model_->Title()));
  model_->repaintLine = [this](int line) { InvalidateRows(line, line); };
  SetDocument(text_.get());
  setWindowTitle(QString::fromStdU16String(model_->Title()));
}

// The order matters: the callback into this view goes first, then the host is told while the model
// still exists, since it finds its entries by the model's address. The document is detached last,
// before the members that own it are destroyed.
DebugSourceView::~DebugSourceView() {
  model_->repaintLine = nullptr;
  host_.SourceViewClosed(*model_);
  SetDocument(nullptr);
}

// The margin is on whatever the editor's settings say, because breakpoint and statement marks are
// drawn in it.
bool DebugSourceView::IsOption(int mask) const {
  if (mask == editor::kOptMargin) return true;
  return CSourceViewMfc::IsOption(mask);
}

QString DebugSourceView::StatusText() const {
  return QString::fromStdU16String(plat::FormatW(u"%s  Ln %ld Col %d", model_->Title().c_str(), static_cast<std::int32_t>(m_caret.line + 1),
                         DisplayCol(m_caret.col, m_caret.line) + 1));
}

// The base class moves the caret first, so m_caret holds the final position when it is read below.
void DebugSourceView::SetCaretPos(int col, int line) {
  CSourceViewMfc::SetCaretPos(col, line);
  // Not while the text leaves the window, as it does when the window closes.
  if (!model_ || !model_->Bound() || !GetSourceDoc()) return;
  model_->SetCursorMark(m_caret.line + 1);
  host_.ShowStatus(StatusText());
}

void DebugSourceView::focusInEvent(QFocusEvent* event) {
  CSourceViewMfc::focusInEvent(event);
  host_.ShowStatus(StatusText());
}

void DebugSourceView::focusOutEvent(QFocusEvent* event) {
  CSourceViewMfc::focusOutEvent(event);
  host_.ShowStatus(QString());
}

void DebugSourceView::BeginPaintContext(editor::CSourcePaintContext& ctx) {
  CSourceViewMfc::BeginPaintContext(ctx);
  if (ctx.print) return;
  // The margin scrolls sideways with the text: three columns at 8 pixels each give -24.
  const int left = -GetScrollPos().col * m_nCharWidth;
  ctx.painter->fillRect(QRect(left, ctx.clip.top(), MarginWidth(), ctx.clip.height()),
                        ToQColor(host_.Colours()[wb::TextKind::Margin].back));
}

void DebugSourceView::DrawLineBackground(editor::CSourcePaintContext& ctx) {
  // Rows past the end of the text have no line info, so the model must not be asked for them.
  if (ctx.print || ctx.line >= static_cast<int>(model_->LineCount())) return;
  const CLineInfo& info = model_->GetLineInfo(static_cast<std::size_t>(ctx.line));
  if (info.currentStatement || info.cursorMark) {
    // A line that is both the current statement and the cursor line takes the statement's colours.
    SetPair(lineColours_, host_.Colours()[info.currentStatement ? wb::TextKind::NextLine : wb::TextKind::CursorLine]);
    // The context keeps a pointer, so the colours live in a member that outlasts this call.
    ctx.lineInfo = &lineColours_;
  }
  const int left = -GetScrollPos().col * m_nCharWidth;
  DrawMarginMarks(*ctx.painter, MarginCell(left, ctx.y, MarginWidth(), m_nLineHeight), info.hasBreakpoint,
                  info.currentStatement);
}

editor::CSourceTokenInfo* DebugSourceView::GetTokenInfo(int cls) {
  // One entry per class: the painter holds a class's entry and the default
  // one at the same time.
  editor::CDefaultTokenInfo& token = tokens_[cls];
  SetPair(token, host_.Colours()[TextKindOfClass(cls)]);
  return &token;
}

void DebugSourceView::ReportError(int command, int docError, int viewError) {
  // Typing into the read-only text is refused without a message.
  if (docError == editor::kErrReadOnly) return;
  CSourceViewMfc::ReportError(command, docError, viewError);
}

void DebugSourceView::keyPressEvent(QKeyEvent* event) {
  const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // A key does what its menu item does, and nothing while the item is greyed.
  for (const RunKey& k : kRunKeys)
    if (event->key() == k.key && modifiers == k.modifiers) {
      if (CommandEnabled(k.command)) host_.Command(k.command, model_->TaskNumber());
      // The key is used up even when its command is greyed, so the editor does not act on it.
      return;
    }
  CSourceViewMfc::keyPressEvent(event);
}

void DebugSourceView::ShowLine(int line) {
  const int rows = std::max(1, ClientSize().height() / std::max(1, m_nLineHeight));
  const int top = GetScrollPos().line;
  if (line - 1 >= top && line - 1 < top + rows) return;
  ScrollTo(GetScrollPos().col, std::max(0, line - 5));
}

// Turns the cursor line into a code offset and looks up the function holding it. Without a valid
// cursor mark, a mark above or an offset, it falls back to the function named "program".
int DebugSourceView::FunctionAtCursor() {
  CKxFile& kx = model_->Program().File();
  int below = -1, above = -1, offset = 0;
  if (model_->CursorMarkValid() && kx.NearestMarks(model_->FileNumber(), model_->CursorMarkLine(), below, above) &&
      above != -1 && kx.SourceToOffset(model_->FileNumber(), model_->CursorMarkLine(), offset))
    return kx.FuncFromOffset(offset);
  return kx.FindFunc(u"program");
}

std::u16string DebugSourceView::WordAt(QPoint point) {
  const editor::CSourcePos pos = PointToPos(point);
  if (pos.line < 0 || pos.line >= text_->GetLineCount()) return {};
  const std::u16string_view line = text_->LineText(pos.line);
  // Grows from the clicked column both ways: in "total = 1", columns 0 to 5 all give "total", so a
  // click just behind the word still finds it. With no word character on either side the result is
  // empty.
  int from = std::clamp(pos.col, 0, static_cast<int>(line.size()));
  int to = from;
  while (from > 0 && IsWordChar(line[static_cast<std::size_t>(from - 1)])) --from;
  while (to < static_cast<int>(line.size()) && IsWordChar(line[static_cast<std::size_t>(to)])) ++to;
  return std::u16string(line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

QString DebugSourceView::VariableText(QPoint point) {
  if (!model_->Program().SymbolsLoaded() || !model_->Bound()) return {};
  const std::u16string word = WordAt(point);
  if (word.empty()) return {};
  const int var = model_->Program().File().FindVar(word, FunctionAtCursor());
  if (var < 0) return {};
  std::u16string value;
  CWatchVar::Variable(model_->TaskNumber(), var).GetValueText(host_.Calls(), value);
  // Values that are not plain digits are quoted: count=12, but name="abc".
  if (!DigitsOnly(value)) value = u"\"" + value + u"\"";
  return QString::fromStdU16String(word + u"=" + value);
}

// Serves both the keys and the menu, so they agree on what is available. A missing task counts as
// not paused. StepOut also needs canStepOut, which is set when a stop is recorded.
bool DebugSourceView::CommandEnabled(DebugCommand command) const {
  const CDebugTask* task = model_->Task();
  const bool paused = task && task->Paused();
  switch (command) {
    case DebugCommand::StepOut: return paused && task->canStepOut;
    case DebugCommand::Pause: return !paused;
    case DebugCommand::NextStatement:
    case DebugCommand::Resume:
    case DebugCommand::Restart:
    case DebugCommand::StepNext:
    case DebugCommand::StepInto: return paused;
    case DebugCommand::ToggleBreakpoint: return model_->CursorMarkValid();
    default: return true;
  }
}

std::unique_ptr<QMenu> DebugSourceView::BuildContextMenu(QPoint point) {
  auto menu = std::make_unique<QMenu>(this);
  const QString variable = VariableText(point);
  if (!variable.isEmpty()) {
    // The variable's value is only a label, so its item is disabled.
    menu->addAction(variable)->setEnabled(false);
    menu->addSeparator();
  }
  for (const DebugCommandText& item : kSourceMenu) {
    // An entry without text stands for a separator.
    if (!item.menuText) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(item.menuText));
    const DebugCommand command = item.command;
    action->setEnabled(CommandEnabled(command));
    QObject::connect(action, &QAction::triggered, this, [this, command] {
      if (command == DebugCommand::ToggleBreakpoint)
        model_->ToggleBreakpoint(host_.Breakpoints());
      else
        host_.Command(command, model_->TaskNumber());
    });
  }
  return menu;
}

void DebugSourceView::contextMenuEvent(QContextMenuEvent* event) {
  // exec() blocks until the menu closes, and the temporary pointer keeps the menu alive until
  // then.
  BuildContextMenu(event->pos())->exec(event->globalPos());
}

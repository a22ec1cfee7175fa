// The mouse and the clipboard.
#include "utf16_bytes.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "editor/clipboard_formats.h"
#include "editor/editor_messages.h"
#include "editor/source_view.h"
#include "editor/text_codec.h"
#include "platform/text.h"

namespace editor {

namespace {

// The size is passed along, so zero characters inside the text do not cut it short.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// Reads the low byte first, whatever the machine's byte order: 0x41 0x00 gives 'A'. The casts stop
// bytes from 0x80 up from being sign-extended into the other half, and an odd byte at the end is
// dropped.
std::u16string FromUtf16Bytes(const QByteArray& bytes) {
  std::u16string out(std::size_t(bytes.size() / 2), u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = char16_t(static_cast<unsigned char>(bytes[qsizetype(2 * i)]) |
                      static_cast<unsigned char>(bytes[qsizetype(2 * i + 1)]) << 8);
  return out;
}

// A column block in both of its formats, UTF-16 and ANSI.
void PutColumnFormats(QMimeData* mime, std::u16string_view wide) {
  mime->setData(kColTextMime, Bytes(plat::U16ToAnsi(wide)));
  mime->setData(kColTextUnicodeMime, Utf16Bytes(wide));
}
// The overload is chosen by the view's character type, so Copy needs no branch on it.
void PutColumnFormats(QMimeData* mime, std::string_view ansi) {
  mime->setData(kColTextMime, Bytes(std::string(ansi)));
  mime->setData(kColTextUnicodeMime, Utf16Bytes(plat::AnsiToU16(ansi)));
}

template <class Char>
std::basic_string<Char> FromUnicode(const std::u16string& text) {
  // The branch has to be decided at compile time, since returning the UTF-16 string would not
  // compile for char.
  if constexpr (sizeof(Char) == 2) {
    return text;
  } else {
    return plat::U16ToAnsi(text);
  }
}

template <class Char>
std::basic_string<Char> FromAnsi(const QByteArray& bytes) {
  const std::string ansi(bytes.constData(), std::size_t(bytes.size()));
  if constexpr (sizeof(Char) == 2) {
    return plat::AnsiToU16(ansi);
  } else {
    return ansi;
  }
}

}  // namespace

template <class Char>
void CSourceView<Char>::OnLButtonDown(QPoint point) {
  m_lastMouse = point;
  if (IsInMargin(point)) {
    // A press in the margin below the text takes the last line.
    const int line = std::min(PointToPos(point).line, LastLine());
    SelectLines(line, line + 1);
    m_bLineSel = true;
  } else {
    m_bLineSel = false;
    const CSourcePos pos = PointToPos(point, true);
    MoveCaret(pos.col, pos.line, false);
  }
  m_bSelecting = true;
  // The timer runs from the press to the release and lets OnTimer scroll while the mouse rests
  // outside the window.
  SetSelectTimer(true);
  // Alt counts at the moment of the press and makes the whole drag a column block; a line
  // selection is left as it is.
  if (!m_bLineSel) m_bColumnSel = (m_modifiers & Qt::AltModifier) != 0;
}

template <class Char>
void CSourceView<Char>::OnMouseMove(QPoint point) {
  m_lastMouse = point;
  const bool inMargin = IsInMargin(point);
  SetMouseCursor(inMargin || IsInSelection(PointToPos(point)));
  // Outside the window OnTimer moves the caret instead, at the timer's pace rather than with each
  // mouse event.
  if (!m_bSelecting || !QRect(QPoint(), ClientSize()).contains(point)) return;
  // Leaving the margin ends whole-line selection for the rest of this drag, as only a press sets
  // the flag.
  if (m_bLineSel && !inMargin) m_bLineSel = false;
  if (m_bLineSel) {
    const int line = std::min(PointToPos(point).line, LastLine());
    MoveCaret(0, line >= m_anchor.line ? line + 1 : line, false);
    return;
  }
  const CSourcePos pos = PointToPos(point, true);
  MoveCaret(pos.col, pos.line, false);
}

// While the mouse selects outside the window, the caret follows it there,
// which scrolls.
template <class Char>
void CSourceView<Char>::OnTimer() {
  if (!m_bSelecting || !HasSelection() || QRect(QPoint(), ClientSize()).contains(m_lastMouse)) return;
  const CSourcePos pos = PointToPos(m_lastMouse, true);
  MoveCaret(pos.col, pos.line, false);
}

template <class Char>
void CSourceView<Char>::OnLButtonUp(QPoint point) {
  m_lastMouse = point;
  SetSelectTimer(false);
  m_bSelecting = false;
}

template <class Char>
void CSourceView<Char>::OnLButtonDblClk(QPoint point) {
  if (IsInMargin(point)) {
    ClearSelection();
    return;
  }
  SelectWord();
}

template <class Char>
bool CSourceView<Char>::Copy() {
  // Without a selection the clipboard keeps its contents.
  if (!HasSelection()) return false;
  const String text = GetSelectedText();
  auto* mime = new QMimeData;
  mime->setText(ToQString(View(text)));
  // The extra formats are what marks a block for Paste. The plain text is always there too, and
  // Paste refuses data without it.
  if (m_bColumnSel) PutColumnFormats(mime, View(text));
  // The clipboard takes ownership of the data.
  QGuiApplication::clipboard()->setMimeData(mime);
  return true;
}

template <class Char>
void CSourceView<Char>::Cut() {
  if (!HasSelection()) {
    ReportError(kCmdCut, 0, kViewErrNoSelection);
    return;
  }
  // The text is deleted only once it is on the clipboard, and if the document refuses the edit,
  // the selection stays.
  if (Copy() && Run(DeleteSelection(), kCmdCut)) ClearSelection();
}

// A column block pastes as a block at the caret (or over the selection),
// anything else as text.
template <class Char>
void CSourceView<Char>::Paste() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) {
    ReportError(kCmdPaste, 0, kViewErrClipboard);
    return;
  }
  const CSourcePos at = InsertionPoint();
  std::unique_ptr<CSourceOp<Char>> op;
  // Either format makes it a block. UTF-16 is preferred, so the ANSI form is used only when it is
  // the one offered.
  if (mime->hasFormat(kColTextUnicodeMime) || mime->hasFormat(kColTextMime)) {
    const String block = mime->hasFormat(kColTextUnicodeMime)
                             ? FromUnicode<Char>(FromUtf16Bytes(mime->data(kColTextUnicodeMime)))
                             : FromAnsi<Char>(mime->data(kColTextMime));
    // Replacing adds the removal of a selection, so the paste and that removal are a single
    // operation.
    op = Replacing(std::make_unique<CColInsertOp<Char>>(GetTabSize(), at.col, at.line, block));
  } else {
    op = Replacing(std::make_unique<CInsertOp<Char>>(at.col, at.line, FromQString<Char>(mime->text())));
  }
  Run(std::move(op), kCmdPaste);
  ClearSelection();
}

#define EDITOR_VIEW_INPUT(Char)                                \
  template void CSourceView<Char>::OnLButtonDown(QPoint);     \
  template void CSourceView<Char>::OnMouseMove(QPoint);       \
  template void CSourceView<Char>::OnTimer();                 \
  template void CSourceView<Char>::OnLButtonUp(QPoint);       \
  template void CSourceView<Char>::OnLButtonDblClk(QPoint);   \
  template bool CSourceView<Char>::Copy();                    \
  template void CSourceView<Char>::Cut();                     \
  template void CSourceView<Char>::Paste();
// Both character types are instantiated here, as the definitions are not visible to other files.
EDITOR_VIEW_INPUT(char16_t)
EDITOR_VIEW_INPUT(char)

}  // namespace editor

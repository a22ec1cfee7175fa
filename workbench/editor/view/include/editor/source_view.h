// The editing half of the editor window: caret, selection by characters or
// as a column block, scrolling, painting with token colours, keys and mouse,
// indentation and the clipboard. It reaches the window only through its
// virtual operations, which the widget (source_view_mfc.h) implements; every
// change it makes to the text is an operation the document executes.
#pragma once
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QSize>
#include <Qt>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>
#include <string>
#include <string_view>

#include "editor/colors.h"
#include "editor/glyph_cache.h"
#include "editor/source_doc.h"
#include "editor/source_ops.h"

class QPainter;

namespace editor {

class CSourceTokenInfo;

enum CSourceViewOption : int {
  kOptMargin = 0x01,          // a margin (gutter) at the left
  kOptTabBlanks = 0x02,       // Tab and indenting insert tab-size blanks
  kOptAutoIndent = 0x04,      // Enter copies the line's leading blanks and tabs
  kOptPrintLineNumbers = 0x08,
  kOptPrintWrapMark = 0x10,   // wrapped printed lines end in a wrap glyph
  kOptFixedMargin = 0x20,     // the margin stays when scrolling horizontally
  kOptPrintFormFeed = 0x40,   // a form feed ends the printed page
};

enum CSourceViewCommand : int {
  kCmdLineStart = 0,
  kCmdDocStart = 1,
  kCmdLineEnd = 2,
  kCmdDocEnd = 3,
  kCmdCutText = 4,
  kCmdPasteText = 5,
  kCmdCopyText = 6,
};

// Settings shared by every view of the process.
struct CSourceViewSettings {
  int tabSize = 4;
  int options = 0;
  bool overwrite = false;
  COLORREF selText = SysColor(kColorHighlightText);
  COLORREF selBack = SysColor(kColorHighlight);
  COLORREF marker = Rgb(0, 0, 180);
  COLORREF background = SysColor(kColorWindow);
};
CSourceViewSettings& ViewSettings();

// The 8-bit build writes "Ln %ld Col %d" here at each caret placement (the
// profile editor's status line).
void SetCaretStatusHook(std::function<void(const std::string&)> hook);

// One paint or print pass over lines.
struct CSourcePaintContext {
  QPainter* painter = nullptr;
  bool print = false;
  bool monochrome = false;
  QRect clip;
  int line = 0;
  int x = 0;          // left edge of the next cell
  int y = 0;          // top of the row
  int col = 0;        // display column of the next cell
  int textLeft = 0;   // cells left of this are not drawn (a fixed margin)
  int right = 0;      // right edge of the area
  int charWidth = 0;
  int lineHeight = 0;
  int ascent = 0;
  int selFrom = -1;   // the row's selected display columns, [selFrom, selTo)
  int selTo = -1;
  QColor selText, selBack, background, marker;
  // Colours that stand for the tokens' own on the whole row (those whose
  // flags are set): the view's GetLineTokenInfo, or what DrawLineBackground
  // put here.
  CSourceTokenInfo* lineInfo = nullptr;
};

template <class Char>
class CSourceView : public CSourceDocObserver {
 public:
  using Doc = CSourceDoc<Char>;
  using String = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;

  CSourceView();
  ~CSourceView() override;

  virtual bool IsOption(int mask) const;
  // Clamps the position to the document; no repaint.
  virtual void SetCaretPos(int col, int line);
  // Places the caret; with Shift (or while the mouse selects) the selection
  // follows it, otherwise the selection goes.
  virtual void MoveCaret(int col, int line, bool noExtend);
  virtual Doc* GetSourceDoc() const;
  // Horizontal position in display columns, vertical in lines.
  virtual CSourcePos GetScrollPos() const;
  virtual void ScrollTo(int col, int line);
  virtual int GetTabSize() const;
  // Keeps the scroll position, the caret and the selection of a view without
  // the focus attached to the text.
  virtual void TrackEdit(bool inserted, const CSourcePos& start, const CSourcePos& end);
  virtual void RecalcLayout();
  virtual void DoCommand(int command);
  virtual void Paint(QPainter& painter, const QRect& clip);
  virtual void BeginPaintContext(CSourcePaintContext& ctx);
  virtual void DrawLineBackground(CSourcePaintContext& ctx);
  virtual void FillLineEnd(CSourcePaintContext& ctx);
  virtual void EndPaintContext(CSourcePaintContext& ctx);
  virtual CSourceTokenInfo* GetTokenInfo(int cls);
  // The attributes of a whole line (for example a line marked as an error);
  // none by default.
  virtual CSourceTokenInfo* GetLineTokenInfo(int line);
  virtual CSourceTokenInfo* GetDefaultTokenInfo();
  virtual bool GetTokenFont(int cls, CSourceTokenInfo* info, bool print, QFont& font);
  virtual QColor GetBackgroundBrush() const;
  virtual bool IsWordChar(Char ch) const;
  virtual void ReportError(int command, int docError, int viewError);
  virtual void UpdateScrollBars();
  virtual CSourcePos* GetPageStart(int page);
  virtual void DrawLineNumber(int line, CSourcePaintContext& ctx);
  // Inches.
  virtual void GetPrintMargins(double& left, double& right, double& top, double& bottom);
  virtual int PrintPageDecoration(int page, QPainter& painter, const QRect& rect);
  // Called after a double-click selected a word.
  virtual void OnWordDoubleClicked(int line, View text, int col, int length);

  // What the window provides.
  virtual QSize ClientSize() const;
  virtual void InvalidateRows(int firstLine, int lastLine);  // lastLine -1: to the bottom
  virtual void InvalidateAll();
  virtual void PlaceCaret();  // shows the caret where m_caret is
  virtual void SetMouseCursor(bool arrow);
  virtual void HideMouseCursor();
  virtual void SetSelectTimer(bool on);

  QPoint PosToPoint(CSourcePos pos) const;
  // 'x' rounded to the nearer column boundary when 'round' is set.
  CSourcePos PointToPos(QPoint point, bool round = false) const;
  void EnsureCaretVisible();
  void ExtendSelection(int col, int line);
  void ClearSelection();
  void SelectAll();
  void WordLeft();
  void WordRight();
  void SelectWord();
  void OnChar(Char ch);
  void OnKeyDown(int key);
  void OnLButtonDown(QPoint point);
  void OnMouseMove(QPoint point);
  void OnLButtonUp(QPoint point);
  void OnLButtonDblClk(QPoint point);
  void OnTimer();
  void OnSetFocus();
  void OnKillFocus();
  void OnUpdate(const CSourceUpdate& update);
  bool Copy();
  void Cut();
  void Paste();
  // The block's part of each line, each followed by CR LF.
  String GetColumnText() const;
  String GetSelectedText() const;
  String GetIndent(int line) const;
  bool IsInSelection(CSourcePos pos) const;
  bool IsInMargin(QPoint point) const;
  int DisplayCol(int col, int line) const;
  int TextCol(int displayCol, int line) const;

  bool HasSelection() const { return m_selEnd.col != -1; }
  bool IsColumnSelection() const { return m_bColumnSel; }
  CSourcePos GetCaret() const { return m_caret; }
  CSourcePos GetSelStart() const { return m_selStart; }
  CSourcePos GetSelEnd() const { return m_selEnd; }
  // Selects start-end; a column block when 'column'.
  void SetSelection(CSourcePos start, CSourcePos end, bool column);
  // The keyboard modifiers of the event being handled.
  void SetModifiers(Qt::KeyboardModifiers modifiers) { m_modifiers = modifiers; }

  static void SetTabSize(int size);
  static void SetOption(int mask, bool on);

  void OnDocUpdate(CSourceDocObserver* sender, int hint, const CSourceUpdate* update) override;

 protected:
  // Executes an operation; a refusal is reported for 'command'.
  bool Run(std::unique_ptr<CSourceOp<Char>> op, int command);
  // Where an insertion replacing the selection goes: the caret without one,
  // the block's top left corner for a column block.
  CSourcePos InsertionPoint() const;
  // The insertion made to replace the selection (a column block is deleted
  // first, as one operation with the insertion).
  std::unique_ptr<CSourceOp<Char>> Replacing(std::unique_ptr<CInsertOp<Char>> insert) const;
  std::unique_ptr<CSourceOp<Char>> Replacing(std::unique_ptr<CColInsertOp<Char>> insert) const;
  std::unique_ptr<CSourceOp<Char>> DeleteSelection() const;
  void Indent(bool unindent);
  void IndentColumns(bool unindent);
  int MarginWidth() const;
  int LastLine() const;
  void SelectLines(int first, int end);
  // A token class's font and colours, worked out once per paint or print pass.
  struct TokenStyle {
    QFont font;
    std::optional<QFont> grid;  // the font keeping the cell grid, when it can
    QRawFont raw;               // its glyphs, placed cell by cell on screen
    CGlyphCache::Face* face = nullptr;  // its characters shaped, for the other cells
    QColor fore, back;
    bool known = false;
  };
  const TokenStyle& StyleOf(int cls, const CSourcePaintContext& ctx);
  // Starts a paint or print pass: no styles or run carried over.
  void BeginPass();
  // Draws a token's cells with its colours. Cells of one look, across
  // tokens, gather into one run drawn at once (FlushRun).
  void DrawToken(const Char* text, int len, int cls, CSourcePaintContext& ctx);
  void FlushRun(CSourcePaintContext& ctx);
  void DrawRun(const QString& text, const TokenStyle& style, QColor fore, QColor back, CSourcePaintContext& ctx);
  // Draws characters centred one in each cell, from the glyph cache.
  void DrawShaped(const QString& shown, const TokenStyle& style, QPoint origin, CSourcePaintContext& ctx);
  // Adds a character's glyphs to the batch of their raw font.
  void AddGlyphs(const CGlyphCache::Piece& piece, QPointF offset);
  // Draws the glyphs gathered, with the font's underline, overline or
  // strike-out, and empties the batches.
  void DrawBatches(QPainter& painter, QPoint origin, QGlyphRun::GlyphRunFlags lines);
  void SelectionColumns(CSourcePaintContext& ctx) const;
  // Cell and font metrics of the screen or of a printer.
  void MeasureFonts(bool print, class QPaintDevice* device);

  int m_nCharWidth = 8;
  int m_nLineHeight = 16;
  std::array<int, 4> m_aboveGap{};
  std::array<int, 4> m_belowGap{};
  int m_nPrintCharWidth = 0;
  int m_nPrintLineHeight = 0;
  int m_nPageCols = 0;
  int m_nPageLines = 0;
  bool m_bHasFocus = false;
  bool m_bColumnSel = false;
  bool m_bInScrollUpdate = false;
  int m_nGutterChars = 4;
  CSourcePos m_caret;
  CSourcePos m_anchor;
  CSourcePos m_selStart;
  CSourcePos m_selEnd = kNoPos;
  int m_nCaretWidth = 2;
  int m_nCaretHeight = 16;
  bool m_bSelecting = false;
  int m_nTimer = 0;
  bool m_bLineSel = false;
  bool m_bCaretHidden = false;
  int m_nAscent = 12;
  int m_nPrintAscent = 0;
  bool m_bOwnEdit = false;  // an operation of this view runs: its records move the caret
  std::unordered_map<int, TokenStyle> m_styles;  // by token class, for the pass under way
  QString m_runText;                  // the run being gathered, and its look
  const TokenStyle* m_runStyle = nullptr;
  QColor m_runFore, m_runBack;
  const QFont* m_pPainterFont = nullptr;  // the font last set on the painter in this pass
  std::vector<quint32> m_glyphs;          // a run's glyphs and their places
  std::vector<QPointF> m_glyphPlaces;
  CGlyphCache m_glyphCache;             // kept across passes until the fonts are measured again
  // A run's glyphs gathered by raw font, reused from run to run.
  struct GlyphBatch {
    QRawFont raw;
    std::vector<quint32> glyphs;
    std::vector<QPointF> places;
  };
  std::vector<GlyphBatch> m_batches;
  Qt::KeyboardModifiers m_modifiers;
  QPoint m_lastMouse;
};

extern template class CSourceView<char16_t>;
extern template class CSourceView<char>;

}  // namespace editor

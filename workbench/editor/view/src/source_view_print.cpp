// Printing: the printable rectangle from the margins, pages laid out row by
// row with long lines wrapped, each page decorated with the title and its
// number.
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <vector>

#include "editor/display_columns.h"
#include "editor/editor_messages.h"
#include "editor/source_lex.h"
#include "editor/source_view_mfc.h"
#include "editor/text_units.h"
#include "editor/token_info.h"
#include "platform/text.h"

namespace editor {

namespace {

// Starts at one so that 0 still takes a digit; 250 goes to 25, then 2, and gives 3. PrintPage uses
// it to size the line number column.
int Digits(int n) {
  int digits = 1;
  while (n >= 10) n /= 10, ++digits;
  return digits;
}

}  // namespace

template <class Char>
void CSourceViewMfc<Char>::FilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, this->HasSelection());
  if (this->HasSelection()) printer.setPrintRange(QPrinter::Selection);
  if (dialog.exec() != QDialog::Accepted) return;
  Print(printer, printer.printRange() == QPrinter::Selection);
}

// Lays the text out twice with PrintPage: a dry run that records the page starts and finds the
// last page number, then a drawing run. Both must get the same rectangle and selection flag, or
// the drawn pages would not match the recorded breaks. Returns false when there is no document,
// the margins do not fit or the painter cannot start.
template <class Char>
bool CSourceViewMfc<Char>::Print(QPrinter& printer, bool selectionOnly) {
  if (!m_pDoc) return false;
  selectionOnly = selectionOnly && this->HasSelection();
  double left = 0, right = 0, top = 0, bottom = 0;
  this->GetPrintMargins(left, right, top, bottom);
  const double dpi = printer.resolution();
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
  // The unprintable border on each side; the painter's origin is the
  // printable area's corner.
  const int offX = page.left() - paper.left(), offY = page.top() - paper.top();
  const int offRight = paper.right() - page.right(), offBottom = paper.bottom() - page.bottom();
  // Margins are measured in inches from the paper's edge, so the unprintable border is taken off
  // to reach the painter's coordinates. At 600 dpi, a one inch left margin and a 100 pixel border
  // put the left edge at 600 - 100 = 500.
  m_rectPrint = QRect(QPoint(int(left * dpi) - offX, int(top * dpi) - offY),
                      QPoint(paper.width() - offX - int(right * dpi), paper.height() - offY - int(bottom * dpi)));
  // A margin smaller than the border would place text where the printer cannot print, and margins
  // that meet would leave no room; both are reported before the painter starts a job.
  if (left * dpi < offX || right * dpi < offRight || top * dpi < offY || bottom * dpi < offBottom ||
      m_rectPrint.width() <= 0 || m_rectPrint.height() <= 0) {
    ReportError(kCmdPrint, 0, kViewErrMargins);
    return false;
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    ReportError(kCmdPrint, 0, kViewErrNone);
    return false;
  }
  // The layout divides the page by the print character width and line height, so the fonts are
  // measured against this printer before the first PrintPage call.
  this->MeasureFonts(true, &printer);
  m_pageStarts.clear();
  m_bSelectionOnlyPrint = selectionOnly;
  int last = 1;
  while (PrintPage(last, false, painter, m_rectPrint, selectionOnly)) ++last;
  for (int n = 1; n <= last; ++n) {
    if (n > 1) printer.newPage();
    if (!PrintPage(n, true, painter, m_rectPrint, selectionOnly)) break;
  }
  painter.end();
  m_pageStarts.clear();
  return true;
}

// Lays out page 'page' (drawing it when 'draw' is set); true when text
// remains for the next page, whose start it records.
template <class Char>
bool CSourceViewMfc<Char>::PrintPage(int page, bool draw, QPainter& painter, const QRect& rect, bool selectionOnly) {
  CSourcePos* next = GetPageStart(page + 1);  // first: the table grows
  CSourcePos* start = GetPageStart(page);
  // Column 0 is used even for a selection, so its first line prints whole.
  if (page == 1) *start = {0, selectionOnly ? this->m_selStart.line : 0};
  if (start->line < 0) {
    *next = kNoPos;
    return false;
  }
  const int count = m_pDoc->GetLineCount();
  int lastLine = count - 1;
  if (selectionOnly) lastLine = this->m_selEnd.col == 0 && this->m_selEnd.line > this->m_selStart.line
                                    ? this->m_selEnd.line - 1
                                    : this->m_selEnd.line;
  const int cw = std::max(this->m_nPrintCharWidth, 1), lh = std::max(this->m_nPrintLineHeight, 1);
  if (draw) PrintPageDecoration(page, painter, rect);
  // At least one row, since a page with none would hand its own start to the next page and the
  // count in Print would not end.
  const int rows = std::max(rect.height() / lh, 1);
  const bool numbers = this->IsOption(kOptPrintLineNumbers);
  const int numberCells = numbers ? Digits(count) + 2 : 0;
  const int columns = (rect.width() - numberCells * cw) / cw;
  // One column stays free at the right: a width of 1000 with 10 pixel characters and 5 number
  // cells gives 95 columns and 94 cells.
  const int cells = columns >= 2 ? columns - 1 : 0;
  const bool wrapMark = this->IsOption(kOptPrintWrapMark);
  const bool formFeeds = this->IsOption(kOptPrintFormFeed);
  const int tab = this->GetTabSize();

  CSourcePaintContext ctx;
  ctx.painter = &painter;
  ctx.print = true;
  ctx.monochrome = painter.device() && painter.device()->depth() < 2;
  ctx.clip = rect;
  ctx.charWidth = cw;
  ctx.lineHeight = lh;
  ctx.ascent = this->m_nPrintAscent;
  ctx.textLeft = rect.left();
  ctx.right = rect.right() + 1;
  this->BeginPass();
  this->BeginPaintContext(ctx);
  CSourceLex<Char>* lexer = m_pDoc->GetLexer();
  std::vector<int> classes;

  int line = start->line, col = start->col, row = 0;
  while (row < rows && line <= lastLine) {
    const auto text = m_pDoc->LineText(line);
    const int len = int(text.size());
    classes.assign(std::size_t(len), -1);
    if (lexer) {
      // The whole line is lexed even when the page starts inside it, so a continued row keeps the
      // classes it would have had unwrapped. Units that no token covers stay at -1.
      lexer->BeginLine(m_pDoc, line, 0);
      int s = 0, l = 0;
      while (const int cls = lexer->NextToken(s, l))
        std::fill(classes.begin() + std::min(s, len), classes.begin() + std::min(s + l, len), cls);
      lexer->EndLine();
    }
    bool pageBreak = false;
    ctx.lineInfo = this->GetLineTokenInfo(line);
    while (row < rows) {
      ctx.line = line;
      ctx.y = rect.top() + row * lh;
      ctx.x = rect.left();
      ctx.col = 0;
      if (numbers && col == 0 && draw) this->DrawLineNumber(line, ctx);
      ctx.x = rect.left() + numberCells * cw;
      const int rowStart = editor::DisplayCol(text, col, tab);
      ctx.col = rowStart;
      // The units that fit this row; a form feed ends the page.
      int end = col;
      // Room is counted in display columns from the row's start, so a tab can use several cells:
      // with 94 cells, a row starting at column 94 takes units ending at column 188 or before.
      while (end < len && editor::DisplayCol(text, end + 1, tab) - rowStart <= cells) {
        if (formFeeds && text[std::size_t(end)] == Char(kFormFeed)) break;
        ++end;
      }
      pageBreak = formFeeds && end < len && text[std::size_t(end)] == Char(kFormFeed);
      const bool wraps = !pageBreak && end < len;
      // The wrap glyph takes the row's last cell.
      if (wraps && wrapMark && end > col + 1 && editor::DisplayCol(text, end, tab) - rowStart == cells) --end;
      if (draw) {
        for (int a = col; a < end;) {
          int b = a + 1;
          while (b < end && classes[std::size_t(b)] == classes[std::size_t(a)]) ++b;
          this->DrawToken(text.data() + a, b - a, classes[std::size_t(a)], ctx);
          a = b;
        }
        this->FlushRun(ctx);
        if (wraps && wrapMark) DrawWrapMark(painter, rect.left() + (numberCells + cells - 1) * cw, ctx.y);
      }
      ++row;
      // The form feed itself is skipped, so in a line whose form feed is unit 2 the next page
      // starts at unit 3.
      col = pageBreak ? end + 1 : end;
      if (!wraps) break;
    }
    // A form feed that ends its line sends the next page to the following line, not to an empty
    // rest of this one; after the last line there is then no further page.
    if (pageBreak && col >= len) {
      ++line;
      col = 0;
    }
    if (pageBreak || col < len) {
      // The page ends after a form feed or inside a line.
      this->EndPaintContext(ctx);
      *next = line <= lastLine ? CSourcePos{col, line} : kNoPos;
      return next->line >= 0;
    }
    ++line;
    col = 0;
  }
  this->EndPaintContext(ctx);
  *next = line <= lastLine ? CSourcePos{col, line} : kNoPos;
  return next->line >= 0;
}

// The document's title two print lines above the text, the page number one
// line below it, both centred.
template <class Char>
int CSourceViewMfc<Char>::PrintPageDecoration(int page, QPainter& painter, const QRect& rect) {
  QFont font;
  if (!this->GetTokenFont(0, this->GetDefaultTokenInfo(), true, font)) font = SharedFont(1, true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(font, painter.device());
  const int lh = std::max(this->m_nPrintLineHeight, 1);
  const QString title = QString::fromStdString(m_pDoc ? m_pDoc->GetTitle() : std::string());
  const QString number = QString::number(page);
  auto centred = [&](const QString& text) {
    return std::max(rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2, 0);
  };
  // drawText takes the baseline, hence the ascent added to the top of each row.
  painter.drawText(centred(title), rect.top() - 2 * lh + this->m_nPrintAscent, title);
  painter.drawText(centred(number), rect.bottom() + lh + this->m_nPrintAscent, number);
  return 0;
}

// An arc from the cell's top to its bottom through the right, and from its
// lower end a short arrow pointing left.
template <class Char>
void CSourceViewMfc<Char>::DrawWrapMark(QPainter& painter, int x, int y) {
  const int c = std::min(this->m_nPrintCharWidth, this->m_nPrintLineHeight);
  const QRect cell(x, y + (this->m_nPrintLineHeight - c) / 2, c, c);
  painter.setPen(QPen(Qt::black, std::max(c / 12, 1)));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(cell, 90 * 16, -180 * 16);
  const QPoint tip(cell.center().x() - c / 4, cell.bottom());
  painter.drawLine(QPoint(cell.center().x(), cell.bottom()), tip);
  painter.drawLine(tip, tip + QPoint(c / 8, -c / 8));
  painter.drawLine(tip, tip + QPoint(c / 8, c / 8));
}

// The template bodies live in this source file, so they are instantiated here for both character
// types; a new member used elsewhere needs its own line.
#define EDITOR_VIEW_PRINT(Char)                                                                 \
  template void CSourceViewMfc<Char>::FilePrint();                                             \
  template bool CSourceViewMfc<Char>::Print(QPrinter&, bool);                                  \
  template bool CSourceViewMfc<Char>::PrintPage(int, bool, QPainter&, const QRect&, bool);     \
  template int CSourceViewMfc<Char>::PrintPageDecoration(int, QPainter&, const QRect&);        \
  template void CSourceViewMfc<Char>::DrawWrapMark(QPainter&, int, int);
EDITOR_VIEW_PRINT(char16_t)
EDITOR_VIEW_PRINT(char)

}  // namespace editor

// Painting lines in fixed cells with their token colours, for the screen and
// for the printer, and the font metrics that fix the cells.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "editor/display_columns.h"
#include "editor/source_lex.h"
#include "editor/source_view.h"
#include "editor/text_codec.h"
#include "editor/text_units.h"
#include "editor/token_info.h"
#include "platform/text.h"

namespace editor {

namespace {

// Whether the printable ASCII characters all advance by the same width. Some
// monospaced fonts do not say they are fixed-pitch, so the widths decide.
bool EqualCells(const QFontMetricsF& metrics) {
  // The width of '!' is the yardstick for the other 93 characters, '"' through '~'. The first one
  // that differs by more than 0.01 settles the answer.
  const qreal first = metrics.horizontalAdvance(QLatin1Char('!'));
  for (char16_t c = u'"'; c < 0x7F; ++c)
    if (std::abs(metrics.horizontalAdvance(QChar(c)) - first) > 0.01) return false;
  return true;
}

// A font whose characters advance by exactly the cell width, so that a run of
// them is drawn with one call and stays on the grid: a font of equal cells
// gets the letter spacing that makes up the difference. Nullopt for a font
// that cannot keep the grid; its characters are then drawn cell by cell,
// each centred in its cell.
std::optional<QFont> GridFont(const QFont& font, int cellWidth, QPaintDevice* device) {
  // Measuring every character is costly, so results are kept for the life of the program, failures
  // included as nullopt. The key holds the resolution and the cell width because the same font
  // measures differently on a printer and in another grid.
  static QHash<QString, std::optional<QFont>> known;
  const QString key = font.key() + QLatin1Char('@') + QString::number(device ? device->logicalDpiX() : 0) +
                      QLatin1Char('/') + QString::number(cellWidth);
  auto it = known.find(key);
  if (it != known.end()) return it.value();
  std::optional<QFont> grid;
  const QFontMetricsF plain = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
  if (EqualCells(plain)) {
    QFont spaced = font;
    // With a cell of 8 and an 'x' 7.6 wide, each character gets 0.4 of extra spacing.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, cellWidth - plain.horizontalAdvance(QLatin1Char('x')));
    const QFontMetricsF metrics = device ? QFontMetricsF(spaced, device) : QFontMetricsF(spaced);
    // The spacing may be rounded when it is applied, so the result is measured again: four
    // characters must take four cells, 32 for a cell of 8, or the error would add up along a run.
    if (std::abs(metrics.horizontalAdvance(QStringLiteral("Wix_")) - 4.0 * cellWidth) < 0.05) grid = spaced;
  }
  known.insert(key, grid);
  return grid;
}

// Glyphs of one raw font at their places from 'origin'.
void DrawGlyphs(QPainter& painter, const QRawFont& raw, const quint32* glyphs, const QPointF* places, int n,
                QPointF origin, QGlyphRun::GlyphRunFlags lines = {}) {
  QGlyphRun run;
  run.setRawFont(raw);
  // The run refers to the caller's arrays without copying them, so they must stay unchanged until
  // drawGlyphRun returns.
  run.setRawData(glyphs, places, n);
  run.setFlags(lines);
  painter.drawGlyphRun(origin, run);
}

// Accepts 0x20 through 0x7E, where one UTF-16 unit is one character and one cell. Empty text
// passes too.
bool IsPlainAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() >= 0x7F) return false;
  return true;
}

// Takes the token's own colour, else the fallback's, else 0. Only 'own' may be null; StyleOf makes
// sure of a fallback.
QColor Picked(const CDefaultTokenInfo* own, const CDefaultTokenInfo* fallback, int which) {
  std::optional<COLORREF> value = own ? own->Colour(which) : std::nullopt;
  if (!value) value = fallback->Colour(which);
  return ResolveColor(value.value_or(0));
}

}  // namespace

template <class Char>
void CSourceView<Char>::MeasureFonts(bool print, QPaintDevice* device) {
  // The fonts may have changed; no pass is under way.
  m_glyphCache.Clear();
  // Token styles point into the glyph cache and batches hold raw fonts, so both go together.
  // Styles of an earlier pass are stale from here until BeginPass drops them.
  m_batches.clear();
  std::array<int, 4> ascent{}, below{};
  // The width starts at 1 so that a cell is never empty; other code divides by it.
  int maxAscent = 0, maxBelow = 0, width = 1;
  for (std::size_t variant = 0; variant < 4; ++variant) {
    const QFont font = SharedFont(int(variant), print);
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    ascent[variant] = metrics.ascent();
    // Room below the baseline for the lowest glyphs as they are drawn.
    below[variant] = std::max(metrics.descent() + std::max(metrics.leading(), 0),
                              metrics.tightBoundingRect(QStringLiteral("_gjpqy")).bottom() + 1);
    // The tallest rise and the deepest drop may come from different variants, and one row has to
    // hold both. Variants of 12 above and 3 below, and of 11 above and 5 below, give a row of 12 +
    // 5 = 17.
    maxAscent = std::max(maxAscent, ascent[variant]);
    maxBelow = std::max(maxBelow, below[variant]);
    width = std::max(width, metrics.horizontalAdvance(QLatin1Char('x')));
  }
  // Printer measures have fields of their own, so printing leaves the screen's cell size alone.
  if (print) {
    m_nPrintCharWidth = width;
    m_nPrintLineHeight = maxAscent + maxBelow;
    m_nPrintAscent = maxAscent;
    return;
  }
  m_nCharWidth = width;
  m_nLineHeight = maxAscent + maxBelow;
  m_nAscent = maxAscent;
  // What each variant lacks to the common row: an ascent of 11 in a row of 12 leaves a gap of 1
  // above.
  for (std::size_t v = 0; v < 4; ++v) {
    m_aboveGap[v] = maxAscent - ascent[v];
    m_belowGap[v] = maxBelow - below[v];
  }
}

// The order matters: the caret's size, the scroll ranges and the caret's place all come from the
// cell size that MeasureFonts sets.
template <class Char>
void CSourceView<Char>::RecalcLayout() {
  MeasureFonts(false, nullptr);
  // A quarter of a cell, but at least 2 pixels: a cell of 16 gives 4, one of 7 gives 2.
  m_nCaretWidth = m_nCharWidth / 4 > 1 ? m_nCharWidth / 4 : 2;
  m_nCaretHeight = m_nLineHeight;
  UpdateScrollBars();
  SetCaretPos(m_caret.col, m_caret.line);
  MoveCaret(m_caret.col, m_caret.line, true);
}

template <class Char>
CSourceTokenInfo* CSourceView<Char>::GetTokenInfo(int cls) {
  // Null for a class outside the table, including the -1 that Paint uses for text without a token;
  // StyleOf then falls back to class 0.
  return cls >= 0 && cls < kDefaultTokenCount ? &DefaultTokenTable()[cls] : nullptr;
}

template <class Char>
CSourceTokenInfo* CSourceView<Char>::GetLineTokenInfo(int) {
  // Null means that the line has no colours of its own. An info returned here would override the
  // token colours in DrawToken and the rest of the row in FillLineEnd.
  return nullptr;
}

template <class Char>
CSourceTokenInfo* CSourceView<Char>::GetDefaultTokenInfo() {
  return GetTokenInfo(0);
}

template <class Char>
bool CSourceView<Char>::GetTokenFont(int, CSourceTokenInfo* info, bool print, QFont& font) {
  // False tells the caller that 'font' cannot be relied on and the next choice should be tried; a
  // null info is allowed.
  return info && info->GetFont(&font, print);
}

template <class Char>
QColor CSourceView<Char>::GetBackgroundBrush() const {
  return ResolveColor(ViewSettings().background);
}

template <class Char>
void CSourceView<Char>::BeginPaintContext(CSourcePaintContext& ctx) {
  const CSourceViewSettings& settings = ViewSettings();
  ctx.selText = ResolveColor(settings.selText);
  ctx.selBack = ResolveColor(settings.selBack);
  ctx.marker = ResolveColor(settings.marker);
  // DrawRun does not fill cells whose background equals this colour, so it must match what the
  // page or window was filled with.
  ctx.background = ctx.print ? QColor(Qt::white) : GetBackgroundBrush();
  if (ctx.print || !IsOption(kOptMargin)) return;
  // A margin that is not fixed scrolls with the text: at column 5 with cells of 8 it starts at
  // -40.
  const int left = IsOption(kOptFixedMargin) ? 0 : -GetScrollPos().col * m_nCharWidth;
  ctx.painter->fillRect(QRect(left, ctx.clip.top(), MarginWidth(), ctx.clip.height()), ctx.background);
}

template <class Char>
void CSourceView<Char>::EndPaintContext(CSourcePaintContext& ctx) {
  ctx.painter->setPen(Qt::NoPen);
}

// The selected display columns of the row being drawn.
template <class Char>
void CSourceView<Char>::SelectionColumns(CSourcePaintContext& ctx) const {
  // The range is half open, and -1 in selFrom means that nothing is selected on this row.
  ctx.selFrom = ctx.selTo = -1;
  if (ctx.print || !HasSelection() || ctx.line < m_selStart.line || ctx.line > m_selEnd.line) return;
  const int a = DisplayCol(m_selStart.col, m_selStart.line), b = DisplayCol(m_selEnd.col, m_selEnd.line);
  if (m_bColumnSel) {
    ctx.selFrom = std::min(a, b);
    ctx.selTo = std::max(a, b);
    return;
  }
  ctx.selFrom = ctx.line == m_selStart.line ? a : 0;
  ctx.selTo = ctx.line == m_selEnd.line ? b : INT_MAX;  // through the line break
}

template <class Char>
void CSourceView<Char>::DrawLineBackground(CSourcePaintContext& ctx) {
  const Doc* doc = GetSourceDoc();
  // With a margin, a marked line gets a box there. Without one, DrawToken and FillLineEnd colour
  // the row itself.
  if (ctx.print || !IsOption(kOptMargin) || !doc || !doc->IsLineMarked(ctx.line)) return;
  const int left = IsOption(kOptFixedMargin) ? 0 : -GetScrollPos().col * m_nCharWidth;
  // The box is inset by a quarter of a cell on each side: 2 and 4 pixels for a cell of 8 by 16.
  const int dx = std::max(m_nCharWidth / 4, 1), dy = std::max(m_nLineHeight / 4, 1);
  ctx.painter->fillRect(QRect(left, ctx.y, MarginWidth(), m_nLineHeight).adjusted(dx, dy, -dx, -dy), ctx.selBack);
}

template <class Char>
void CSourceView<Char>::BeginPass() {
  // m_runStyle and m_pPainterFont may point into m_styles, so they are reset along with it. A new
  // painter also starts with its own font, which makes the remembered one meaningless. Call this
  // before the first DrawToken of a pass.
  m_styles.clear();
  m_runText.clear();
  m_runStyle = nullptr;
  m_pPainterFont = nullptr;
}

template <class Char>
const typename CSourceView<Char>::TokenStyle& CSourceView<Char>::StyleOf(int cls, const CSourcePaintContext& ctx) {
  // Styles are worked out on first use and kept for the pass. The run and the painter font hold
  // pointers into this container, so its entries must stay in place when others are added.
  TokenStyle& style = m_styles[cls];
  if (style.known) return style;
  const bool print = ctx.print;
  CSourceTokenInfo* info = cls >= 0 ? GetTokenInfo(cls) : nullptr;
  CSourceTokenInfo* defaultInfo = GetDefaultTokenInfo();
  // The font comes from the class itself, else from class 0, else from the shared fonts.
  if (!GetTokenFont(cls, info, print, style.font) && !GetTokenFont(0, defaultInfo, print, style.font))
    style.font = SharedFont(1, print);
  const auto* own = dynamic_cast<const CDefaultTokenInfo*>(info);
  const auto* fallback = dynamic_cast<const CDefaultTokenInfo*>(defaultInfo);
  // Picked reads the fallback without a null test, so the table's first entry stands in when the
  // default info is of another type.
  if (!fallback) fallback = DefaultTokenTable();
  style.fore = Picked(own, fallback, print ? kPrintText : kScreenText);
  style.back = Picked(own, fallback, print ? kPrintBack : kScreenBack);
  style.grid = GridFont(style.font, ctx.charWidth, ctx.painter->device());
  style.face = &m_glyphCache.FaceOf(style.font, ctx.painter->device());
  // Raw glyphs are used only on screen and only for a font that keeps the grid. Otherwise 'raw'
  // stays invalid, which steers DrawRun to its other paths.
  if (style.grid && !print) style.raw = QRawFont::fromFont(style.font);
  style.known = true;
  return style;
}

// Adds cells to the pending run and draws only when the look changes, so neighbouring tokens of
// one class can share a drawing call. The last run stays pending until FlushRun.
template <class Char>
void CSourceView<Char>::DrawToken(const Char* text, int len, int cls, CSourcePaintContext& ctx) {
  const TokenStyle& style = StyleOf(cls, ctx);
  QColor fore = style.fore, back = style.back;
  // Later choices win: line colours replace the token's, monochrome printing replaces both, and
  // the marker of a view without a margin replaces all of these. Selection is then decided cell by
  // cell.
  if (const auto* line = dynamic_cast<const CDefaultTokenInfo*>(ctx.lineInfo)) {
    if (const auto colour = line->Colour(ctx.print ? kPrintText : kScreenText)) fore = ResolveColor(*colour);
    if (const auto colour = line->Colour(ctx.print ? kPrintBack : kScreenBack)) back = ResolveColor(*colour);
  }
  if (ctx.print && ctx.monochrome) fore = Qt::black, back = Qt::white;
  const Doc* doc = GetSourceDoc();
  if (!IsOption(kOptMargin) && doc && doc->IsLineMarked(ctx.line)) fore = Qt::white, back = ctx.marker;
  const int tab = GetTabSize();
  // ctx.col is where the pending run starts, so its cells are added: a run begun at column 4 with
  // 3 cells waiting puts this token at 7. A flush moves ctx.col by the same amount, which keeps
  // 'col' right.
  int col = ctx.col + int(m_runText.size());
  for (int i = 0; i < len; ++i) {
    const bool selected = ctx.selFrom >= 0 && col >= ctx.selFrom && col < ctx.selTo;
    const QColor& cellFore = selected ? ctx.selText : fore;
    const QColor& cellBack = selected ? ctx.selBack : back;
    // Styles are compared by address, so a change of class ends the run even if both look alike.
    if (m_runStyle != &style || m_runFore != cellFore || m_runBack != cellBack) {
      FlushRun(ctx);
      m_runStyle = &style;
      m_runFore = cellFore;
      m_runBack = cellBack;
    }
    if (text[i] == Char(kTab)) {
      // A tab becomes blanks up to the next stop, keeping one cell for each character of the run:
      // at column 5 with tabs of 4 it adds 3. Selection was tested at its first column, so a tab
      // is highlighted as a whole.
      const int width = NextTabStop(col, tab) - col;
      m_runText.append(QString(width, QLatin1Char(' ')));
      col += width;
    } else {
      m_runText.append(ToQChar(text[i]));
      ++col;
    }
  }
}

template <class Char>
void CSourceView<Char>::FlushRun(CSourcePaintContext& ctx) {
  // Must run before the row changes, since the run is drawn at the context's current position. The
  // cleared style makes the next cell start a new run.
  if (!m_runText.isEmpty() && m_runStyle) DrawRun(m_runText, *m_runStyle, m_runFore, m_runBack, ctx);
  m_runText.clear();
  m_runStyle = nullptr;
}

// A run of cells of one look; cells left of a fixed margin are not drawn.
template <class Char>
void CSourceView<Char>::DrawRun(const QString& text, const TokenStyle& style, QColor fore, QColor back,
                                CSourcePaintContext& ctx) {
  const int cw = ctx.charWidth;
  const int cells = int(text.size());
  int x = ctx.x;
  int skip = 0;
  // The position advances before the early return below, because runs outside the clip still move
  // those that follow.
  ctx.x += cells * cw;
  ctx.col += cells;
  if (x < ctx.textLeft) {
    // Rounded up, so that a cell partly under the margin is dropped whole: with the text starting
    // at 40, x at 25 and cells of 8, (15 + 7) / 8 = 2 cells go and drawing starts at 41.
    skip = std::min((ctx.textLeft - x + cw - 1) / cw, cells);
    x += skip * cw;
  }
  const int width = (cells - skip) * cw;
  if (width <= 0 || x + width <= ctx.clip.left() || x > ctx.clip.right()) return;
  QPainter& p = *ctx.painter;
  // Paint has already filled the clip with the common background, so only a different one needs
  // filling.
  if (back != ctx.background) p.fillRect(QRect(x, ctx.y, width, ctx.lineHeight), back);
  p.setPen(fore);
  const QString shown = skip ? text.mid(skip) : text;
  const int baseline = ctx.y + ctx.ascent;
  if (style.raw.isValid() && IsPlainAscii(shown)) {
    // Plain ASCII needs no shaping: the glyphs go straight into their cells.
    const int n = int(shown.size());
    m_glyphs.resize(std::size_t(n));
    int glyphs = n;
    // If the font does not give one glyph for each character, the run falls through to the slower
    // ways below.
    if (style.raw.glyphIndexesForChars(shown.constData(), n, m_glyphs.data(), &glyphs) && glyphs == n) {
      m_glyphPlaces.resize(std::size_t(n));
      for (int i = 0; i < n; ++i) m_glyphPlaces[std::size_t(i)] = QPointF(i * cw, 0);
      DrawGlyphs(p, style.raw, m_glyphs.data(), m_glyphPlaces.data(), n, QPointF(x, baseline));
      return;
    }
  }
  // Taken by printed text, and on screen when the raw glyphs could not be used. The letter spacing
  // in the grid font keeps the characters in their cells.
  if (style.grid && IsPlainAscii(shown)) {
    const QFont* font = &*style.grid;
    // Setting a font for each run is avoided by remembering the last one set on this painter.
    if (m_pPainterFont != font) p.setFont(*font), m_pPainterFont = font;
    p.drawText(x, baseline, shown);
    return;
  }
  DrawShaped(shown, style, QPoint(x, baseline), ctx);
}

// Each character's glyphs, centred in its cell, join those of their raw font
// in the run: one glyph run is drawn per raw font. A font's underline (or
// other line) is drawn character by character, leaving the blanks and the
// gaps between narrow characters bare.
template <class Char>
void CSourceView<Char>::DrawShaped(const QString& shown, const TokenStyle& style, QPoint origin,
                                   CSourcePaintContext& ctx) {
  QPainter& p = *ctx.painter;
  const int cw = ctx.charWidth;
  QGlyphRun::GlyphRunFlags lines;
  lines.setFlag(QGlyphRun::Underline, style.font.underline());
  lines.setFlag(QGlyphRun::Overline, style.font.overline());
  lines.setFlag(QGlyphRun::StrikeOut, style.font.strikeOut());
  const bool lined = lines != QGlyphRun::GlyphRunFlags();
  for (int i = 0; i < int(shown.size()); ++i) {
    if (shown[i] == QLatin1Char(' ')) continue;
    // A surrogate pair is shaped as one character and centred in the first of its two cells. At
    // index 4 it uses cell 4, and the next character goes to cell 6. A high surrogate at the end
    // of the run is taken alone.
    const bool pair = shown[i].isHighSurrogate() && i + 1 < int(shown.size());
    const QStringView character = QStringView(shown).mid(i, pair ? 2 : 1);
    const CGlyphCache::Shaped& shaped = m_glyphCache.Of(*style.face, character, p.device());
    // In a cell of 8, a character 6 wide is moved right by 1, and one 10 wide starts 1 to the left
    // and overlaps both neighbours.
    const int left = i * cw + (cw - shaped.advance) / 2;
    // Glyph runs start their lines at the point they are drawn from.
    const QPointF offset(lined ? 0 : left, 0);
    for (const CGlyphCache::Piece& piece : shaped.pieces) AddGlyphs(piece, offset);
    // With lines, the character's place is in the origin and its batches are drawn at once;
    // without them it is in the offset, and glyphs collect until the loop ends. Adding it in both
    // would shift the glyphs twice.
    if (lined) DrawBatches(p, origin + QPoint(left, 0), lines);
    if (pair) ++i;
  }
  // Draws what an unlined run has collected; after a lined run the batches are already empty.
  DrawBatches(p, origin, lines);
}

template <class Char>
void CSourceView<Char>::AddGlyphs(const CGlyphCache::Piece& piece, QPointF offset) {
  auto batch = std::find_if(m_batches.begin(), m_batches.end(), [&](const GlyphBatch& b) { return b.raw == piece.raw; });
  if (batch == m_batches.end()) batch = m_batches.insert(m_batches.end(), GlyphBatch{piece.raw, {}, {}});
  // Glyphs and places must grow together, because DrawBatches passes one count for both arrays.
  batch->glyphs.insert(batch->glyphs.end(), piece.glyphs.begin(), piece.glyphs.end());
  for (const QPointF& place : piece.places) batch->places.push_back(place + offset);
}

template <class Char>
void CSourceView<Char>::DrawBatches(QPainter& painter, QPoint origin, QGlyphRun::GlyphRunFlags lines) {
  for (GlyphBatch& batch : m_batches) {
    // Batches outlive their run so that their storage can be reused, so fonts of earlier runs may
    // be here with nothing to draw.
    if (batch.glyphs.empty()) continue;
    DrawGlyphs(painter, batch.raw, batch.glyphs.data(), batch.places.data(), int(batch.glyphs.size()), origin, lines);
    batch.glyphs.clear();
    batch.places.clear();
  }
}

// Relies on FlushRun having moved ctx.x and ctx.col past the row's last cell. Rows below the text
// come here as well and get the plain background.
template <class Char>
void CSourceView<Char>::FillLineEnd(CSourcePaintContext& ctx) {
  const Doc* doc = GetSourceDoc();
  const bool marked = !IsOption(kOptMargin) && doc && ctx.line < doc->GetLineCount() && doc->IsLineMarked(ctx.line);
  QColor back = marked ? ctx.marker : ctx.background;
  if (const auto* line = dynamic_cast<const CDefaultTokenInfo*>(ctx.lineInfo))
    if (const auto colour = line->Colour(ctx.print ? kPrintBack : kScreenBack)) back = ResolveColor(*colour);
  const int x = std::max(ctx.x, ctx.textLeft);
  if (x < ctx.right) ctx.painter->fillRect(QRect(x, ctx.y, ctx.right - x, ctx.lineHeight), back);
  // A selection that runs on to the next line ends visibly at the line break's cell, so only one
  // with a real end column is carried on past the text.
  if (ctx.selFrom < 0 || ctx.selTo == INT_MAX || ctx.selTo <= ctx.col) return;
  // For a column selection of 4 up to 12 on a row that ends at column 6, columns 6 up to 12 are
  // filled here; DrawToken has coloured 4 and 5.
  const int from = std::max(ctx.col, ctx.selFrom);
  const int left = std::max(ctx.x + (from - ctx.col) * ctx.charWidth, ctx.textLeft);
  const int right = ctx.x + (ctx.selTo - ctx.col) * ctx.charWidth;
  if (right > left) ctx.painter->fillRect(QRect(left, ctx.y, right - left, ctx.lineHeight), ctx.selBack);
}

template <class Char>
void CSourceView<Char>::Paint(QPainter& painter, const QRect& clip) {
  CSourcePaintContext ctx;
  ctx.painter = &painter;
  ctx.clip = clip;
  ctx.charWidth = m_nCharWidth;
  ctx.lineHeight = m_nLineHeight;
  ctx.ascent = m_nAscent;
  // The right edge of a QRect is inclusive, hence the + 1.
  ctx.right = std::max(ClientSize().width(), clip.right() + 1);
  BeginPass();
  // The rows start on the background; runs of another background fill their cells.
  painter.fillRect(clip, GetBackgroundBrush());
  BeginPaintContext(ctx);
  Doc* doc = GetSourceDoc();
  const int count = doc ? doc->GetLineCount() : 0;
  const CSourcePos scroll = GetScrollPos();
  const int first = clip.top() / m_nLineHeight + scroll.line;
  const int rowsEnd = clip.bottom() / m_nLineHeight + 1 + scroll.line;
  CSourceLex<Char>* lexer = doc ? doc->GetLexer() : nullptr;
  // Painting can start in the middle of the text, so the states the lexer depends on must be
  // brought up to date through the last visible line first.
  if (doc) doc->EnsureLineStates(std::min(rowsEnd, count));
  // The line break is drawn as one blank cell, which lets a selection that includes it show at the
  // end of the line.
  const Char lineBreak[] = {Char(kBlank)};
  for (int line = first; line < rowsEnd; ++line) {
    ctx.line = line;
    ctx.y = (line - scroll.line) * m_nLineHeight;
    ctx.x = MarginWidth() - scroll.col * m_nCharWidth;
    ctx.col = 0;
    ctx.textLeft = IsOption(kOptMargin) && IsOption(kOptFixedMargin) ? MarginWidth() : 0;
    ctx.lineInfo = line < count ? GetLineTokenInfo(line) : nullptr;
    SelectionColumns(ctx);
    DrawLineBackground(ctx);
    if (line < count) {
      const Char* text = doc->GetLine(line);
      if (lexer) {
        lexer->BeginLine(doc, line, 0);
        int start = 0, len = 0, done = 0;
        // Class 0 ends the line. Text between two tokens is drawn as class -1, which has the
        // default look.
        while (const int cls = lexer->NextToken(start, len)) {
          if (start > done) DrawToken(text + done, start - done, -1, ctx);
          DrawToken(text + start, len, cls, ctx);
          done = start + len;
        }
        lexer->EndLine();
      } else {
        DrawToken(text, doc->GetLineLength(line), -1, ctx);
      }
      // The last line has no break after it, so it gets no such cell.
      if (line < count - 1) DrawToken(lineBreak, 1, kTokBlank, ctx);
      FlushRun(ctx);
    }
    FillLineEnd(ctx);
  }
  EndPaintContext(ctx);
}

template <class Char>
void CSourceView<Char>::DrawLineNumber(int line, CSourcePaintContext& ctx) {
  // A pending run belongs before the number and must be drawn while ctx.x still marks its place.
  FlushRun(ctx);
  // This style has neither a grid nor a raw font, so DrawRun hands the number to DrawShaped, which
  // needs only the font and its face.
  TokenStyle style;
  if (!GetTokenFont(0, GetDefaultTokenInfo(), true, style.font)) style.font = SharedFont(1, true);
  style.face = &m_glyphCache.FaceOf(style.font, ctx.painter->device());
  const QString number = QString::fromStdString(plat::Format("%d: ", line + 1));
  DrawRun(number, style, Qt::black, Qt::white, ctx);
  m_pPainterFont = nullptr;
  // The number has moved ctx.x but is not part of the text, so columns start again at 0; tab stops
  // would otherwise shift by its length.
  ctx.col = 0;
}

// The templates are defined in this source file, so other files can link only to the members
// listed here. A new member defined above needs a line of its own in the list.
#define EDITOR_VIEW_PAINT(Char)                                                                       \
  template void CSourceView<Char>::MeasureFonts(bool, QPaintDevice*);                               \
  template void CSourceView<Char>::RecalcLayout();                                                  \
  template CSourceTokenInfo* CSourceView<Char>::GetTokenInfo(int);                                  \
  template CSourceTokenInfo* CSourceView<Char>::GetDefaultTokenInfo();                              \
  template CSourceTokenInfo* CSourceView<Char>::GetLineTokenInfo(int);                              \
  template bool CSourceView<Char>::GetTokenFont(int, CSourceTokenInfo*, bool, QFont&);              \
  template QColor CSourceView<Char>::GetBackgroundBrush() const;                                    \
  template void CSourceView<Char>::BeginPaintContext(CSourcePaintContext&);                         \
  template void CSourceView<Char>::EndPaintContext(CSourcePaintContext&);                           \
  template void CSourceView<Char>::SelectionColumns(CSourcePaintContext&) const;                    \
  template void CSourceView<Char>::DrawLineBackground(CSourcePaintContext&);                        \
  template void CSourceView<Char>::BeginPass();                                                     \
  template const CSourceView<Char>::TokenStyle& CSourceView<Char>::StyleOf(int,                      \
                                                                          const CSourcePaintContext&); \
  template void CSourceView<Char>::DrawToken(const Char*, int, int, CSourcePaintContext&);          \
  template void CSourceView<Char>::FlushRun(CSourcePaintContext&);                                  \
  template void CSourceView<Char>::DrawRun(const QString&, const TokenStyle&, QColor, QColor,       \
                                           CSourcePaintContext&);                                   \
  template void CSourceView<Char>::DrawShaped(const QString&, const TokenStyle&, QPoint,             \
                                              CSourcePaintContext&);                                \
  template void CSourceView<Char>::AddGlyphs(const CGlyphCache::Piece&, QPointF);                   \
  template void CSourceView<Char>::DrawBatches(QPainter&, QPoint, QGlyphRun::GlyphRunFlags);         \
  template void CSourceView<Char>::FillLineEnd(CSourcePaintContext&);                               \
  template void CSourceView<Char>::Paint(QPainter&, const QRect&);                                  \
  template void CSourceView<Char>::DrawLineNumber(int, CSourcePaintContext&);
EDITOR_VIEW_PAINT(char16_t)
EDITOR_VIEW_PAINT(char)

}  // namespace editor

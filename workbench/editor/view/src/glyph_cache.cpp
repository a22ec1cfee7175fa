/*
 * Shapes single characters into glyphs and keeps the result, so that a repeated character skips
 * the text layout. FaceOf() picks the face for a font and device, and Of() looks the character up
 * in that face and shapes it on a miss. One count over all faces limits the memory used.
 */
#include "editor/glyph_cache.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QTextLayout>

namespace editor {

namespace {

// A printer's font has other glyph places than the screen's: the key holds
// the resolution as well as the font.
QString FaceKey(const QFont& font, const QPaintDevice* device) {
  const int x = device ? device->logicalDpiX() : 0, y = device ? device->logicalDpiY() : 0;
  return font.key() + QLatin1Char('@') + QString::number(x) + QLatin1Char('x') + QString::number(y);
}

CGlyphCache::Shaped Shape(const QFont& font, QStringView character, const QPaintDevice* device) {
  const QString text = character.toString();
  QTextLayout layout(text, font, device);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  CGlyphCache::Shaped shaped;
  shaped.advance = (device ? QFontMetrics(font, device) : QFontMetrics(font)).horizontalAdvance(text);
  // Layout positions start at the line's top; taking off the ascent makes them relative to the
  // baseline.
  const QPointF baseline(0, line.ascent());
  for (const QGlyphRun& run : layout.glyphRuns()) {
    CGlyphCache::Piece piece{run.rawFont(), {}, {}};
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> places = run.positions();
    piece.glyphs.assign(glyphs.begin(), glyphs.end());
    for (const QPointF& place : places) piece.places.push_back(place - baseline);
    shaped.pieces.push_back(std::move(piece));
  }
  return shaped;
}

// The cache key: the pair D83D DE00 gives 1F600. Other text is keyed by its first unit alone, so
// callers must pass a single character.
char32_t CodePoint(QStringView character) {
  if (character.size() == 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
    return QChar::surrogateToUcs4(character[0], character[1]);
  return character.isEmpty() ? 0 : character[0].unicode();
}

}  // namespace

CGlyphCache::Face& CGlyphCache::FaceOf(const QFont& font, const QPaintDevice* device) {
  Face& face = m_faces[FaceKey(font, device)];
  face.font = font;
  return face;
}

// Reaching kLimit empties the shapes of every face, so the returned reference must not be kept
// across another call.
const CGlyphCache::Shaped& CGlyphCache::Of(Face& face, QStringView character, const QPaintDevice* device) {
  const char32_t code = CodePoint(character);
  if (auto it = face.shaped.find(code); it != face.shaped.end()) return it->second;
  if (m_count >= kLimit) {
    // Faces stay: the styles of the pass under way point at them.
    for (auto& [key, each] : m_faces) each.shaped.clear();
    m_count = 0;
  }
  ++m_count;
  return face.shaped.emplace(code, Shape(face.font, character, device)).first->second;
}

void CGlyphCache::Clear() {
  m_faces.clear();
  m_count = 0;
}

}  // namespace editor

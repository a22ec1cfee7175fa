// Characters shaped once per font and paint device: the glyphs Qt gives for
// each character (from a fallback font where the font lacks it) and its
// advance, so painting a cell places glyphs instead of shaping text again.
#pragma once
#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <unordered_map>
#include <vector>

class QPaintDevice;

namespace editor {

class CGlyphCache {
 public:
  // The glyphs of one character in one raw font, placed from the
  // character's left edge on its baseline.
  struct Piece {
    QRawFont raw;
    std::vector<quint32> glyphs;
    std::vector<QPointF> places;
  };
  struct Shaped {
    std::vector<Piece> pieces;
    int advance = 0;  // as QFontMetrics measures the character alone
  };
  // The characters of one font on devices of one resolution.
  struct Face {
    QFont font;
    std::unordered_map<char32_t, Shaped> shaped;
  };

  // Past this many characters, all of them are dropped and shaped again
  // when next painted.
  static constexpr std::size_t kLimit = 4096;

  // The face of 'font' drawn on 'device'; it stays until Clear.
  Face& FaceOf(const QFont& font, const QPaintDevice* device);
  // 'character' (one code point, one or two UTF-16 units) of 'face',
  // shaped on 'device' when first asked for.
  const Shaped& Of(Face& face, QStringView character, const QPaintDevice* device);
  void Clear();
  std::size_t Size() const { return m_count; }

 private:
  std::unordered_map<QString, Face> m_faces;  // by font and resolution
  std::size_t m_count = 0;
};

}  // namespace editor

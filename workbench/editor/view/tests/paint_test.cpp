// Text the grid fonts cannot draw (a proportional font, accents, characters
// the font lacks, surrogate pairs): each character centred in its cell, as
// drawing it alone there gives, from glyphs shaped once per font and
// resolution.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <array>
#include <ostream>

#include "editor/glyph_cache.h"
#include "editor/token_info.h"
#include "view_fixture.h"

namespace editor::test {
namespace {

// Black on white on every line, whatever the tokens, with its cell metrics.
class PlainView : public WView {
 public:
  PlainView() {
    m_plain.SetColour(kScreenText, Rgb(0, 0, 0), true, kTokScreenText);
    m_plain.SetColour(kScreenBack, Rgb(255, 255, 255), true, kTokScreenBack);
  }
  CSourceTokenInfo* GetLineTokenInfo(int) override { return &m_plain; }
  int CellWidth() const { return m_nCharWidth; }
  int Ascent() const { return m_nAscent; }

 private:
  CDefaultTokenInfo m_plain;
};

// The shared screen fonts are set for one test and put back after it.
class PaintTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    for (int slot = 1; slot <= 3; ++slot) saved[std::size_t(slot - 1)] = SharedFont(slot, false);
  }
  void TearDown() override {
    plain.reset();
    for (int slot = 1; slot <= 3; ++slot) SetSharedFont(slot, false, saved[std::size_t(slot - 1)]);
    ViewTest::TearDown();
  }
  static void UseFont(const QFont& font) {
    for (int slot = 1; slot <= 3; ++slot) SetSharedFont(slot, false, font);
  }
  // A window over 'lines', in the shared fonts.
  PlainView& OpenPlain(const QStringList& lines) {
    doc = std::make_unique<WDoc>();
    Fill(*doc, lines.join(QLatin1Char('\n')).toStdU16String());
    plain = std::make_unique<PlainView>();
    plain->SetDocument(doc.get());
    plain->resize(480, 160);
    return *plain;
  }

  std::array<QFont, 3> saved;
  std::unique_ptr<PlainView> plain;
};

QImage Grab(PlainView& v) { return v.viewport()->grab().toImage(); }

// The characters of a line, a surrogate pair as one, with their columns.
std::vector<std::pair<int, QString>> Characters(const QString& line) {
  std::vector<std::pair<int, QString>> out;
  for (int i = 0; i < line.size(); ++i) {
    const int n = line[i].isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
    out.emplace_back(i, line.mid(i, n));
    i += n - 1;
  }
  return out;
}

// What drawing each character alone with QPainter::drawText, centred in a
// cell of the view's width on the view's baseline, gives.
QImage Reference(PlainView& v, const QImage& like, const QFont& font, const QStringList& lines) {
  QImage out(like.size(), like.format());
  out.setDotsPerMeterX(qRound(v.viewport()->logicalDpiX() / 0.0254));
  out.setDotsPerMeterY(qRound(v.viewport()->logicalDpiY() / 0.0254));
  out.fill(like.pixelColor(like.width() - 1, like.height() - 1));
  QPainter p(&out);
  const int cw = v.CellWidth(), rowHeight = v.PosToPoint({0, 1}).y();
  p.fillRect(QRect(0, 0, out.width(), int(lines.size()) * rowHeight), Qt::white);
  p.setPen(Qt::black);
  p.setFont(font);
  const QFontMetrics metrics(font, &out);
  for (int row = 0; row < lines.size(); ++row)
    for (const auto& [col, text] : Characters(lines[row])) {
      if (text == QLatin1String(" ")) continue;
      const QPoint cell = v.PosToPoint({col, row});
      p.drawText(cell.x() + (cw - metrics.horizontalAdvance(text)) / 2, cell.y() + v.Ascent(), text);
    }
  return out;
}

int Differences(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

// The left and right ends of the ink (not white) in a row of text between
// two x, or {-1, -1} without ink.
std::pair<int, int> Ink(const QImage& image, int row, int rowHeight, int from, int to) {
  std::pair<int, int> ink{-1, -1};
  for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x)
    for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) {
        if (ink.first < 0) ink.first = x;
        ink.second = x;
        break;
      }
  return ink;
}

// Latin, accents, a character no font here has (drawn as the font's box),
// and characters outside the basic plane; in DejaVu Serif the face comes
// from another font.
const QStringList kLines = {
    QStringLiteral("W  i  \u00e9  \u00d1  \u4e2d  \U0001F600  \U0001D538  x"),
    QStringLiteral("Wim\u00e9\u00d1\u4e2d\U0001F600\U0001D538\U0001D539 = f(x);"),
};

struct FontCase {
  const char* name;
  const char* family;
  bool underline;
  QFont Font() const {
    QFont font(QString::fromLatin1(family), 11);
    font.setUnderline(underline);
    return font;
  }
};

void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }

class ProportionalPaintTest : public PaintTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(ProportionalPaintTest, EachCharacterIsCentredInItsCellAsDrawingItAloneThere) {
  const QFont font = GetParam().Font();
  UseFont(font);
  PlainView& v = OpenPlain(kLines);
  const QImage first = Grab(v);
  const int cw = v.CellWidth(), rowHeight = v.PosToPoint({0, 1}).y();
  // The spaced line: a character's ink may spill into the blank cell on
  // either side of it, no further, and is centred on its own cell.
  for (const auto& [col, text] : Characters(kLines[0])) {
    if (text == QLatin1String(" ")) continue;
    SCOPED_TRACE(text.toStdString());
    const int left = v.PosToPoint({col, 0}).x();
    const auto [from, to] = Ink(first, 0, rowHeight, left - cw, left + 2 * cw);
    ASSERT_GE(from, 0) << "no ink";
    EXPECT_GT(from, left - cw);
    EXPECT_LT(to, left + 2 * cw - 1);
    EXPECT_GE(from + to, 2 * left - 1);
    EXPECT_LE(from + to, 2 * (left + cw));
  }
  // A glyph run's underline ends where the glyph's own advance does, a
  // drawn text's where the text's does: a pixel apart at most.
  const auto drawn = Characters(kLines.join(QString()));
  const auto inked = std::count_if(drawn.begin(), drawn.end(), [](const auto& c) { return c.second != u" "; });
  const int slack = font.underline() ? int(inked) : 0;
  EXPECT_LE(Differences(first, Reference(v, first, font, kLines)), slack);
  EXPECT_EQ(Differences(Grab(v), first), 0) << "the second paint, from the shaped characters kept";
}

INSTANTIATE_TEST_SUITE_P(Fonts, ProportionalPaintTest,
                         ::testing::Values(FontCase{"Sans", "DejaVu Sans", false},
                                           FontCase{"Serif", "DejaVu Serif", false},
                                           FontCase{"SansUnderlined", "DejaVu Sans", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintTest, AnotherFontSizeShowsItsOwnGlyphs) {
  QFont font(QStringLiteral("DejaVu Sans"), 11);
  UseFont(font);
  PlainView& v = OpenPlain(kLines);
  const QImage small = Grab(v);
  font.setPointSize(16);
  UseFont(font);
  doc->UpdateAllViews(nullptr, 0, nullptr);  // as the applications tell their views of new fonts
  const QImage large = Grab(v);
  EXPECT_EQ(Differences(large, Reference(v, large, font, kLines)), 0);
  EXPECT_NE(Differences(large, small), 0);
}

// A face of its own per resolution; a character (a surrogate pair is one)
// shaped from a fallback font where the font lacks it; bounded in size.
TEST(GlyphCacheTest, FacesAreKeptPerResolution) {
  const QFont font(QStringLiteral("DejaVu Sans"), 11);
  QImage screen(1, 1, QImage::Format_RGB32), printer(1, 1, QImage::Format_RGB32);
  screen.setDotsPerMeterX(qRound(96 / 0.0254)), screen.setDotsPerMeterY(qRound(96 / 0.0254));
  printer.setDotsPerMeterX(qRound(600 / 0.0254)), printer.setDotsPerMeterY(qRound(600 / 0.0254));
  CGlyphCache cache;
  CGlyphCache::Face& onScreen = cache.FaceOf(font, &screen);
  CGlyphCache::Face& onPaper = cache.FaceOf(font, &printer);
  ASSERT_NE(&onScreen, &onPaper);
  EXPECT_EQ(&cache.FaceOf(font, &screen), &onScreen);
  const int small = cache.Of(onScreen, u"W", &screen).advance;
  const int large = cache.Of(onPaper, u"W", &printer).advance;
  EXPECT_GT(small, 0);
  EXPECT_NEAR(large, small * 600 / 96, 600 / 96 + 1);
}

TEST(GlyphCacheTest, ACharacterIsOneCodePointFromTheFontThatHasIt) {
  const QFont serif(QStringLiteral("DejaVu Serif"), 11);
  QImage device(1, 1, QImage::Format_RGB32);
  CGlyphCache cache;
  CGlyphCache::Face& face = cache.FaceOf(serif, &device);
  // Two characters sharing their first UTF-16 unit.
  const CGlyphCache::Shaped& a = cache.Of(face, u"\U0001D538", &device);
  ASSERT_EQ(a.pieces.size(), 1u);
  ASSERT_EQ(a.pieces[0].glyphs.size(), 1u);
  const quint32 glyphA = a.pieces[0].glyphs[0];
  const CGlyphCache::Shaped& b = cache.Of(face, u"\U0001D539", &device);
  ASSERT_EQ(b.pieces.size(), 1u);
  ASSERT_EQ(b.pieces[0].glyphs.size(), 1u);
  EXPECT_NE(b.pieces[0].glyphs[0], glyphA);
  EXPECT_EQ(b.pieces[0].raw.familyName(), QStringLiteral("DejaVu Serif"));
  // DejaVu Serif has no faces; DejaVu Sans (or another font here) has.
  const CGlyphCache::Shaped& smile = cache.Of(face, u"\U0001F600", &device);
  ASSERT_EQ(smile.pieces.size(), 1u);
  EXPECT_NE(smile.pieces[0].raw.familyName(), QStringLiteral("DejaVu Serif"));
  EXPECT_NE(smile.pieces[0].glyphs.at(0), 0u);
  EXPECT_EQ(cache.Size(), 3u);
}

TEST(GlyphCacheTest, ItHoldsNoMoreThanItsLimit) {
  const QFont font(QStringLiteral("DejaVu Sans"), 11);
  QImage device(1, 1, QImage::Format_RGB32);
  CGlyphCache cache;
  CGlyphCache::Face& face = cache.FaceOf(font, &device);
  const quint32 glyphA = cache.Of(face, u"A", &device).pieces.at(0).glyphs.at(0);
  std::size_t most = 0;
  for (char16_t c = 0x4E00; c < 0x4E00 + CGlyphCache::kLimit + 16; ++c) {
    cache.Of(face, std::u16string_view(&c, 1), &device);
    most = std::max(most, cache.Size());
  }
  EXPECT_EQ(most, CGlyphCache::kLimit);
  EXPECT_LT(cache.Size(), CGlyphCache::kLimit);
  EXPECT_EQ(cache.Of(face, u"A", &device).pieces.at(0).glyphs.at(0), glyphA);
}

}  // namespace
}  // namespace editor::test

// Printing to PDF files: pages, margins, form feeds.
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "view_fixture.h"

namespace editor::test {
namespace {

using PrintTest = ViewTest;

// Hands the same figure to the four sides, and a test can change it between two prints of one
// view.
class MarginView : public WView {
 public:
  double margin = 0.75;
  void GetPrintMargins(double& left, double& right, double& top, double& bottom) override {
    left = right = top = bottom = margin;
  }
};

// Counts page objects by searching the raw file as Latin-1, which maps each byte to one character.
// The lookahead leaves out the /Pages tree node. A file that cannot be opened gives -1, which
// matches no expected count.
int PdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return int(QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

// The text ends in a newline, so whatever a caller appends starts a row of its own.
std::u16string NumberedLines(int count) {
  std::u16string text;
  for (int i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    text += u"line " + std::u16string(number.begin(), number.end()) + u"\n";
  }
  return text;
}

// The members' order matters: path is built from dir, so dir comes first. The folder goes when the
// object does, so pages must be counted while it lives.
class Pdf {
 public:
  explicit Pdf(const char* name) : path(dir.filePath(QString::fromLatin1(name))) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
  }
  QTemporaryDir dir;
  QString path;
  QPrinter printer{QPrinter::HighResolution};
};

// The rows a page holds, learnt from a first print.
int RowsPerPage(WView& v) {
  Pdf probe("probe.pdf");
  EXPECT_TRUE(v.Print(probe.printer, false));
  // The rectangle and line height are read after the print; the division drops a part row.
  return v.GetPrintRect().height() / v.GetPrintLineHeight();
}

TEST_F(PrintTest, AThreePageTextPrintsThreePages) {
  WView& v = Open(u"x");
  const int rows = RowsPerPage(v);
  ASSERT_GT(rows, 10);
  // With 60 rows to a page this is 150 numbered lines: two full pages and half of a third.
  Fill(*doc, NumberedLines(2 * rows + rows / 2));
  Pdf pdf("three.pdf");
  ASSERT_TRUE(v.Print(pdf.printer, false));
  EXPECT_EQ(PdfPages(pdf.path), 3);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(PrintTest, LongLinesWrapOntoMoreRows) {
  WView& v = Open(u"x");
  const int rows = RowsPerPage(v);
  // Unwrapped, the long line would be the last row of page one; its wrapped rows need a second
  // page.
  Fill(*doc, NumberedLines(rows - 1) + std::u16string(400, u'w'));
  CSourceView<char16_t>::SetOption(kOptPrintWrapMark | kOptPrintLineNumbers, true);
  Pdf pdf("wrap.pdf");
  ASSERT_TRUE(v.Print(pdf.printer, false));
  EXPECT_EQ(PdfPages(pdf.path), 2);
}

TEST_F(PrintTest, FormFeedsStartPagesWithTheOption) {
  WView& v = Open(u"page one\fpage two\n\fpage three");
  Pdf plain("plain.pdf");
  ASSERT_TRUE(v.Print(plain.printer, false));
  EXPECT_EQ(PdfPages(plain.path), 1);
  CSourceView<char16_t>::SetOption(kOptPrintFormFeed, true);
  Pdf fed("fed.pdf");
  ASSERT_TRUE(v.Print(fed.printer, false));
  EXPECT_EQ(PdfPages(fed.path), 3);
}

TEST_F(PrintTest, TheSelectionPrintsItsLinesOnly) {
  WView& v = Open(u"x");
  const int rows = RowsPerPage(v);
  Fill(*doc, NumberedLines(3 * rows));
  // Rows 2 to rows + 5 are rows + 4 lines: more than one page, fewer than two.
  v.SetSelection({0, 2}, {3, rows + 5}, false);
  Pdf pdf("selection.pdf");
  ASSERT_TRUE(v.Print(pdf.printer, true));
  EXPECT_EQ(PdfPages(pdf.path), 2);
}

TEST_F(PrintTest, MarginsInsideTheUnprintableBorderAreRefused) {
  doc = std::make_unique<WDoc>();
  Fill(*doc, u"text");
  auto margins = std::make_unique<MarginView>();
  margins->SetDocument(doc.get());
  Pdf pdf("refused.pdf");
  pdf.printer.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
  // The two margins tried lie on either side of the printer's 25 mm border: 0.5 is refused with a
  // box, 1.5 prints.
  margins->margin = 0.5;
  EXPECT_FALSE(margins->Print(pdf.printer, false));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Invalid printing margins.");
  EXPECT_EQ(boxes()[0].type, unsigned(MB_OK | MB_ICONERROR));
  margins->margin = 1.5;
  EXPECT_TRUE(margins->Print(pdf.printer, false));
  EXPECT_EQ(PdfPages(pdf.path), 1);
}

}  // namespace
}  // namespace editor::test

/*
 * Runs the GUI and Colors pages against a new settings document and checks both what they show and
 * what OK writes. Each page reads its rows when it is built, so a test sets rows before that and
 * reads them after clicking button "1". Dialogs block their caller, so each handler is registered
 * with when_modal before the step that opens the dialog.
 */
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <cstdlib>
#include <fstream>

#include "display_pages.h"
#include "qeltest/gui.h"
#include "settings/settings.h"
#include "settings_document.h"
#include "temp_dir.h"

namespace cfgtool {
namespace {

// Members are destroyed in reverse order, so the document goes before the folder that holds its
// file.
class DisplayPages : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(doc.New(dir.path));
  }
  TempDir dir;
  SettingsDocument doc;
};

TEST_F(DisplayPages, GuiOkWritesItsKeysInOrder) {
  CGuiPage page(nullptr);
  page.show();
  ASSERT_TRUE(qeltest::click(&page, "1"));
  const char* source = std::getenv("QEL_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string written = Bytes(doc.workingCopy());
  // A comparison of bytes also covers the order of the keys and the line ends. It does not stop
  // the test, so the output below is saved even after a mismatch.
  EXPECT_EQ(written, Bytes(std::string(source) + "/golden/146.pym"));
  if (const char* out = std::getenv("QEL_GOLDEN_OUT")) std::ofstream(std::string(out) + "/146.pym", std::ios::binary) << written;
}

TEST_F(DisplayPages, ColourComponentsKeepTheirLowByte) {
  ASSERT_TRUE(setting_set_int(setting_row::PymBox_FontRed, 300));
  CGuiPage page(nullptr);
  page.show();
  // 300 is 0x12C, and its low byte 0x2C is 44.
  EXPECT_EQ(page.look().fontColor & 0xFF, 44u);
  ASSERT_TRUE(qeltest::click(&page, "1"));
  EXPECT_EQ(setting_int(setting_row::PymBox_FontRed), 44);
}

TEST_F(DisplayPages, FontDialogCancelKeepsAndOkTakesWholePoints) {
  CGuiPage page(nullptr);
  page.show();
  const ConsoleLook before = page.look();
  // The colour choice beside the font: picks 'rgb' in the colour dialog.
  auto pickColor = [](QWidget* fontDialog, QColor rgb) {
    qeltest::when_modal([rgb](QWidget* d) {
      auto* colors = qobject_cast<QColorDialog*>(d);
      ASSERT_NE(colors, nullptr);
      colors->setCurrentColor(rgb);
      static_cast<QDialog*>(colors)->accept();
    });
    qeltest::click(fontDialog, "FontColor");
  };
  qeltest::when_modal([&](QWidget* d) {
    // The colour is accepted in its own dialog, but the font dialog around it is cancelled, so the
    // look must keep its old colour too.
    pickColor(d, QColor(9, 8, 7));
    static_cast<QDialog*>(d)->reject();
  });
  page.OnFont();
  EXPECT_EQ(page.look(), before);
  qeltest::when_modal([&](QWidget* d) {
    auto* chooser = qobject_cast<QFontDialog*>(d);
    ASSERT_NE(chooser, nullptr);
    QFont f = chooser->currentFont();
    f.setPointSize(12);
    f.setItalic(true);
    chooser->setCurrentFont(f);
    pickColor(d, QColor(1, 2, 3));
    static_cast<QDialog*>(chooser)->accept();
  });
  page.OnFont();
  EXPECT_EQ(page.look().pointSize, 12);
  EXPECT_TRUE(page.look().italic);
  EXPECT_EQ(page.look().fontColor, ColorOf(1, 2, 3));
  ASSERT_TRUE(qeltest::click(&page, "1"));
  EXPECT_EQ(setting_int(setting_row::PymBox_FontBlue), 3);
}

TEST(DisplayRules, SizesAreWholePointsAndColoursLowBytes) {
  EXPECT_EQ(WholePoints(10.5), 10);
  EXPECT_EQ(WholePoints(10.0), 10);
  // Red is the lowest byte: 300 leaves 0x2C, green 1 gives 0x0100 and blue 2 gives 0x020000.
  EXPECT_EQ(ColorOf(300, 1, 2), 0x02012Cu);
}

TEST_F(DisplayPages, CustomColoursShowAndWriteBack) {
  CColorsPage page(nullptr);
  page.show();
  EXPECT_EQ(page.swatch(0).color(), 16777215u);
  qeltest::when_modal([](QWidget* d) {
    auto* chooser = qobject_cast<QColorDialog*>(d);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(QColorDialog::customColor(3), QColor(255, 255, 255));
    chooser->setCurrentColor(QColor(1, 2, 3));
    static_cast<QDialog*>(chooser)->accept();
  });
  ASSERT_TRUE(qeltest::click(&page, "1072"));
  // The colour accepted in the dialog lands in the third swatch, which OK writes to Custom2 as
  // 0x030201, blue first.
  EXPECT_EQ(page.swatch(2).color(), ColorOf(1, 2, 3));
  ASSERT_TRUE(qeltest::click(&page, "1"));
  EXPECT_EQ(setting_int(setting_row::Colors_Custom0), 16777215);
  EXPECT_EQ(setting_int(setting_row::Colors_Custom2), 0x030201);
}

}  // namespace
}  // namespace cfgtool

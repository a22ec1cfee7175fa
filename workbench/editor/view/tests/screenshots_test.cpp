// Pictures of the editor window for a person to look at: a coloured QEL
// program with a selection and a marked line, a column block, a found match
// and the replace dialog. Run on a virtual X display.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <array>
#include <set>

#include "editor/find_dialog.h"
#include "editor/source_lex.h"
#include "editor/token_info.h"
#include "view_fixture.h"

namespace editor::test {
namespace {

// The tests address this text by row and column, counted from zero, so an added or removed line
// shifts what they select and mark. Row 8 is the "if" line; there is no newline after
// "endprogram", which is row 14.
const char16_t* const kProgram =
    u"# The IVR demo: answer, play the greeting, collect digits.\n"
    u"dec\n"
    u"  const ANSWERED = 1, COMPLETED = 2;\n"
    u"  var calls : 5, keys : 64, i : 5;\n"
    u"enddec\n"
    u"program\n"
    u"  calls = getenv(\"IVR_CALLS\");\n"
    u"  for (i = 1; i <= calls; i += 1)\n"
    u"\tif (spawn(\"ivr\", i) < 0)\n"
    u"\t  pymlog(\"line task \", i, \" did not start\");\n"
    u"\tendif\n"
    u"  endfor\n"
    u"  keys = getdigits(4, \"#\");\n"
    u"  stop;\n"
    u"endprogram";

// A small QEL colouring: "#" comments, strings, numbers and some keywords.
class QelLex : public CSourceLex<char16_t> {
 public:
  QelLex() {
    m_strLineComment = u"#";
    m_chQuote = u'"';
  }
  // The word comes as a pointer and a length, so the lookup copies exactly len units and relies on
  // no terminator. The match is case-sensitive.
  bool IsKeyword(const char16_t* text, int len) override {
    static const std::set<std::u16string> words = {u"dec", u"enddec", u"const", u"var", u"program", u"endprogram",
                                                   u"for", u"endfor", u"if", u"endif", u"stop"};
    return words.count(std::u16string(text, std::size_t(len))) != 0;
  }
};

struct QelDoc : WDoc {
  CSourceLex<char16_t>* GetLexer() override {
    // One lexer serves all documents of this type and outlives them; callers get a pointer they do
    // not own.
    static QelLex lexer;
    return &lexer;
  }
};

class QelView : public WView {
 public:
  QelView() {
    // Sets the text colour alone, in the entry whose index is the token class.
    auto colour = [this](int cls, COLORREF text) {
      m_tokens[std::size_t(cls)].SetColour(kScreenText, text, true, kTokScreenText);
    };
    colour(kTokKeyword, Rgb(0, 0, 200));
    colour(kTokComment, Rgb(0, 128, 0));
    colour(kTokString, Rgb(160, 0, 0));
    colour(kTokInteger, Rgb(0, 128, 128));
    colour(kTokIdentifier, Rgb(40, 40, 40));
    colour(kTokOther, Rgb(120, 60, 0));
  }
  CSourceTokenInfo* GetTokenInfo(int cls) override {
    // Class 0 keeps the base view's colours. Other classes inside the table get their entry, even
    // one the constructor left at its defaults, and those outside it get null. The sign is tested
    // before the cast to an unsigned index.
    if (cls == 0) return WView::GetTokenInfo(0);
    return cls > 0 && cls < int(m_tokens.size()) ? &m_tokens[std::size_t(cls)] : nullptr;
  }

 private:
  // The size must exceed each class number the constructor uses, as its indexing is unchecked.
  std::array<CDefaultTokenInfo, 20> m_tokens;
};

class Screenshots : public ViewTest {
 protected:
  QelView& OpenQel() {
    doc = std::make_unique<QelDoc>();
    Fill(*doc, kProgram);
    // The fixture's pointer has the base type, so the derived one is kept for the return value
    // while the fixture owns the window.
    auto* qel = new QelView;
    view.reset(qel);
    qel->SetDocument(doc.get());
    qel->setWindowTitle(QStringLiteral("ivr.ks"));
    qel->resize(720, 330);
    qel->show();
    qel->activateWindow();
    qel->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(qel));
    return *qel;
  }
};

TEST_F(Screenshots, ColouredProgramWithASelectionAndAMarkedLine) {
  CSourceView<char16_t>::SetOption(kOptMargin, true);
  QelView& v = OpenQel();
  doc->SetLineStateWord(8, 0x8000);
  // From "calls" in row 6 into the loop condition in row 7, so the selection crosses a line end
  // just above the marked row.
  v.SetSelection({2, 6}, {17, 7}, false);
  EXPECT_TRUE(qeltest::screenshot(&v, QStringLiteral("editor_qel_program")));
}

TEST_F(Screenshots, ColumnBlock) {
  QelView& v = OpenQel();
  // The block spans columns 2 to 11 of rows 1 to 4, and "dec" in row 1 ends at column 3, so the
  // picture includes rows shorter than the block.
  Drag(v, Edge(v, {2, 1}), Edge(v, {11, 4}), Qt::AltModifier);
  ASSERT_TRUE(v.IsColumnSelection());
  EXPECT_TRUE(qeltest::screenshot(&v, QStringLiteral("editor_column_block")));
}

TEST_F(Screenshots, ReplaceDialogOverAMatch) {
  QelView& v = OpenQel();
  v.OpenFindDialog(false);
  // The dialog is open while the test goes on, and is reached through the shared find state; the
  // fixture's teardown deletes it.
  CSourceFindDialog* dialog = FindState().dialog;
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(dialog, QStringLiteral("findWhat")), QStringLiteral("calls")));
  ASSERT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(dialog, QStringLiteral("replaceWith")), QStringLiteral("total")));
  ASSERT_TRUE(qeltest::click(dialog, QStringLiteral("findNext")));
  // The found match is the view's selection, so it must exist before either window is pictured.
  EXPECT_TRUE(v.HasSelection());
  EXPECT_TRUE(qeltest::screenshot(&v, QStringLiteral("editor_found_match")));
  EXPECT_TRUE(qeltest::screenshot(dialog, QStringLiteral("editor_replace_dialog")));
}

}  // namespace
}  // namespace editor::test

// The shared find and replace dialog working on a view.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "editor/find_dialog.h"
#include "view_fixture.h"

namespace editor::test {
namespace {

// Works the dialog through its named controls, as a user would. Dialog() takes it from the shared
// FindState, so each test calls OpenFindDialog before using a control.
class FindTest : public ViewTest {
 protected:
  CSourceFindDialog& Dialog() {
    EXPECT_TRUE(FindState().dialog);
    return *FindState().dialog;
  }
  void Click(const char* name) { qeltest::click(&Dialog(), QString::fromLatin1(name)); }
  template <class T>
  T* Control(const char* name) { return qeltest::find<T>(&Dialog(), QString::fromLatin1(name)); }
  void SetField(const char* name, const QString& text) { Control<QLineEdit>(name)->setText(text); }
};

// An upward search from the very start has nothing to step back over and must end in the plain not
// found message. The direction chosen in the dialog is kept in the shared state.
TEST_F(FindTest, UpwardFindInAnEmptyDocumentReportsNotFound) {
  WView& v = Open(u"");
  v.OpenFindDialog(true);
  SetField("findWhat", QStringLiteral("abc"));
  Control<QRadioButton>("up")->setChecked(true);
  Click("findNext");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Cannot find the string 'abc'");
  EXPECT_EQ(boxes()[0].type, unsigned(MB_OK));
  EXPECT_TRUE(FindState().backward);
}

// Case is ignored here, so Ab matches. With whole words on, the ab inside xab_ is passed over for
// the one at column 5. The search does not wrap: after the last match it reports not found and
// clears the selection.
TEST_F(FindTest, FindNextWalksTheMatchesBothWays) {
  WView& v = Open(u"Ab ab\nxab_ ab");
  v.OpenFindDialog(true);
  SetField("findWhat", QStringLiteral("ab"));
  Click("findNext");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{0, 0}));
  Click("findNext");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{3, 0}));
  Control<QCheckBox>("wholeWord")->setChecked(true);
  Click("findNext");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{5, 1}));
  Click("findNext");
  EXPECT_EQ(boxes().back().text, "Cannot find the string 'ab'");
  EXPECT_FALSE(v.HasSelection());
  v.MoveCaret(7, 1, false);
  Control<QRadioButton>("up")->setChecked(true);
  Click("findNext");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{5, 1}));
  Click("findNext");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{3, 0}));
  // The application's Find Next repeats the last search.
  EXPECT_TRUE(v.FindNext());
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{0, 0}));
}

// The caret sits inside the first cat, so the search finds the one at column 8. The first click
// has no match selected and only selects; the second replaces it and looks for another, which
// brings up the message.
TEST_F(FindTest, ReplaceFirstSelectsAMatchThenReplacesIt) {
  WView& v = Open(u"cat dog cat");
  v.OpenFindDialog(false);
  SetField("findWhat", QStringLiteral("cat"));
  SetField("replaceWith", QStringLiteral("cow"));
  v.MoveCaret(1, 0, false);
  Click("replace");
  EXPECT_EQ(Lines(), "cat dog cat");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{8, 0}));
  Click("replace");
  EXPECT_EQ(Lines(), "cat dog cow");
  EXPECT_EQ(boxes().back().text, "Cannot find the string 'cat'");
}

// The selection holds two a's on the first line and one on the second, so three are replaced; the
// second click takes the remaining three. One undo reverses that whole second run.
TEST_F(FindTest, FirstReplaceAllStaysInTheSelectionTheNextCoversEverything) {
  WView& v = Open(u"a a a\na a a");
  v.SetSelection({2, 0}, {1, 1}, false);
  v.OpenFindDialog(false);
  SetField("findWhat", QStringLiteral("a"));
  SetField("replaceWith", QStringLiteral("bb"));
  Click("replaceAll");
  EXPECT_EQ(Lines(), "a bb bb|bb a a");
  Click("replaceAll");
  EXPECT_EQ(Lines(), "bb bb bb|bb bb bb");
  v.OnEditUndo();
  EXPECT_EQ(Lines(), "a bb bb|bb a a");
  SetField("findWhat", QStringLiteral("zzz"));
  Click("replaceAll");
  EXPECT_EQ(boxes().back().text, "Cannot find the string 'zzz'");
}

// A selection within one line becomes the search text. Opening again for finding reuses the
// dialog, while asking for replace gives one whose IsFindOnly is false.
TEST_F(FindTest, TheDialogStartsFromTheSelectionAndIsShared) {
  WView& v = Open(u"one two\nthree");
  v.SetSelection({4, 0}, {7, 0}, false);
  v.OpenFindDialog(true);
  CSourceFindDialog* first = FindState().dialog;
  EXPECT_EQ(first->SearchText(), QStringLiteral("two"));
  EXPECT_TRUE(first->isVisible());
  v.OpenFindDialog(true);
  EXPECT_EQ(FindState().dialog, first);
  v.SetSelection({0, 0}, {2, 1}, false);  // more than a line: the last search text
  v.OpenFindDialog(false);
  ASSERT_TRUE(FindState().dialog);
  EXPECT_FALSE(FindState().dialog->IsFindOnly());
  EXPECT_EQ(FindState().dialog->SearchText(), QString());
}

}  // namespace
}  // namespace editor::test

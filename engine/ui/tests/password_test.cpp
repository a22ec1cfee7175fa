// The host lock: set through its dialog, refused when wrong, accepted when
// right, stored as a salted hash.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "engine/hostlock.h"
#include "password_dialogs.h"
#include "platform/ini.h"
#include "ui_fixture.h"

namespace {

// Drives both password dialogs directly and through password_check(), with a real engine started
// in each test. The first test calls accept() on dialogs that are never shown, and reads the
// outcome from result(), the recorded boxes and the INI value. The second lets password_check()
// open its own dialog and answers from a callback that has to be registered beforehand.
class PasswordTest : public UiTest {
 protected:
  std::string stored() const { return plat::IniGet("XBUGFIX.INI", "CodePage", "USEnglish", ""); }
};

TEST_F(PasswordTest, SetThroughTheDialogThenCheckedAtTheLock) {
  start_engine();
  EXPECT_TRUE(password_check(nullptr));   // no password: no dialog at all
  SetPasswordDialog set(nullptr);
  set.first()->setText("twelve chars");
  set.second()->setText("twelve charz");
  // The entries differ in their last letter, so accept() reports it, empties both fields and
  // leaves the result at Rejected; the same dialog then takes the second try.
  set.accept();
  EXPECT_EQ(set.result(), QDialog::Rejected);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Different, please re-enter");
  EXPECT_EQ(boxes()[0].caption, "QEL Password");
  EXPECT_TRUE(set.first()->text().isEmpty());
  EXPECT_TRUE(set.second()->text().isEmpty());
  EXPECT_FALSE(password_is_set());
  set.first()->setText("twelve chars");
  set.second()->setText("twelve chars");
  set.accept();
  EXPECT_EQ(set.result(), QDialog::Accepted);
  std::string hash = stored();
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(hash.rfind("$argon2", 0), 0u) << hash;
  EXPECT_EQ(hash.find("twelve"), std::string::npos);
  EXPECT_EQ(plat::IniGet("XBUGFIX.INI", "CodePage", "CharSet", ""), "2F3");

  clear_boxes();
  PasswordCheckDialog check(nullptr);
  EXPECT_EQ(check.field()->maxLength(), 15);
  check.field()->setText("Twelve chars");   // case matters
  check.accept();
  EXPECT_EQ(check.result(), QDialog::Rejected);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Incorrect password");
  check.field()->setText("twelve chars");
  check.accept();
  EXPECT_EQ(check.result(), QDialog::Accepted);
}

TEST_F(PasswordTest, TheLockRunsModallyAndCancelFails) {
  start_engine();
  ASSERT_TRUE(password_store("open sesame"));
  // Registered before password_check(), which returns only after its modal dialog has been closed.
  qeltest::when_modal([](QWidget* w) {
    auto* d = qobject_cast<PasswordCheckDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "QEL");
    qeltest::type_text(d->field(), "open sesame");
    QTest::keyClick(d->field(), Qt::Key_Return);   // the default button
  });
  EXPECT_TRUE(password_check(nullptr));
  qeltest::when_modal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(password_check(nullptr));
  SetPasswordDialog clear(nullptr);
  // Two empty entries are equal, so the mismatch box does not come up.
  clear.accept();   // two empty entries remove the lock
  EXPECT_FALSE(password_is_set());
  EXPECT_TRUE(password_check(nullptr));
}

}  // namespace

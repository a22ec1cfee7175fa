// Host-lock dialogs over the stored salted hash.
#include "password_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "engine/hostlock.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "ui_boxes.h"

namespace {

// Asks for the host password and lets the user set a new one. password_check() is the gate for
// other dialogs and commands: it passes at once when no password is set, otherwise only if the
// check dialog was accepted. change_password() goes through the same gate before it offers the new
// fields. Both dialogs override accept(), so OK closes them only after verifying or storing has
// succeeded.
constexpr int kMaxPassword = 15;

QLineEdit* password_field(QWidget* owner, const char* name) {
  auto* f = new QLineEdit(owner);
  f->setObjectName(name);
  f->setEchoMode(QLineEdit::Password);
  f->setMaxLength(kMaxPassword);
  return f;
}

QDialogButtonBox* ok_cancel(QDialog* d) {
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  // accept() is virtual, so this connection reaches the override of the dialog passed in, not the
  // plain QDialog one.
  QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

// Only a pointer is handed over, so the end of the text is the zero that utf16() guarantees.
std::string ansi(const QString& s) { return plat::U16ToAnsi(reinterpret_cast<const char16_t*>(s.utf16())); }

}  // namespace

PasswordCheckDialog::PasswordCheckDialog(QWidget* owner) : QDialog(owner), field_(password_field(this, "id1015")) {
  setObjectName("IDD_CHKPWD");
  setWindowTitle("QEL");
  auto* form = new QFormLayout(this);
  form->addRow("&Password:", field_);
  form->addRow(ok_cancel(this));
}

void PasswordCheckDialog::accept() {
  if (password_verify(ansi(field_->text()))) return QDialog::accept();
  ui::box(this, "Incorrect password", "QEL Password", MB_OK | MB_ICONWARNING);
  // The dialog stays open with an empty field for another try.
  field_->clear();
}

SetPasswordDialog::SetPasswordDialog(QWidget* owner)
    : QDialog(owner), first_(password_field(this, "id1016")), second_(password_field(this, "id1017")) {
  setObjectName("IDD_CHANGEPWD");
  setWindowTitle("Set QEL Password");
  auto* form = new QFormLayout(this);
  form->addRow("&New password:", first_);
  form->addRow("&Confirm:", second_);
  form->addRow(ok_cancel(this));
}

void SetPasswordDialog::accept() {
  // Copied before the fields are cleared, so a mismatch or a failed save leaves both empty for a
  // fresh entry.
  QString a = first_->text(), b = second_->text();
  first_->clear();
  second_->clear();
  if (a != b) {
    ui::box(this, "Different, please re-enter", "QEL Password", MB_OK | MB_ICONWARNING);
    return;
  }
  if (!password_store(ansi(a))) {
    ui::box(this, "Cannot save the password", "QEL Password", MB_OK | MB_ICONERROR);
    return;
  }
  QDialog::accept();
}

bool password_check(QWidget* owner) {
  if (!password_is_set()) return true;
  PasswordCheckDialog d(owner);
  return d.exec() == QDialog::Accepted;
}

void change_password(QWidget* owner) {
  if (!password_check(owner)) return;
  SetPasswordDialog d(owner);
  d.exec();
}

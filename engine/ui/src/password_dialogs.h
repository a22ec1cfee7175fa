// The host lock: the password check (dialog 130) that guards the control
// panel, the stop command and the set-password dialog (131).
#pragma once
#include <QDialog>

class QLineEdit;

class PasswordCheckDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PasswordCheckDialog(QWidget* owner);
  void accept() override;   // only with the right password
  QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_;
};

class SetPasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SetPasswordDialog(QWidget* owner);
  void accept() override;   // stores the password when both entries agree
  QLineEdit* first() const { return first_; }
  QLineEdit* second() const { return second_; }

 private:
  QLineEdit *first_, *second_;
};

// True when no password is set or the right one was typed.
bool password_check(QWidget* owner);
// The check, then the set-password dialog.
void change_password(QWidget* owner);

// The User Interface dialog (132): switches and texts of the host window.
#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;

class InterfaceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit InterfaceDialog(QWidget* owner);
  // Writes the settings and applies them to the host window; false when the
  // user cancelled the warning that no user interface would be left.
  bool apply();
  void accept() override;
  QCheckBox* check(int id) const;
  QLineEdit* text(int id) const;

 private:
  void update_enabled();
  void choose_font();
  void choose_background();
};

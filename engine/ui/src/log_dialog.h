// The Log dialog (133): the engine log's settings and the trace switches.
#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;

class LogDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LogDialog(QWidget* owner);
  // Writes the keys, saves and applies the trace switches, and shows the
  // clamped size in its field.
  void store();
  void accept() override;
  QCheckBox* check(int id) const;
  QLineEdit* text(int id) const;

 private:
  void save_as();
  QGroupBox* tracing_;
};

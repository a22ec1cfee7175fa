// The "Inspect Variable" dialog over InspectModel: scope, function, name,
// type and elements chosen with its controls, the value shown, watches and
// variable-change breakpoints set or removed with its buttons.
#pragma once
#include <QDialog>
#include <functional>

#include "debugwin/inspect_model.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

class InspectDialog : public QDialog {
 public:
  // 'help' shows the dialog's help topic (the Help button and F1).
  InspectDialog(InspectModel& model, std::function<void()> help = {}, QWidget* parent = nullptr);

  QComboBox* Functions() const { return functions_; }
  QComboBox* Names() const { return names_; }
  QLineEdit* ValueEdit() const { return value_; }
  QPushButton* Button(const char* name) const;

 private:
  QLineEdit* NumberEdit(const char* name);
  void ReadControls();
  void Refresh(bool withNames);
  void WriteControls();

  InspectModel& model_;
  QButtonGroup *scope_, *type_, *elements_;
  QComboBox *functions_, *names_;
  QLineEdit *first_, *last_, *one_, *value_;
  QPushButton *start_, *end_, *set_, *clear_;
  bool writing_ = false;
};

// CLinePropertiesDlg: the caller's number (ANI), the dialled number (DNIS)
// and the caller's name the next ring presents, 255 characters each.
#pragma once
#include <QDialog>
#include <string>

class QLineEdit;

struct LineTexts {
  std::string ani, dnis, callerName;
};

class CLinePropertiesDlg : public QDialog {
 public:
  CLinePropertiesDlg(const LineTexts& texts, QWidget* parent);
  LineTexts texts() const;

 private:
  QLineEdit* ani_;
  QLineEdit* dnis_;
  QLineEdit* callerName_;
};

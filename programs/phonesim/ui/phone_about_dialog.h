// CPhoneSimAboutDlg: the program's name and version, its legal lines and a
// link to the maker's web page.
#pragma once
#include <QDialog>

class CPhoneSimAboutDlg : public QDialog {
 public:
  explicit CPhoneSimAboutDlg(QWidget* parent);
};

// The export dialog: the file to write and whether the whole profile or
// only the saved changes go into it.
#pragma once
#include <QDialog>
#include <string>

class QLineEdit;
class QRadioButton;

namespace profedit {

class CExportDialog : public QDialog {
 public:
  CExportDialog(QWidget* parent, const QString& startDir);
  std::string FileName() const;
  // After the dialog closed: the entire profile, else the saved changes.
  bool EntireProfile() const { return m_entire; }

 protected:
  void accept() override;

 private:
  void Browse();

  QString m_startDir;
  QLineEdit* m_file;
  QRadioButton* m_entireButton;
  QRadioButton* m_changesButton;
  bool m_entire = true;
};

}  // namespace profedit

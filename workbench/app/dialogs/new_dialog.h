// The "New" dialog: a project, a QEL program or a text file, its name and
// location, and whether a program joins the open project. It closes only
// with a usable name and location.
#pragma once
#include <QDialog>

#include "wbshell/new_file.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;

namespace wb {

struct NewChoice {
  NewType type = NewType::Project;
  QString name, location, project;
  bool addToProject = false;
};

class CNewDialog : public QDialog {
  Q_OBJECT
 public:
  // 'projectDir' and 'projectTitle' are empty without an open project.
  CNewDialog(QWidget* parent, bool projectPreselected, const QString& projectDir, const QString& projectTitle);
  NewChoice choice() const;

 public slots:
  void accept() override;

 private:
  void ChooseType(NewType type);
  void UpdateAddToProject();
  void Browse();

  bool projectOpen_;
  QString projectTitle_;
  NewType type_;
  QLineEdit* name_;
  QLineEdit* location_;
  QLineEdit* project_;
  QLabel* projectLabel_;
  QPushButton* browse_;
  QRadioButton* projectType_;
  QRadioButton* programType_;
  QRadioButton* textType_;
  QCheckBox* addToProject_;
  QPushButton* ok_;
};

}  // namespace wb

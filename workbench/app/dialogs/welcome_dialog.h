// The start-up windows: the splash shown while the main window is made,
// and the welcome dialog that offers to open a project, make one or read
// the tutorial.
#pragma once
#include <QDialog>
#include <QSplashScreen>

class QCheckBox;
class QRadioButton;

namespace wb {

QSplashScreen* CreateSplash();

class CWelcomeDlg : public QDialog {
  Q_OBJECT
 public:
  enum Choice { kOpenProject = 2151, kNewProject = 2152, kTutorial = 2153 };
  explicit CWelcomeDlg(QWidget* parent);
  Choice choice() const;
  bool doNotShowAgain() const;

 private:
  QRadioButton* open_;
  QRadioButton* create_;
  QRadioButton* tutorial_;
  QCheckBox* dontShow_;
};

}  // namespace wb

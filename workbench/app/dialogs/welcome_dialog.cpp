/*
 * Paints the splash picture in memory and builds the start-up dialog from three radio buttons and
 * a check box. The dialog carries out none of the choices itself: the caller runs it and then
 * reads choice() and doNotShowAgain(), which look at the live buttons. Both answer after Cancel as
 * well, so the caller must check the dialog's result first.
 */
#include "welcome_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include "help.h"
#include "wbshell/installation.h"

namespace wb {

// The pixmap is filled first because a new QPixmap has undefined content. The splash gets no
// parent, so the caller owns it and must delete it.
QSplashScreen* CreateSplash() {
  QPixmap art(360, 160);
  art.fill(QColor(0x1F, 0x3A, 0x5F));
  QPainter p(&art);
  p.setPen(Qt::white);
  p.setFont(QFont("Sans", 20, QFont::Bold));
  p.drawText(art.rect(), Qt::AlignCenter, "QEL workbench");
  return new QSplashScreen(art);
}

CWelcomeDlg::CWelcomeDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Welcome to workbench");
  setObjectName("welcome");
  open_ = new QRadioButton("Open an &existing project");
  open_->setObjectName("openProject");
  create_ = new QRadioButton("Create a &new project");
  create_->setObjectName("newProject");
  tutorial_ = new QRadioButton("&Go to the Tutorial in the Online Help");
  tutorial_->setObjectName("tutorial");
  dontShow_ = new QCheckBox("&Do not display this dialog in the future");
  dontShow_->setObjectName("doNotShow");
  // Preselected, so pressing OK at once means opening a project.
  open_->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelp(kHelpWelcome); });
  auto* layout = new QVBoxLayout(this);
  auto* first = new QGroupBox("What would you like to do first?");
  first->setObjectName("firstChoice");
  auto* choices = new QVBoxLayout(first);
  // The layout places the buttons under the group box; sharing that parent is what makes them
  // exclude one another.
  for (QRadioButton* r : {open_, create_, tutorial_}) choices->addWidget(r);
  for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(dontShow_), static_cast<QWidget*>(buttons)})
    layout->addWidget(w);
}

// Whatever is neither of the two tested buttons counts as kOpenProject.
CWelcomeDlg::Choice CWelcomeDlg::choice() const {
  if (create_->isChecked()) return kNewProject;
  if (tutorial_->isChecked()) return kTutorial;
  return kOpenProject;
}

bool CWelcomeDlg::doNotShowAgain() const { return dontShow_->isChecked(); }

}  // namespace wb

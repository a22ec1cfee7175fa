/*
 * Asks for the name, folder and type of a new file and whether it joins the open project. The
 * constructor sets the first state by hand; after that ChooseType and UpdateAddToProject switch
 * the fields as the user clicks. OK passes through accept, which refuses bad names and locations
 * and leaves the dialog open. The caller then reads the fields through choice.
 */
#include "new_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "help.h"
#include "platform/debug.h"
#include "wbshell/installation.h"
#include "wbshell/path_search.h"

namespace wb {

// An empty projectDir means that no project is open, which projectOpen_ records for the dialog's
// lifetime. The starting type_ has to agree with the radio button checked further down, as setting
// that button does not run ChooseType.
CNewDialog::CNewDialog(QWidget* parent, bool projectPreselected, const QString& projectDir,
                       const QString& projectTitle)
    : QDialog(parent), projectOpen_(!projectDir.isEmpty()), projectTitle_(projectTitle),
      type_(projectPreselected ? NewType::Project : NewType::Text) {
  setWindowTitle("New");
  setObjectName("newDialog");
  name_ = new QLineEdit;
  name_->setObjectName("fileName");
  // Starts in the project's folder, or in the process's current folder when no project is open.
  location_ = new QLineEdit(projectOpen_ ? projectDir : QDir::currentPath());
  location_->setObjectName("location");
  browse_ = new QPushButton("&Browse...");
  browse_->setObjectName("browse");
  project_ = new QLineEdit(projectOpen_ ? projectTitle : QString());
  project_->setObjectName("project");
  project_->setReadOnly(true);
  projectLabel_ = new QLabel("Project");
  projectType_ = new QRadioButton("&Project");
  projectType_->setObjectName("typeProject");
  programType_ = new QRadioButton("&QEL Program");
  programType_->setObjectName("typeProgram");
  textType_ = new QRadioButton("&Text");
  textType_->setObjectName("typeText");
  addToProject_ = new QCheckBox("&Add to Project");
  addToProject_->setObjectName("addToProject");

  location_->setMinimumWidth(260);
  auto* grid = new QGridLayout;
  auto* nameLabel = new QLabel("File &name:");
  nameLabel->setBuddy(name_);
  auto* locationLabel = new QLabel("&Location:");
  locationLabel->setBuddy(location_);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(name_, 0, 1, 1, 2);
  grid->addWidget(locationLabel, 1, 0);
  grid->addWidget(location_, 1, 1);
  grid->addWidget(browse_, 1, 2);
  grid->addWidget(projectLabel_, 2, 0);
  grid->addWidget(project_, 2, 1, 1, 2);
  auto* types = new QGroupBox("File type");
  auto* typeBox = new QVBoxLayout(types);
  for (QWidget* w : {static_cast<QWidget*>(projectType_), static_cast<QWidget*>(programType_),
                     static_cast<QWidget*>(textType_), static_cast<QWidget*>(addToProject_)})
    typeBox->addWidget(w);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  // The button box owns the button; the pointer is kept so that the handlers can enable and
  // disable it.
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setObjectName("ok");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(types);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &CNewDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelp(kHelpNewDialog); });
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
  // The clicked signal comes from the user and not from setChecked, so the setup at the end of the
  // constructor triggers none of these handlers.
  connect(projectType_, &QRadioButton::clicked, this, [this] { ChooseType(NewType::Project); });
  connect(programType_, &QRadioButton::clicked, this, [this] { ChooseType(NewType::Program); });
  connect(textType_, &QRadioButton::clicked, this, [this] { ChooseType(NewType::Text); });
  connect(addToProject_, &QCheckBox::clicked, this, [this] { UpdateAddToProject(); });
  connect(browse_, &QPushButton::clicked, this, &CNewDialog::Browse);

  (projectPreselected ? projectType_ : textType_)->setChecked(true);
  // The name starts empty without a textChanged signal, so OK has to be switched off here; the
  // first typed character switches it on.
  ok_->setEnabled(false);
  if (projectOpen_) {
    // With a project open, the location starts locked on the project's folder until a click on a
    // type or on the box sets it anew.
    location_->setEnabled(false);
    browse_->setEnabled(false);
  } else {
    addToProject_->setChecked(false);
    // With no project to join, the box stays disabled for good, since ChooseType enables it only
    // when one is open.
    addToProject_->setEnabled(false);
    projectLabel_->setEnabled(false);
  }
}

// Only a program can join the project. For the other types the location is free and the project
// field empty, but the box keeps its tick, so going back to Program locks the location again if it
// was ticked.
void CNewDialog::ChooseType(NewType type) {
  type_ = type;
  if (type != NewType::Program) {
    if (projectOpen_) addToProject_->setEnabled(false);
    location_->setEnabled(true);
    browse_->setEnabled(true);
    projectLabel_->setEnabled(false);
    project_->clear();
    return;
  }
  // Without a project the location was never locked, so there is nothing to switch.
  if (!projectOpen_) return;
  addToProject_->setEnabled(true);
  bool joined = addToProject_->isChecked();
  location_->setEnabled(!joined);
  browse_->setEnabled(!joined);
  projectLabel_->setEnabled(joined);
  project_->setText(projectTitle_);
}

// Runs on clicks on the box, which is enabled only while a project is open. Ticking it locks the
// location and Browse and shows the project's title; clearing it frees both and empties the
// project field.
void CNewDialog::UpdateAddToProject() {
  bool joined = addToProject_->isChecked();
  location_->setEnabled(!joined);
  browse_->setEnabled(!joined);
  projectLabel_->setEnabled(joined);
  if (joined) {
    if (name_->text().isEmpty()) ok_->setEnabled(false);
    project_->setText(projectTitle_);
  } else {
    ok_->setEnabled(true);
    project_->clear();
  }
}

void CNewDialog::Browse() {
  QFileDialog dialog(this, "Selected Directory", location_->text());
  // The status label below needs Qt's own dialog, whose grid layout can take another row.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The folder under the cursor, cut to the status line's width.
  auto* status = new QLabel(&dialog);
  status->setObjectName("browseStatus");
  // A column span of -1 stretches the label to the right edge.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(status, grid->rowCount(), 0, 1, -1);
  auto showPath = [status](const QString& path) {
    status->setText(QString::fromStdString(StatusPath(path.toStdString())));
  };
  // Covers both ways of moving: highlighting an entry and entering a folder.
  connect(&dialog, &QFileDialog::currentChanged, status, showPath);
  connect(&dialog, &QFileDialog::directoryEntered, status, showPath);
  // Neither signal has fired yet, so the starting folder is shown by hand.
  showPath(location_->text());
  // Cancel leaves the location as it was.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    location_->setText(dialog.selectedFiles().front());
}

// Each refusal shows its message and returns before QDialog::accept, so the entries stay for
// correction. The name is checked first, and MakeLocation is not called for a refused one.
void CNewDialog::accept() {
  std::string refused = ForbiddenNameMessage(name_->text().toStdString());
  if (!refused.empty()) {
    MessageBox(0, refused.c_str(), "New", MB_OK | MB_ICONWARNING);
    return;
  }
  if (!MakeLocation(location_->text().toStdString())) {
    MessageBox(0, kBadLocationMessage, "New", MB_OK | MB_ICONWARNING);
    return;
  }
  QDialog::accept();
}

// Reads the fields as they stand, so it has to be called while the dialog exists. The project text
// is empty once a handler has cleared it, whatever the box says.
NewChoice CNewDialog::choice() const {
  return {type_, name_->text(), location_->text(), project_->text(), addToProject_->isChecked()};
}

}  // namespace wb

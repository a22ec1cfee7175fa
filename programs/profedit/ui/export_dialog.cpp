/*
 * Lets the user type or browse for a target file and choose how much of the profile goes into it;
 * nothing is written here. Browse only fills in the name field. The checks are made in accept(),
 * so typed and browsed names get the same ones, and the dialog closes only when they pass.
 */
#include "export_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialog_ids.h"
#include "error_text.h"

namespace profedit {
namespace {

constexpr const char kFilter[] = "Proflie Files (*.ovp);;All Files (*)";
constexpr const char kDefaultFile[] = "ProfileExport.ovp";
constexpr const char kDefaultExtension[] = ".ovp";

}  // namespace

CExportDialog::CExportDialog(QWidget* parent, const QString& startDir) : QDialog(parent), m_startDir(startDir) {
  setObjectName("136");
  setWindowTitle("Export file");
  auto* all = new QVBoxLayout(this);
  auto* fileRow = new QHBoxLayout;
  m_file = Named(new QLineEdit(QDir(startDir).filePath(kDefaultFile), this), 1152);
  m_file->setMinimumWidth(360);
  auto* browse = new QPushButton("&Browse...", this);
  auto* label = new QLabel("File &name:", this);
  label->setBuddy(m_file);
  fileRow->addWidget(label);
  fileRow->addWidget(m_file);
  fileRow->addWidget(browse);
  all->addLayout(fileRow);
  // Both radio buttons have the dialog as parent, which makes Qt treat them as one exclusive pair.
  m_entireButton = Named(new QRadioButton("&Export entire Profile", this), 1013);
  m_changesButton = Named(new QRadioButton("Export saved &changes only", this), 1012);
  m_entireButton->setChecked(true);
  all->addWidget(m_entireButton);
  all->addWidget(m_changesButton);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = Named(new QPushButton("Export", this), 1);
  auto* cancel = Named(new QPushButton("&Cancel", this), 2);
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  all->addLayout(buttons);
  connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
  connect(ok, &QPushButton::clicked, this, &CExportDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Adds the extension only where the name has none: "backup" becomes "backup.ovp", while
// "backup.txt" stays. A relative name is taken from the start folder, not from the process's
// working folder; an absolute one is kept.
std::string CExportDialog::FileName() const {
  QString name = m_file->text();
  if (QFileInfo(name).suffix().isEmpty()) name += kDefaultExtension;
  return QDir(m_startDir).absoluteFilePath(name).toLocal8Bit().toStdString();
}

void CExportDialog::Browse() {
  // The file dialog's own overwrite question is off because accept() asks it; otherwise the user
  // would be asked twice.
  const QString chosen = QFileDialog::getSaveFileName(this, "Export file", m_file->text(), kFilter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) m_file->setText(chosen);
}

// Returning without calling QDialog::accept() keeps the dialog open for another name, both after
// the folder message and when the user declines to replace the file.
void CExportDialog::accept() {
  const QFileInfo target(QString::fromLocal8Bit(FileName()));
  if (!target.dir().exists()) {
    ShowError(Printf("The folder of '%s' does not exist.", FileName().c_str()));
    return;
  }
  if (target.exists() && !AskYesNo(Printf("%s already exists.\nDo you want to replace it?", FileName().c_str())))
    return;
  // The choice is stored only once the checks have passed.
  m_entire = m_entireButton->isChecked();
  QDialog::accept();
}

}  // namespace profedit

/*
 * Adds a labelled list to Qt's own file dialog, for inserting files into a project node and for
 * saving in a text format. AddChoiceRow builds the row for both classes. Each accept copies the
 * list's text into a member before the base class closes the dialog, and the caller reads it from
 * there after exec.
 */
#include "file_dialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include "platform/text.h"
#include "wbshell/doc_types.h"
#include "wbshell/tree_menu.h"

namespace wb {
namespace {

// The extra row under the file controls of a non-native dialog.
QComboBox* AddChoiceRow(QFileDialog* dialog, const QString& label, const QStringList& items) {
  // Must come first: the grid layout extended below belongs to Qt's own dialog, and a native one
  // would not show the row.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  auto* list = new QComboBox(dialog);
  list->setObjectName("choice");
  list->addItems(items);
  list->setCurrentIndex(items.isEmpty() ? -1 : 0);
  // With one entry or none there is nothing to choose, so the list is greyed.
  list->setEnabled(items.size() > 1);
  auto* text = new QLabel(label, dialog);
  text->setBuddy(list);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
    // The row count is the first free row, as rows count from 0; the list spans the columns right
    // of the label.
    int row = grid->rowCount();
    grid->addWidget(text, row, 0);
    grid->addWidget(list, row, 1, 1, grid->columnCount() - 1);
  }
  return list;
}

}  // namespace

QStringList NameFilters(const std::string& filter) {
  QStringList out;
  for (const FileFilter& f : ParseFilter(filter)) {
    QStringList patterns;
    for (const std::string& p : f.patterns) patterns << QString::fromStdString(p);
    QString text = QString::fromStdString(f.text);
    // Qt reads the patterns from the text's parentheses: give it all of them.
    int open = text.indexOf('(');
    // Cuts the text's own pattern list, so "Text (*.a)" with patterns *.a and *.b becomes "Text
    // (*.a *.b)".
    if (open >= 0) text = text.left(open).trimmed();
    out << QString("%1 (%2)").arg(text, patterns.join(' '));
  }
  return out;
}

CDlgAddTo::CDlgAddTo(const QStringList& targets, const std::string& filter, QWidget* parent) : QFileDialog(parent) {
  setObjectName("addTo");
  setFileMode(QFileDialog::ExistingFiles);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilters(NameFilters(filter));
  list_ = AddChoiceRow(this, "In&sert into", targets);
  // Connected after AddChoiceRow has set row 0, so construction does not run TargetChanged.
  connect(list_, &QComboBox::currentIndexChanged, this, &CDlgAddTo::TargetChanged);
}

int CDlgAddTo::exec() {
  // Finds the type list by the object name Qt gives it. LockFileType therefore has to be called
  // before exec, and it stops only the user: TargetChanged can still switch the filter.
  if (locked_)
    for (QComboBox* types : findChildren<QComboBox*>("fileTypeCombo")) types->setEnabled(false);
  return QFileDialog::exec();
}

void CDlgAddTo::TargetChanged() {
  NodeKind kind = KindOfLabel(list_->currentText().toStdString());
  QStringList filters = nameFilters();
  // A project target uses the first filter and other targets the second; a filter list too short
  // for that is left as it is.
  int type = kind == NodeKind::Project ? 0 : 1;
  if (type < filters.size()) selectNameFilter(filters[type]);
}

void CDlgAddTo::accept() {
  // The base class may keep the dialog open, for instance for a missing file; the next accept then
  // overwrites this.
  target_ = list_->currentText();
  QFileDialog::accept();
}

QStringList CDlgAddTo::fileNames() const {
  QStringList names;
  for (const QString& path : selectedFiles()) names << QFileInfo(path).fileName();
  return names;
}

CDlgCustomFileSaveAs::CDlgCustomFileSaveAs(const QStringList& formats, const QString& file, const std::string& filter)
    : QFileDialog(nullptr) {
  setObjectName("saveAs");
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setNameFilters(NameFilters(filter));
  selectFile(file);
  // Without formats the list holds only "ANSI", the same value format_ starts with.
  list_ = AddChoiceRow(this, "Format:", formats.isEmpty() ? QStringList{"ANSI"} : formats);
}

void CDlgCustomFileSaveAs::accept() {
  format_ = list_->currentText();
  QFileDialog::accept();
}

}  // namespace wb

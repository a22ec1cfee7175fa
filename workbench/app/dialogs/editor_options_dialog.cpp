/*
 * Edits a copy of the editor settings and gives it back through settings(). The constructor fills
 * the fields, and OK checks and reads them in accept. The stored copy changes only when both
 * numbers pass, so after Cancel settings() still returns what the caller passed in.
 */
#include "editor_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "help.h"
#include "platform/debug.h"
#include "wbshell/editor_options.h"
#include "wbshell/installation.h"

namespace wb {
namespace {

// The field's number when it is one within the range; else the range
// message, the field focused.
bool Exchange(QLineEdit* field, const IntRange& range, int& out) {
  // Empty text, letters and numbers too large for an int leave ok false and are refused like a
  // value outside the range. In these cases out is not written.
  bool ok = false;
  int value = field->text().trimmed().toInt(&ok);
  if (ok && range.Holds(value)) {
    out = value;
    return true;
  }
  MessageBox(0, RangeMessage(range).c_str(), "Editor Options", MB_OK | MB_ICONWARNING);
  field->setFocus();
  // Selects the refused text so that typing replaces it.
  field->selectAll();
  return false;
}

}  // namespace

CEditorOptionsDlg::CEditorOptionsDlg(QWidget* parent, const EditorSettings& settings, const QStringList& fonts)
    : QDialog(parent), settings_(settings) {
  setWindowTitle("Editor Options");
  setObjectName("editorOptions");
  tabSize_ = new QLineEdit(QString::number(settings.tabSize));
  tabSize_->setObjectName("tabSize");
  autoIndent_ = new QCheckBox("&Automatic Indentation");
  autoIndent_->setObjectName("autoIndent");
  // Any non-zero flag counts as on.
  autoIndent_->setChecked(settings.autoIndent != 0);
  fontSize_ = new QLineEdit(QString::number(settings.fontSize));
  fontSize_->setObjectName("fontSize");
  fontName_ = new QComboBox;
  fontName_->setObjectName("fontName");
  fontName_->addItems(fonts);
  std::vector<std::string> names;
  for (const QString& f : fonts) names.push_back(f.toStdString());
  // The row follows from the same list, in the same order, as the combo box was filled with.
  fontName_->setCurrentIndex(FontIndex(names, settings.fontName));
  auto* form = new QFormLayout;
  form->addRow("&Tab size", tabSize_);
  form->addRow(autoIndent_);
  form->addRow("Font size", fontSize_);
  form->addRow("Font name", fontName_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &CEditorOptionsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelp(kHelpEditorOptions); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void CEditorOptionsDlg::accept() {
  // Collects into a copy: with a good tab size and a bad font size the method returns early and
  // settings_ keeps its old tab size too. For the indentation flag, a stored 1 that stays ticked
  // remains 1, while a stored 0 that gets ticked becomes -1.
  EditorSettings out = settings_;
  if (!Exchange(tabSize_, kTabSizeRange, out.tabSize)) return;
  if (!Exchange(fontSize_, kFontSizeRange, out.fontSize)) return;
  // The stored flag keeps its "true" as the settings had it.
  out.autoIndent = autoIndent_->isChecked() ? (settings_.autoIndent ? settings_.autoIndent : -1) : 0;
  out.fontName = fontName_->currentText().toStdString();
  settings_ = out;
  QDialog::accept();
}

}  // namespace wb

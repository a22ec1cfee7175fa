/*
 * Edits the project's compiler and runtime commands on two tabs of one dialog. Both tabs are the
 * same widget class, filled from a page object of the project when built. Edits stay in the
 * widgets until Store() copies them back, which happens only through the sheet's Apply(), called
 * by the Apply button and by OK. The changed() signal runs the other way and enables the Apply
 * button.
 */
#include "options_sheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "help.h"
#include "wbproject/project_doc.h"

namespace wb {
namespace {

constexpr int kOptionsHelpTopic = 157;

// The wording that differs between the two pages; the widget picks one of the two sets by the
// page's kind.
struct PageTexts {
  const char* title;
  const char* hide;
  const char* explanation;
  const char* precompile;
  const char* compile;
};

constexpr PageTexts kCompilerTexts = {
    "Compiler Commands", "&Minimize the QEL compiler while running",
    "These are the commands executed to compile your code. The first command is optional and is blank by default.\n"
    "The second command is \"compiler.EXE\" by default. ",
    "&Optional Command to Run Before the QEL Compiler", "&QEL Compiler Command Line"};
constexpr PageTexts kRuntimeTexts = {
    "Runtime Commands", "&Minimize QEL while running",
    "These are the commands executed to run your chart. The first command is optional and is blank by default. The "
    "second command is \"engine.EXE \" by default.",
    "&Optional Command to Run Before QEL", "&QEL Command Line"};

// The '&' letter in the caption moves the focus to the field only because of the buddy link. Both
// widgets start without a parent and belong to the page once its layout takes them in.
QLineEdit* AddField(QVBoxLayout* layout, const char* label, const std::string& value, const char* name) {
  auto* field = new QLineEdit(QString::fromStdString(value));
  field->setObjectName(name);
  auto* caption = new QLabel(label);
  caption->setBuddy(field);
  layout->addWidget(caption);
  layout->addWidget(field);
  return field;
}

}  // namespace

// The page object is kept by reference and must outlive the widget, since Store() writes to it.
// Values are loaded before any signal is connected.
CPageCompilerWidget::CPageCompilerWidget(CPageCompiler& page, QWidget* parent) : QWidget(parent), page_(page) {
  const bool compiler = page.kind() == CPageCompiler::kCompilerKind;
  const PageTexts& texts = compiler ? kCompilerTexts : kRuntimeTexts;
  setObjectName(compiler ? "compilerPage" : "runtimePage");
  // The sheet reads this title back as the caption of the tab.
  setWindowTitle(texts.title);
  auto* layout = new QVBoxLayout(this);
  auto* explanation = new QLabel(texts.explanation);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  precompile_ = AddField(layout, texts.precompile, page.strPrecompile, "precompile");
  compile_ = AddField(layout, texts.compile, page.strCompile, "compile");
  // Both check boxes are kept with the project; the runtime page hides its
  // logging box, and neither page shows the minimise box.
  hide_ = new QCheckBox(texts.hide, this);
  // Even unseen, the box must be loaded: Store() writes its state back, and an unset box would
  // turn bHide off.
  hide_->setChecked(page.bHide);
  hide_->hide();
  debugLogging_ = new QCheckBox(compiler ? "&Compile with verbose logging enabled"
                                         : "This is here for compatibility with the IDP_PYMCOMMAND Dialog");
  debugLogging_->setObjectName("debugLogging");
  debugLogging_->setChecked(page.bDebugLogging);
  layout->addWidget(debugLogging_);
  if (!compiler) {
    debugLogging_->setEnabled(false);
    debugLogging_->hide();
  }
  layout->addStretch();
  // textEdited and clicked report only what the user does, so a value set from code does not count
  // as a change.
  for (QLineEdit* field : {precompile_, compile_}) connect(field, &QLineEdit::textEdited, this, &CPageCompilerWidget::changed);
  for (QCheckBox* box : {hide_, debugLogging_}) connect(box, &QCheckBox::clicked, this, &CPageCompilerWidget::changed);
}

// Writes all four values, the hidden boxes' included, but does not mark the project modified; that
// is left to the sheet.
void CPageCompilerWidget::Store() {
  page_.bHide = hide_->isChecked();
  page_.bDebugLogging = debugLogging_->isChecked();
  page_.strPrecompile = precompile_->text().toStdString();
  page_.strCompile = compile_->text().toStdString();
}

CCellPropertySheet::CCellPropertySheet(CProjectDoc& project, QWidget* parent) : QDialog(parent), project_(project) {
  setObjectName("optionsSheet");
  setWindowTitle("QEL Compiler and Runtime Options");
  tabs_ = new QTabWidget;
  compiler_ = new CPageCompilerWidget(project.compilerPage());
  runtime_ = new CPageCompilerWidget(project.runtimePage());
  // The pages are made without a parent; addTab gives them one, and so an owner.
  for (CPageCompilerWidget* page : {compiler_, runtime_}) tabs_->addTab(page, page->windowTitle());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                                       QDialogButtonBox::Help);
  apply_ = buttons->button(QDialogButtonBox::Apply);
  apply_->setObjectName("apply");
  // Stays off until a page reports its first change.
  apply_->setEnabled(false);
  for (CPageCompilerWidget* page : {compiler_, runtime_})
    connect(page, &CPageCompilerWidget::changed, this, [this] { apply_->setEnabled(true); });
  connect(buttons, &QDialogButtonBox::accepted, this, &CCellPropertySheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, &CCellPropertySheet::Apply);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelp(kOptionsHelpTopic); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  resize(440, 300);
}

// Stores both pages even when one was edited, and marks the project modified without comparing
// values, so OK on an untouched sheet does so too. Cancel does not take back what was applied
// earlier.
void CCellPropertySheet::Apply() {
  compiler_->Store();
  runtime_->Store();
  project_.SetModified(true);
  apply_->setEnabled(false);
}

// Storing comes first, so the project already holds the new commands when the dialog's caller
// resumes.
void CCellPropertySheet::accept() {
  Apply();
  QDialog::accept();
}

}  // namespace wb

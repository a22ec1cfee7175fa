/*
 * Runs the editor's main window around a single settings document. Menu actions, double clicks and
 * keys lead to a few methods that change the document and then call UpdateState, which brings the
 * caption and the enabled controls into line. New, Open and leaving the window first pass through
 * SavePrompt, which may stop them. Pages write their settings themselves; OpenGroup only tells the
 * document afterwards.
 */
#include "config_window.h"
#include "program_name.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QVBoxLayout>

#include "help_file.h"
#include "help_window.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "qt_boxes.h"
#include "property_groups.h"

namespace cfgtool {
namespace {

constexpr const char kFilter[] = "QEL Files (*.pym);;All Files (*)";

// A non-native chooser with the settings files' filter; empty on Cancel.
std::string ChooseFile(QWidget* owner, QFileDialog::AcceptMode mode) {
  QFileDialog chooser(owner, QString(), QDir::currentPath(), kFilter);
  chooser.setObjectName(mode == QFileDialog::AcceptOpen ? "OpenFile" : "SaveFile");
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setAcceptMode(mode);
  chooser.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // A name typed without an extension gets this one: "Sales" becomes "Sales.pym".
  chooser.setDefaultSuffix("pym");
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
  return chooser.selectedFiles().front().toStdString();
}

}  // namespace

CConfigWindow::CConfigWindow(QWidget* parent, const std::string& path) : QDialog(parent) {
  setObjectName("102");
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu("&File");
  QAction* add = file->addAction("&New", this, [this] { OnNew(); });
  add->setShortcut(QKeySequence("Ctrl+N"));
  file->addAction("&Open", this, [this] { OnOpen(); })->setShortcut(QKeySequence("Ctrl+O"));
  save_ = file->addAction("&Save", this, [this] { OnSave(); });
  save_->setShortcut(QKeySequence("Ctrl+S"));
  saveAs_ = file->addAction("Save &As...", this, [this] { OnSaveAs(); });
  file->addAction("E&xit", this, [this] { reject(); });
  QMenu* help = menus->addMenu("&Help");
  help->addAction("&workbench Help", this, [this] { ShowHelp(this); })->setShortcut(QKeySequence::HelpContents);

  groups_ = new QListWidget(this);
  groups_->setObjectName("1000");
  description_ = new QLabel(this);
  description_->setObjectName("1112");
  description_->setWordWrap(true);
  description_->setMinimumHeight(48);
  description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // Rows are added in the order of PropertyGroups(), so a row number is also the index into that
  // list; the handlers below and OpenGroup depend on it.
  for (const PropertyGroup& group : PropertyGroups()) groups_->addItem(group.name);
  connect(groups_, &QListWidget::currentRowChanged, this, [this](int row) {
    description_->setText(row >= 0 ? PropertyGroups()[row].description : "");
  });
  connect(groups_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OpenGroup(groups_->row(item)); });

  auto* all = new QVBoxLayout(this);
  all->setMenuBar(menus);
  auto* prompt = new QLabel("Click the property &group you would like to modify", this);
  prompt->setBuddy(groups_);
  all->addWidget(prompt);
  all->addWidget(groups_);
  all->addWidget(new QLabel("Description:", this));
  all->addWidget(description_);
  resize(420, 420);
  UpdateState();
  // Must come before OpenDocument, whose UpdateState enables the list again once a file is open;
  // the other way round, the list would stay disabled beside an open file.
  groups_->setEnabled(false);
  if (!path.empty()) OpenDocument(path);
}

// To be called after every change to the document, failed operations included. The list is only
// ever enabled here, never disabled.
void CConfigWindow::UpdateState() {
  setWindowTitle(QString::fromStdString(document_.Caption()));
  bool open = document_.isOpen();
  if (open) groups_->setEnabled(true);
  save_->setEnabled(open);
  saveAs_->setEnabled(open);
}

// Replaces the document without asking about unsaved changes, so OnOpen calls SavePrompt first.
// The callback answers the document's question; true means Yes. The window is refreshed whatever
// the outcome.
bool CConfigWindow::OpenDocument(const std::string& path) {
  bool opened = document_.Open(path, [](const std::string& question) {
    return qtboxes::Box(question, kProgram, MB_YESNO | MB_ICONQUESTION) == IDYES;
  });
  UpdateState();
  return opened;
}

// Returns whether the caller may go on: true when nothing changed, after a successful save or on
// No; false on Cancel and when the save fails, so that a failed save loses no changes.
bool CConfigWindow::SavePrompt() {
  if (!document_.modified()) return true;
  int answer = qtboxes::Box(plat::Format("Save changes to %s?", document_.path().c_str()), kProgram,
                           MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) return OnSave();
  // No drops the mark, so the same changes do not bring up the question twice.
  document_.ClearModified();
  UpdateState();
  return true;
}

void CConfigWindow::OnNew() {
  if (!SavePrompt()) return;
  document_.New(QDir::currentPath().toStdString());
  UpdateState();
}

void CConfigWindow::OnOpen() {
  if (!SavePrompt()) return;
  std::string path = ChooseFile(this, QFileDialog::AcceptOpen);
  if (!path.empty()) OpenDocument(path);
}

// The result matters to accept and SavePrompt: on false they keep the window open.
bool CConfigWindow::OnSave() {
  bool saved = document_.Save();
  UpdateState();
  return saved;
}

void CConfigWindow::OnSaveAs() {
  std::string path = ChooseFile(this, QFileDialog::AcceptSave);
  if (path.empty()) return;
  document_.SaveAs(path);
  UpdateState();
}

// Rows outside the list, such as -1 for no selection, and calls without an open document are
// ignored.
void CConfigWindow::OpenGroup(int row) {
  if (row < 0 || row >= static_cast<int>(PropertyGroups().size()) || !document_.isOpen()) return;
  const PropertyGroup& group = PropertyGroups()[row];
  std::unique_ptr<QDialog> page = group.page(this);
  // F1 on a page opens the page's keys.
  qthelp::BindHelpKey(page.get(), [dialog = page.get(), topic = PageTopic(group.name)] { ShowHelp(dialog, topic); });
  // Accepted means the page has already written its keys. The document is marked modified even if
  // the values are the same as before; a cancelled page skips all of this.
  if (page->exec() != QDialog::Accepted) return;
  document_.PageWritten();
  document_.SetModified();
  UpdateState();
}

// Reached by Exit in the menu and by Esc.
void CConfigWindow::reject() {
  if (SavePrompt()) QDialog::reject();
}

void CConfigWindow::accept() {
  if (OnSave()) QDialog::accept();
}

void CConfigWindow::keyPressEvent(QKeyEvent* event) {
  bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the keypad carries the keypad modifier, which is masked out so that it counts as
  // plain Enter. Combinations such as Ctrl+Enter go to the base class.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
    accept();
  else
    QDialog::keyPressEvent(event);
}

// Does not call the base handler, which would call reject() and so run SavePrompt a second time.
void CConfigWindow::closeEvent(QCloseEvent* event) {
  if (SavePrompt())
    event->accept();
  else
    event->ignore();
}

}  // namespace cfgtool

/*
 * Each page keeps its list in memory as strings: opening reads the numbered keys into 'entries',
 * the buttons change 'entries', and Show() redraws the box from them. Rows and strings therefore
 * stand at the same positions, and the handlers use the current row directly as an index. Settings
 * are written only in accept(), so Cancel leaves them as they were and Defaults changes just what
 * is shown until OK. One class serves the RLLs and KLs pages through two kind tables, while the
 * directories page runs two lists side by side.
 */
#include "list_pages.h"
#include "program_name.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>

#include "platform/debug.h"
#include "qt_boxes.h"
#include "settings/settings.h"

namespace cfgtool {
namespace {

namespace r = setting_row;
constexpr const char kConfigCaption[] = "QEL Config";
// The one limit for reading, setting and writing the constants, so no step handles more keys than
// another.
constexpr int kConstants = 16;

// Gives the widget back with its own type, so a control can be created and named in one
// expression.
template <class W>
W* Named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

QListWidget* MakeList(QWidget* parent, int id) {
  auto* box = Named(new QListWidget(parent), id);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return box;
}

// OK (1), Cancel (2) and Defaults (3) with its action.
QHBoxLayout* PageButtons(QDialog* page, std::function<void()> defaults) {
  // The row has no parent yet: the caller's addLayout takes it over, while the buttons belong to
  // the page from the start.
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = Named(new QPushButton("&OK", page), 1);
  auto* cancel = Named(new QPushButton("&Cancel", page), 2);
  auto* reset = Named(new QPushButton("&Defaults", page), 3);
  ok->setDefault(true);
  // accept is virtual, so this reaches the page's own override, which may return without closing
  // the page.
  QObject::connect(ok, &QPushButton::clicked, page, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, page, &QDialog::reject);
  // With the page as context the connection ends with the page, so a callback that captured 'this'
  // cannot run after it.
  QObject::connect(reset, &QPushButton::clicked, page, defaults);
  for (QPushButton* b : {ok, cancel, reset}) row->addWidget(b);
  return row;
}

// Remove follows the selection and deletes the selected entry.
void ConnectRemove(EditableList& list, QDialog* page) {
  // The handlers below hold 'list' by reference, so it must live as long as the page, and its box
  // and button must be set before this call.
  list.remove->setEnabled(false);
  QObject::connect(list.box, &QListWidget::itemSelectionChanged, page,
                   [&list] { list.remove->setEnabled(!list.box->selectedItems().isEmpty()); });
  QObject::connect(list.remove, &QPushButton::clicked, page, [&list] {
    int row = list.box->currentRow();
    // A current row can exist without a selection, so both are checked before the row is used as
    // an index.
    if (row < 0 || list.box->selectedItems().isEmpty()) return;
    list.entries.erase(list.entries.begin() + row);
    list.Show();
    // Show() has dropped the selection; the button is turned off here rather than left to a signal
    // from the cleared box.
    list.remove->setEnabled(false);
  });
}

void Tell(const char* text, const char* caption, unsigned icon = 0) { qtboxes::Box(text, caption, MB_OK | icon); }

// The 16 is both the number of keys read and written and the limit AddLibrary keeps. The closing
// true adds the check box and the argument length field.
const LibraryPageKind kRlls{"138",
                            "Runtime Link Libraries",
                            "RLL List",
                            1021,
                            {r::RLLs_RLL1, 16},
                            "Dynamic Link Libraries (*.DLL *.dll *.so);;All Files (*)",
                            "You already have specified the maximum number of RLLs allowed.  In order to add another "
                            "you must remove an existing one first.",
                            "That RLL is already in the list.",
                            true};
// With false at the end, loadEarly_ and maxArgv_ stay null, so code that uses them has to test
// withOptions first.
const LibraryPageKind kKls{"144",
                           "Set KLs",
                           "KL List",
                           1110,
                           {r::KLs_Lib1, 8},
                           "QEL Libraries (*.KL *.kl);;All Files (*)",
                           "You already have specified the maximum number of KLs allowed.  In order to add another "
                           "you must remove an existing one first.",
                           "That KL is already in the list.",
                           false};

}  // namespace

// The kinds live as long as the program, which CLibraryPage needs because it keeps a reference and
// not a copy.
const LibraryPageKind& RllsPage() { return kRlls; }
const LibraryPageKind& KlsPage() { return kKls; }

// Makes row i show entries[i] again, so it has to follow each change to 'entries'. Clearing also
// drops the user's selection.
void EditableList::Show() {
  box->clear();
  for (const std::string& e : entries) box->addItem(QString::fromStdString(e));
}

// Constants ------------------------------------------------------------

CConstantsPage::CConstantsPage(QWidget* parent) : QDialog(parent) {
  setObjectName("131");
  setWindowTitle("Constants");
  list_.box = MakeList(this, 1002);
  list_.remove = Named(new QPushButton("&Remove", this), 1005);
  name_ = Named(new QLineEdit(this), 1003);
  value_ = Named(new QLineEdit(this), 1006);
  auto* set = Named(new QPushButton("&Set", this), 1004);
  auto* form = new QFormLayout;
  form->addRow("Co&nstant", name_);
  form->addRow("&Value", value_);
  auto* actions = new QHBoxLayout;
  actions->addWidget(set);
  actions->addWidget(list_.remove);
  actions->addStretch();
  auto* all = new QVBoxLayout(this);
  all->addWidget(list_.box);
  all->addLayout(form);
  all->addLayout(actions);
  all->addLayout(PageButtons(this, [this] {
    // Emptied first, or the default constants would be mixed into those already shown.
    list_.entries.clear();
    for (const std::string& e : ReadNumbered({r::Consts_Const1, kConstants}, true)) InsertSorted(list_.entries, e);
    list_.Show();
  }));
  connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
  connect(list_.box, &QListWidget::itemClicked, this, [this] { OnSelect(); });
  connect(list_.remove, &QPushButton::clicked, this, [this] {
    int row = list_.box->currentRow();
    // This page does not use ConnectRemove: its button stays enabled, and a click with nothing
    // selected ends here.
    if (row < 0 || list_.box->selectedItems().isEmpty()) return;
    list_.entries.erase(list_.entries.begin() + row);
    list_.Show();
  });
  for (const std::string& e : ReadNumbered({r::Consts_Const1, kConstants}, false)) InsertSorted(list_.entries, e);
  list_.Show();
}

// Copies the clicked constant into the two fields: "RATE:5" gives RATE and 5. An entry that does
// not split is reported and leaves the fields as they were.
void CConstantsPage::OnSelect() {
  int row = list_.box->currentRow();
  if (row < 0) return;
  Constant c;
  if (!SplitConstant(list_.entries[row], c)) {
    std::string text = "Format invalid \"" + list_.entries[row] + "\": the valid format is \"const:value\".";
    qtboxes::Box(text, kProgram, MB_OK | MB_ICONWARNING);
    return;
  }
  name_->setText(QString::fromStdString(c.name));
  value_->setText(QString::fromStdString(c.value));
}

// SetConstant gets the limit and returns false when the list is full. The list is redrawn either
// way, which also clears the selection.
void CConstantsPage::OnSet() {
  if (!SetConstant(list_.entries, name_->text().toStdString(), value_->text().toStdString(), kConstants))
    Tell("Already at maximum number of constants: cannot add more.", "QEL File Editor");
  list_.Show();
}

void CConstantsPage::accept() {
  WriteNumbered({r::Consts_Const1, kConstants}, list_.entries);
  QDialog::accept();
}

// RLLs and KLs ---------------------------------------------------------

CLibraryPage::CLibraryPage(QWidget* parent, const LibraryPageKind& kind) : QDialog(parent), kind_(kind) {
  setObjectName(kind.objectName);
  setWindowTitle(kind.caption);
  auto* group = new QGroupBox(kind.group, this);
  list_.box = MakeList(group, kind.listId);
  list_.remove = Named(new QPushButton("R&emove", group), 1024);
  auto* add = Named(new QPushButton("&New", group), 1026);
  auto* inGroup = new QVBoxLayout(group);
  inGroup->addWidget(list_.box);
  auto* actions = new QHBoxLayout;
  actions->addWidget(add);
  actions->addWidget(list_.remove);
  actions->addStretch();
  inGroup->addLayout(actions);
  auto* all = new QVBoxLayout(this);
  all->addWidget(group);
  if (kind.withOptions) {
    loadEarly_ = Named(new QCheckBox("Load RLLs Early", this), 1113);
    maxArgv_ = Named(new QLineEdit(this), 1131);
    all->addWidget(loadEarly_);
    auto* form = new QFormLayout;
    form->addRow("Maximum length of the RLLs arguments", maxArgv_);
    all->addLayout(form);
  }
  all->addLayout(PageButtons(this, [this] { Show(true); }));
  ConnectRemove(list_, this);
  connect(add, &QPushButton::clicked, this, [this] { OnNew(); });
  // Comes last because Show fills the list box and, for RLLs, both option controls.
  Show(false);
}

// Takes the stored values or, with true, the built-in defaults. Only the widgets and 'entries'
// change; nothing is stored before OK.
void CLibraryPage::Show(bool defaults) {
  list_.entries = ReadNumbered(kind_.keys, defaults);
  list_.Show();
  if (!kind_.withOptions) return;
  loadEarly_->setChecked(defaults ? setting_default_bool(r::RLLs_LoadEarly) : setting_bool(r::RLLs_LoadEarly));
  int argv = defaults ? setting_default_int(r::RLLParameters_MaxArgvLength) : setting_int(r::RLLParameters_MaxArgvLength);
  maxArgv_->setText(QString::number(argv));
}

void CLibraryPage::OnNew() {
  QFileDialog chooser(this, QString(), QString(), kind_.filter);
  chooser.setObjectName("NewLibrary");
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  // One existing file can be picked, so the first selected file is the whole choice.
  chooser.setFileMode(QFileDialog::ExistingFile);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  AddLibrary(chooser.selectedFiles().front().toStdString());
}

// An addition redraws the list, a full list and a repeated entry each get their own message, and
// an empty path is ignored silently.
void CLibraryPage::AddLibrary(const std::string& path) {
  switch (AddEntry(list_.entries, path, kind_.keys.count, false)) {
    case AddResult::Full: Tell(kind_.full, kConfigCaption); break;
    case AddResult::Listed: Tell(kind_.listed, kProgram); break;
    case AddResult::Added: list_.Show(); break;
    case AddResult::Empty: break;
  }
}

// The length is checked before anything is written, so a refused value leaves the list and both
// options unstored and the page open.
void CLibraryPage::accept() {
  int argv = 0;
  if (kind_.withOptions) {
    std::string text = maxArgv_->text().trimmed().toStdString();
    // The whole text must be one int: "512" passes, "12x" stops at the x, "+5" is not parsed, and
    // a number too large for an int sets ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), argv);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
      Tell("Please enter an integer.", kProgram, MB_ICONWARNING);
      maxArgv_->setFocus();
      return;
    }
  }
  WriteNumbered(kind_.keys, list_.entries);
  if (kind_.withOptions) {
    setting_set_bool(r::RLLs_LoadEarly, loadEarly_->isChecked());
    setting_set_int(r::RLLParameters_MaxArgvLength, argv);
  }
  QDialog::accept();
}

// Directories ----------------------------------------------------------

CDirectoriesPage::CDirectoriesPage(QWidget* parent) : QDialog(parent) {
  setObjectName("143");
  setWindowTitle("Set Directories");
  include_.keys = {r::IncludeFileDirs_Dir1, 32};
  include_.full = "You already have specified the maximum number of Include directories allowed.  In order to add "
                  "another you must remove an existing one first.";
  function_.keys = {r::FunFileDirs_Dir1, 32};
  function_.full = "You already have specified the maximum number of Function directories allowed.  In order to add "
                   "another you must remove an existing one first.";
  struct Ids {
    DirList& d;
    const char* title;
    int list, edit, add, remove;
    const char* addText;
    const char* removeText;
  };
  auto* all = new QVBoxLayout(this);
  // The shortcut letters differ across the page: I, A and R here, F and E in the second group, O,
  // C and D on the page buttons. The second Add has none.
  for (Ids ids : {Ids{include_, "&Include file (*.inc) directories", 1052, 1055, 1053, 1054, "&Add", "&Remove"},
                  Ids{function_, "&Function file (*.fun) directories", 1060, 1063, 1061, 1062, "Add", "R&emove"}}) {
    auto* group = new QGroupBox(ids.title, this);
    // Refers to the member, not to the loop's copy of Ids, so the click handler below can keep it
    // after the loop ends.
    DirList& d = ids.d;
    d.list.box = MakeList(group, ids.list);
    d.edit = Named(new QLineEdit(group), ids.edit);
    auto* add = Named(new QPushButton(ids.addText, group), ids.add);
    d.list.remove = Named(new QPushButton(ids.removeText, group), ids.remove);
    auto* grid = new QGridLayout(group);
    grid->addWidget(d.list.box, 0, 0, 1, 3);
    grid->addWidget(d.edit, 1, 0);
    grid->addWidget(add, 1, 1);
    grid->addWidget(d.list.remove, 1, 2);
    all->addWidget(group);
    ConnectRemove(d.list, this);
    connect(add, &QPushButton::clicked, this, [this, &d] { Add(d); });
  }
  // Refills both lists together. The Defaults handler holds its own copy of this lambda, so it
  // outlives the constructor.
  auto show = [this](bool defaults) {
    for (DirList* d : {&include_, &function_}) {
      d->list.entries.clear();
      for (const std::string& e : ReadNumbered(d->keys, defaults)) InsertSorted(d->list.entries, e);
      d->list.Show();
    }
  };
  all->addLayout(PageButtons(this, [show] { show(true); }));
  show(false);
}

// Only a full list is reported; the other results pass without a message. The typed text stays in
// the field.
void CDirectoriesPage::Add(DirList& d) {
  if (AddEntry(d.list.entries, d.edit->text().toStdString(), d.keys.count, true) == AddResult::Full)
    Tell(d.full, kConfigCaption);
  d.list.Show();
}

void CDirectoriesPage::accept() {
  WriteNumbered(include_.keys, include_.list.entries);
  WriteNumbered(function_.keys, function_.list.entries);
  QDialog::accept();
}

}  // namespace cfgtool

/*
 * Puts debugger options, task loading and debug events in front of the user as Qt dialogs. Each
 * constructor builds its widgets and fills them from the data passed in, and the accept overrides
 * read the widgets back and hand the values on through DebugOptionAccess or the loader callback. A
 * debug event travels from BuildCallStack through LookOfCallStack into CallStackDialog, whose Goto
 * passes a frame's file and line to the showSource callback.
 */
#include "debugwinqt/option_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "debugwinqt/dialog_help.h"
#include "debugwin/load_task.h"
#include "debugwire/dbg_types.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace {

struct OptionText {
  std::int32_t option;
  const char* autoText;   // the automatic-breakpoint check box
  const char* eventText;  // the event dialog's check box
};

// A null eventText means the call stack dialog shows no check box for that option. Every option in
// kDebugOptionRows needs a row here, because AutoBreakpointsDialog uses the TextOf result
// directly.
constexpr OptionText kOptionTexts[] = {
    {dbg::kDbgOptBreakOnBiFail, "Break on &built-in function error", "&Break on built-in function error"},
    {dbg::kDbgOptBreakOnVarTruncate, "Break when &variable truncated", "&Break on variable truncate"},
    {dbg::kDbgOptBreakOnIndexRange, "Break if &array index out of range", "&Break on array index range"},
    {dbg::kDbgOptNewTasksPaused, "Break when a &new task starts", nullptr},
    {dbg::kDbgOptBreakOnRestart, "Break on &restart", nullptr},
};

const OptionText* TextOf(std::int32_t option) {
  for (const OptionText& t : kOptionTexts)
    if (t.option == option) return &t;
  return nullptr;
}

// The signals are connected to QDialog's virtual slots, so OK reaches an override such as
// LoadTaskDialog::accept, while Cancel goes to reject and skips that code. The dialog is the
// parent and deletes the box.
QDialogButtonBox* OkCancel(QDialog* dialog, int helpTopic) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  AddHelpButton(dialog, helpTopic, box);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

void SourceNotAvailable() {
  MessageBox(0, "Source not available\nMost common reason: task has already stopped", "Symbol table error", MB_OK);
}

}  // namespace

AutoBreakpointsDialog::AutoBreakpointsDialog(DebugOptionAccess& access, QWidget* parent)
    : QDialog(parent), access_(access) {
  setWindowTitle(QStringLiteral("Automatic Breakpoints"));
  auto* layout = new QVBoxLayout(this);
  // boxes_ runs parallel to kDebugOptionRows: box i belongs to row i. Box and accept rely on the
  // same index, so the order must not differ between them.
  for (std::size_t i = 0; i < std::size(kDebugOptionRows); ++i) {
    const std::int32_t option = kDebugOptionRows[i].option;
    boxes_[i] = new QCheckBox(QString::fromUtf8(TextOf(option)->autoText), this);
    boxes_[i]->setObjectName(QString::fromUtf8(kDebugOptionRows[i].valueName));
    boxes_[i]->setChecked(OptionOn(access_, option));
    layout->addWidget(boxes_[i]);
  }
  layout->addWidget(OkCancel(this, kHelpAutoBreakpoints));
}

QCheckBox* AutoBreakpointsDialog::Box(std::int32_t option) const {
  for (std::size_t i = 0; i < std::size(kDebugOptionRows); ++i)
    if (kDebugOptionRows[i].option == option) return boxes_[i];
  return nullptr;
}

// ApplyAutoBreakpoints gets the states as an array in row order, unchecked boxes included, before
// the base class closes the dialog.
void AutoBreakpointsDialog::accept() {
  bool on[std::size(kDebugOptionRows)];
  for (std::size_t i = 0; i < std::size(kDebugOptionRows); ++i) on[i] = boxes_[i]->isChecked();
  ApplyAutoBreakpoints(access_, on);
  QDialog::accept();
}

// The option only chooses which radio button starts checked; accept passes the button's state to
// the loader and does not write the option back. The two buttons share the group box as parent,
// which makes them exclude each other.
LoadTaskDialog::LoadTaskDialog(DebugOptionAccess& access, Loader load, QWidget* parent)
    : QDialog(parent), load_(std::move(load)) {
  setWindowTitle(QStringLiteral("Load Task"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("programName"));
  auto* state = new QGroupBox(QStringLiteral("Initial execution state"), this);
  paused_ = new QRadioButton(QStringLiteral("&Paused"), state);
  executing_ = new QRadioButton(QStringLiteral("&Executing"), state);
  paused_->setObjectName(QStringLiteral("paused"));
  executing_->setObjectName(QStringLiteral("executing"));
  (OptionOn(access, dbg::kDbgOptNewTasksPaused) ? paused_ : executing_)->setChecked(true);
  auto* stateLayout = new QVBoxLayout(state);
  stateLayout->addWidget(paused_);
  stateLayout->addWidget(executing_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Program &Name"), name_);
  for (std::size_t i = 0; i < args_.size(); ++i) {
    args_[i] = new QLineEdit(this);
    args_[i]->setObjectName(QStringLiteral("arg%1").arg(i + 1));
    form->addRow(QStringLiteral("arg(&%1)").arg(i + 1), args_[i]);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(state);
  layout->addWidget(OkCancel(this, kHelpLoadTask));
  name_->setFocus();
}

// Blank argument fields are passed on as empty strings, so each keeps its position. A nonzero
// loader result brings up a message with the code, and the dialog closes after it just as it does
// on success.
void LoadTaskDialog::accept() {
  std::array<std::u16string, kLoadTaskArgFields> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = args_[i]->text().toStdU16String();
  const std::u16string name =
      LoadTaskProgramName(name_->text().toStdU16String(), QDir::currentPath().toStdString());
  const std::int32_t rc = load_(name, LoadTaskArguments(fields), paused_->isChecked());
  if (rc != 0)
    MessageBox(0, plat::Format("DbgLoad/StartTask failed, code=%d", rc).c_str(), "Error Loading Task", MB_OK);
  QDialog::accept();
}

CallStackDialog::CallStackDialog(CCallStack stack, const CallStackLook& look, DebugOptionAccess& access,
                                 std::function<bool(std::int32_t, int, int)> showSource, QWidget* parent)
    : QDialog(parent),
      stack_(std::move(stack)),
      optionNumber_(look.option),
      access_(access),
      showSource_(std::move(showSource)) {
  setWindowTitle(QString::fromStdU16String(look.caption));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLineEdit(QString::fromStdU16String(look.text), this);
  text->setObjectName(QStringLiteral("eventText"));
  text->setReadOnly(true);
  layout->addWidget(text);
  frames_ = new QTableWidget(static_cast<int>(stack_.frames.size()), 2, this);
  frames_->setObjectName(QStringLiteral("frames"));
  frames_->setHorizontalHeaderLabels({QStringLiteral("Source File(Line)"), QStringLiteral("Function(Args)")});
  frames_->verticalHeader()->hide();
  frames_->horizontalHeader()->setStretchLastSection(true);
  frames_->setSelectionBehavior(QAbstractItemView::SelectRows);
  frames_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Row r shows frames[r], and Goto relies on that match to turn the selected row back into a
  // frame, so sorting the table would break it.
  for (int r = 0; r < frames_->rowCount(); ++r) {
    const CCallStackFrame& f = stack_.frames[static_cast<std::size_t>(r)];
    frames_->setItem(r, 0, new QTableWidgetItem(QString::fromStdU16String(f.PositionText())));
    frames_->setItem(r, 1, new QTableWidgetItem(QString::fromStdU16String(f.CallText())));
  }
  layout->addWidget(frames_);
  // The box is made only for an option with an event text. It starts checked without consulting
  // access_, and only clearing it has an effect, through ApplyOption.
  if (const OptionText* t = TextOf(look.option); t && t->eventText) {
    option_ = new QCheckBox(QString::fromUtf8(t->eventText), this);
    option_->setObjectName(QStringLiteral("option"));
    option_->setChecked(true);
    layout->addWidget(option_);
  }
  auto* gotoButton = new QPushButton(QStringLiteral("&Goto"), this);
  gotoButton->setObjectName(QStringLiteral("goto"));
  gotoButton->setEnabled(!stack_.frames.empty());
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  box->addButton(gotoButton, QDialogButtonBox::ActionRole);
  AddHelpButton(this, kHelpCallStack, box);
  layout->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(gotoButton, &QPushButton::clicked, this, [this] { Goto(); });
  connect(frames_, &QTableWidget::cellDoubleClicked, this, [this] { Goto(); });
  resize(520, 260);
}

void CallStackDialog::ApplyOption() {
  if (option_ && !option_->isChecked()) TurnOffForThisRun(access_, optionNumber_);
}

void CallStackDialog::accept() {
  ApplyOption();
  QDialog::accept();
}

// Without exactly one selected row it falls back to row 0, the innermost frame. The range test
// covers an empty stack, where row 0 does not exist.
void CallStackDialog::Goto() {
  ApplyOption();
  const auto rows = frames_->selectionModel()->selectedRows();
  const int row = rows.size() == 1 ? rows[0].row() : 0;
  if (row >= static_cast<int>(stack_.frames.size())) return;
  const CCallStackFrame& f = stack_.frames[static_cast<std::size_t>(row)];
  // showSource_ is called only for a frame with symbols, and a false answer counts as source not
  // found. The base accept is called directly because ApplyOption has already run at the top. On
  // failure the dialog stays open, so another frame can be tried.
  if (f.hasSymbols && showSource_ && showSource_(stack_.task, f.file, f.line)) {
    QDialog::accept();
    return;
  }
  SourceNotAvailable();
}

// An event kind without a look opens no dialog and returns false; otherwise the call blocks in
// exec until the user closes the dialog, then returns true whichever button was used.
bool ShowDebugEventDialog(const kdm::DebugEvent& event, DebugRun& run, bool listed, DebugOptionAccess& access,
                          std::function<bool(std::int32_t, int, int)> showSource, QWidget* parent) {
  CCallStack stack = BuildCallStack(event, run, listed);
  // The look is worked out before the stack is moved into the dialog, since it reads the stack's
  // text and numbers.
  const std::optional<CallStackLook> look = LookOfCallStack(stack, run);
  if (!look) return false;
  CallStackDialog dialog(std::move(stack), *look, access, std::move(showSource), parent);
  dialog.exec();
  return true;
}

SymbolTableErrorDialog::SymbolTableErrorDialog(const QString& errorText, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Symbol Table Error"));
  auto* layout = new QVBoxLayout(this);
  auto* error = new QLineEdit(errorText.isEmpty() ? QStringLiteral("(Error Message)") : errorText, this);
  error->setObjectName(QStringLiteral("errorText"));
  error->setReadOnly(true);
  layout->addWidget(error);
  auto* fixed = new QLabel(QStringLiteral("You cannot debug tasks which are running this program because the symbol "
                                          "table from the .kx file is not available."),
                           this);
  fixed->setWordWrap(true);
  layout->addWidget(fixed);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(box);
}

// Log dialog: sizes, switches, directory, trace switches, save-as and flush.
#include "log_dialog.h"
#include "dialog_controls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/log.h"
#include "engine/trace.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "settings/settings.h"
#include "ui_boxes.h"

namespace {

// Shows the log settings and trace switches and writes them back through store(), which serves
// both OK and Apply. Plain switches are tied to settings rows by a table, while the trace switches
// travel as one TraceSet, indexed like kTraces, together with the override flag. Flush and Save
// Log As act on the log at once and do not depend on OK.
constexpr int kMinKb = 128, kMaxKb = 1000000, kMaxDir = 260;

struct Switch {
  int id;
  const char* label;
  int row;
};
constexpr Switch kSwitches[] = {
    {1073, "Bu&ffer output", setting_row::Log_Buffer},
    {1118, "&Commit each write", setting_row::Log_Commit},
    {1119, "&Output as Unicode", setting_row::Log_Unicode},
    {1094, "&Append to existing log file", setting_row::Log_Append},
    {1049, "Trace to QEL Box a&nd log", setting_row::Trace_OutputToPymBox},
};
// In the order of the trace switches.
constexpr struct {
  // The position in this table is the index into TraceSet::on, so reordering entries would attach
  // labels to the wrong switches.
  int id;
  const char* label;
} kTraces[TrCount] = {{1051, "Driv&ers"}, {1050, "&Builtins"}, {1071, "Active&X"}, {1070, "R&LLs"},
                      {1052, "&P-code"},  {1069, "&In/Out"},   {1053, "Stac&k"},   {1054, "Va&rs"},
                      {1055, "Str&ucts"}, {1056, "Xla&t"}};

}  // namespace

LogDialog::LogDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("IDD_LOGFILE");
  setWindowTitle("Log");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // An out-of-range setting is shown already clamped: 50 appears as 128.
  auto* size = new QLineEdit(QString::number(std::clamp(setting_int(setting_row::Log_MaxSizeKb), kMinKb, kMaxKb)), this);
  size->setObjectName(id_name(1081));
  // Wider than the real limits, so that a number can be typed digit by digit; store() does the
  // clamping. The upper bound still fits an int.
  size->setValidator(new QIntValidator(0, 999999999, size));
  form->addRow("&Max size (Kb):", size);
  auto* dir = new QLineEdit(QString::fromStdString(setting_string(setting_row::Log_Dir)), this);
  dir->setObjectName(id_name(1086));
  dir->setMaxLength(kMaxDir);
  form->addRow("&Directory:", dir);
  layout->addLayout(form);
  for (const Switch& s : kSwitches) {
    auto* box = new QCheckBox(s.label, this);
    box->setObjectName(id_name(s.id));
    box->setChecked(setting_bool(s.row));
    layout->addWidget(box);
  }
  // Shown for information only; store() leaves its setting alone.
  check(1119)->setEnabled(false);
  TraceSet set;
  bool override = false;
  trace_load_settings(set, override);
  auto* over = new QCheckBox("O&verride trace() builtin", this);
  over->setObjectName(id_name(1083));
  over->setChecked(override);
  layout->addWidget(over);
  tracing_ = new QGroupBox("Tracin&g", this);
  tracing_->setObjectName(id_name(1087));
  auto* grid = new QGridLayout(tracing_);
  for (int i = 0; i < TrCount; ++i) {
    auto* box = new QCheckBox(kTraces[i].label, tracing_);
    box->setObjectName(id_name(kTraces[i].id));
    box->setChecked(set.on[i] != 0);
    // Five switches to a column: i = 7 goes to row 2, column 1.
    grid->addWidget(box, i % 5, i / 5);
  }
  // The connection below reacts only to changes, so the first state is set by hand.
  tracing_->setEnabled(override);
  connect(over, &QCheckBox::toggled, tracing_, &QWidget::setEnabled);
  layout->addWidget(tracing_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  QPushButton* saveAs = buttons->addButton("&Save Log As...", QDialogButtonBox::ActionRole);
  saveAs->setObjectName(id_name(1068));
  QPushButton* flush = buttons->addButton("Flus&h", QDialogButtonBox::ActionRole);
  flush->setObjectName(id_name(1072));
  buttons->button(QDialogButtonBox::Apply)->setObjectName(id_name(3));
  connect(buttons, &QDialogButtonBox::accepted, this, &LogDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &LogDialog::store);
  connect(saveAs, &QPushButton::clicked, this, &LogDialog::save_as);
  connect(flush, &QPushButton::clicked, this, [] { log_flush_all(); });
  layout->addWidget(buttons);
}

QCheckBox* LogDialog::check(int id) const { return findChild<QCheckBox*>(id_name(id)); }
QLineEdit* LogDialog::text(int id) const { return findChild<QLineEdit*>(id_name(id)); }

void LogDialog::store() {
  // An empty field converts to 0 and is therefore stored as 128; 2000000 is stored as 1000000.
  int kb = std::clamp(text(1081)->text().toInt(), kMinKb, kMaxKb);
  setting_set_int(setting_row::Log_MaxSizeKb, kb);
  text(1081)->setText(QString::number(kb));
  setting_set_string(setting_row::Log_Dir, text(1086)->text().left(kMaxDir).toStdString());
  for (const Switch& s : kSwitches)
    if (s.id != 1119) setting_set_bool(s.row, check(s.id)->isChecked());
  TraceSet set;
  // The ticks are gathered even while the group is disabled, so switching the override off does
  // not lose the selection.
  for (int i = 0; i < TrCount; ++i) set.on[i] = check(kTraces[i].id)->isChecked();
  bool override = check(1083)->isChecked();
  trace_save_settings(set, override);
  // Saving and applying are separate steps: the first writes the switches to the settings, the
  // second puts the same set and flag into effect now.
  trace_apply(nullptr, &set, override);
  ui::tell_settings_write_failure(this);
}

void LogDialog::accept() {
  // store() reports a write failure itself and returns no result, so the dialog closes in that
  // case too.
  store();
  QDialog::accept();
}

void LogDialog::save_as() {
  QString path = ui::choose_save_file(this, "Rename QEL1.log As", "Log Files (*.log)", "QEL3.log");
  if (path.isEmpty()) return;
  // A name without a suffix gets one, so "run" becomes "run.log", while "run.txt" is kept.
  if (QFileInfo(path).suffix().isEmpty()) path += ".log";
  std::u16string p(reinterpret_cast<const char16_t*>(path.utf16()), static_cast<std::size_t>(path.size()));
  // Cleared so that an error left by an earlier call is not reported. If it is still 0 after a
  // failure, the code is derived from errno instead.
  SetLastError(0);
  if (log_save_as(p, true) != 0) {
    DWORD err = GetLastError() ? GetLastError() : plat::SetLastErrorFromErrno();
    ui::box(this, QString::fromStdString(plat::WinErrorText(err)), "Save As Error", MB_OK | MB_ICONERROR);
  }
}

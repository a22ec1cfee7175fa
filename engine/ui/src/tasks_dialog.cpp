// Tasks dialog: the engine's task slots through engine-window messages,
// with kill, start and the auto-start list.
#include "tasks_dialog.h"
#include "dialog_controls.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

#include "engine/host_ui.h"
#include "engine/monitor.h"
#include "platform/debug.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "ui_boxes.h"

namespace {

// Lists the engine's tasks, kills or starts them, and edits the list of programs to start at load.
// The Tasks dialog asks the engine by messages to the monitor window and blocks for up to 5000 ms
// per request. refresh() rebuilds the rows and stores the task number and a detail line in each;
// show_selection() and kill() work from that stored data. The Auto Start dialog sends no messages:
// it edits a list widget and writes the settings on OK.
constexpr UINT kAnswerMs = 5000;
// Counts the closing zero, so a path may have at most 259 UTF-16 units.
constexpr int kTaskPathChars = 260;

// Asks the engine thread and waits for its answer; false when it did not come.
bool ask_engine(UINT msg, WPARAM wp, std::uintptr_t* result) {
  HWND w = monitor_window();
  return w && SendMessageTimeout(w, msg, wp, 0, 0, kAnswerMs, result);
}

QString u16_text(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QString task_state_name(int state) {
  static const char* const kNames[] = {nullptr, "Exec", "Stop", "Sleep", "WaitR4Event", "Wait", "Break"};
  // State numbers start at 1, so entry 0 is a filler that is not reached. A value outside 1 to 6
  // is shown as a number, 7 as "7".
  return state >= 1 && state <= 6 ? QString(kNames[state]) : QString::number(state);
}

TasksDialog::TasksDialog(QWidget* owner)
    : QDialog(owner), list_(new QTreeWidget(this)), line1053_(new QLabel(this)), line1054_(new QLabel(this)) {
  setObjectName("IDD_TASKS");
  setWindowTitle("Tasks");
  list_->setObjectName(id_name(1014));
  list_->setHeaderLabels({"Task", "Name", "State", "IP", "Func"});
  list_->setRootIsDecorated(false);
  // The filter sits on the viewport because its width is what the columns really have, without
  // frame and scroll bar.
  list_->viewport()->installEventFilter(this);
  line1053_->setObjectName(id_name(1053));
  line1054_->setObjectName(id_name(1054));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(line1053_);
  layout->addWidget(line1054_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(add_button(buttons, "&Kill", 1034), &QPushButton::clicked, this, &TasksDialog::kill);
  connect(add_button(buttons, "&New...", 1035), &QPushButton::clicked, this, &TasksDialog::start_new);
  connect(add_button(buttons, "&Refresh", 1036), &QPushButton::clicked, this, &TasksDialog::refresh);
  connect(add_button(buttons, "&Auto Start...", 1090), &QPushButton::clicked, this, [this] {
    AutoStartDialog d(this);
    d.exec();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &TasksDialog::show_selection);
  if (int tenths = setting_int(setting_row::GUI_AutoRefresh); tenths > 0) {
    connect(&timer_, &QTimer::timeout, this, &TasksDialog::refresh);
    // The setting is in tenths of a second: 15 gives 1500 ms. At zero or below the timer is not
    // started.
    timer_.start(tenths * 100);
  }
  refresh();
}

QString TasksDialog::selection_line() const { return line1053_->text(); }
QString TasksDialog::description_line() const { return line1054_->text(); }

// The columns share the list's width as the layout gave it, which the
// dialog's own resize comes before.
bool TasksDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_->viewport() && e->type() == QEvent::Resize) {
    static const int kWidths[] = {2, 3, 2, 2, 5};
    const int w = static_cast<QResizeEvent*>(e)->size().width();
    // The weights add up to 14: a width of 700 gives 100, 150, 100, 100 and 250.
    for (int i = 0; i < 5; ++i) list_->setColumnWidth(i, w * kWidths[i] / 14);
  }
  return QDialog::eventFilter(watched, e);
}

void TasksDialog::refresh() {
  std::vector<TaskRow> rows;
  std::uintptr_t ok = 0;
  HWND w = monitor_window();
  // The address of 'rows' goes with the message for the engine thread to fill. Without a window or
  // an answer the list is shown empty.
  if (!w || !SendMessageTimeout(w, kMsgTaskList, reinterpret_cast<WPARAM>(&rows), 0, 0, kAnswerMs, &ok)) rows.clear();
  // Must be read before clear(), which drops the selection.
  int keep = selected_task();
  bool many = rows.size() > 30;
  // A long list is hidden while it is rebuilt, which avoids repainting it in between.
  if (many) list_->setVisible(false);
  list_->clear();
  for (const TaskRow& r : rows) {
    auto* item = new QTreeWidgetItem(list_, {QString::number(r.number), u16_text(r.name), task_state_name(r.state),
                                             QString::asprintf("0x%04x", r.ip), u16_text(r.func)});
    // selected_task() reads the number from column 0, and show_selection() the detail line from
    // column 1.
    item->setData(0, Qt::UserRole, r.number);
    QString line = QString::asprintf("Task %04x: sp %04x, stack area %04x, frame %04x, flags %04x", r.number, r.depth,
                                     r.stackArea, r.frame, r.flags);
    if (r.timerSecs >= 0) line += QString::asprintf(", timer %ld s", r.timerSecs);
    item->setData(1, Qt::UserRole, line);
    // The selection follows the task number, not the row. If that task is gone, nothing is
    // selected.
    if (r.number == keep) item->setSelected(true);
  }
  if (many) list_->setVisible(true);
  // Brings the lines below up to date even when no row was selected again.
  show_selection();
}

int TasksDialog::selected_task() const {
  const auto items = list_->selectedItems();
  // -1 stands for no selection, and kill() tests for a negative number.
  return items.isEmpty() ? -1 : items.front()->data(0, Qt::UserRole).toInt();
}

void TasksDialog::show_selection() {
  const auto items = list_->selectedItems();
  if (items.isEmpty()) {
    line1053_->setText("No task selected");
    line1054_->clear();
    return;
  }
  // This line dates from the last refresh, while the description is asked from the engine anew.
  line1053_->setText(items.front()->data(1, Qt::UserRole).toString());
  std::uintptr_t text = 0;
  if (ask_engine(kMsgTaskInfo, static_cast<WPARAM>(selected_task()), &text) && text) {
    // The answer is the address of a zero-terminated text, copied before it is shown.
    std::u16string copy(reinterpret_cast<const char16_t*>(text));
    line1054_->setText(u16_text(copy));
  }
}

void TasksDialog::kill() {
  // Held in n, so the question, the request and the result name the same task even if the
  // selection changes meanwhile.
  int n = selected_task();
  if (n < 0) {
    ui::box(this, "No task selected.\r\nClick on the task number column to select.", "Kill QEL Task", MB_OK);
    return;
  }
  if (ui::box(this, QString("Kill task %1, are you sure?").arg(n), "Kill QEL Task", MB_OKCANCEL) != IDOK) return;
  std::uintptr_t res = 0;
  // A missing answer is treated like the engine's own failure result, -1.
  if (!ask_engine(kMsgKill, static_cast<WPARAM>(n), &res)) res = static_cast<std::uintptr_t>(-1);
  // The answer arrives unsigned; the cast through LRESULT makes it negative again so that case -1
  // can match.
  long r = static_cast<long>(static_cast<LRESULT>(res));
  switch (r) {
    case 0: line1053_->setText(QString("Task %1 scheduled to die upon resume").arg(n)); break;
    case 1: line1053_->setText(QString("Task %1 was already stopped").arg(n)); break;
    case 2: line1053_->setText(QString("Task %1 successfully stopped").arg(n)); break;
    case -1: line1053_->setText(QString("Kill task %1 failed (see log file)").arg(n)); break;
    default: {
      QString text = QString("Kill task %1, unexpected result=%2").arg(n).arg(r);
      line1053_->setText(text);
      ui::box(this, text, "Kill Task", MB_OK);
    }
  }
}

void TasksDialog::start_new() {
  QString path = ui::choose_open_file(this, "Select QEL Program File", "QEL Executable Files (*.kx)");
  if (path.isEmpty()) return;
  StartTaskRecord rec{};
  std::u16string p(reinterpret_cast<const char16_t*>(path.utf16()), static_cast<std::size_t>(path.size()));
  if (p.size() >= kTaskPathChars) return void(ui::box(this, "Path name too long", "Error", MB_OK));
  // The extra unit copies the closing zero, and memcpy counts bytes: 259 units make 260 * 2 = 520
  // bytes.
  std::memcpy(rec.path, p.c_str(), (p.size() + 1) * sizeof(char16_t));
  std::uintptr_t ok = 0;
  // Two things must hold: the engine answered in time, and its answer was not zero.
  if (ask_engine(kMsgStartTask, reinterpret_cast<WPARAM>(&rec), &ok) && ok) {
    // Must come before the next line, as refresh() ends by writing line1053_ itself.
    refresh();
    line1053_->setText(QString("Task %1 started").arg(rec.taskNr));
    return;
  }
  ui::box(this, "Failed to start, see log file", "New QEL Task", MB_OK);
}

AutoStartDialog::AutoStartDialog(QWidget* owner) : QDialog(owner), list_(new QListWidget(this)) {
  setObjectName("IDD_AUTOSTART");
  setWindowTitle("Auto Start");
  list_->setObjectName(id_name(1014));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (int i = 0; i < kMaxEntries; ++i) {
    std::string v = setting_string(setting_row::AutoStart_KXProgram1 + i);
    if (!v.empty()) list_->addItem(QString::fromStdString(v));
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(new QLabel("These tasks will be started next time the settings file is loaded.", this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(add_button(buttons, "&New...", 1035), &QPushButton::clicked, this, &AutoStartDialog::add);
  connect(add_button(buttons, "&Remove", 1093), &QPushButton::clicked, this, &AutoStartDialog::remove_selected);
  connect(buttons, &QDialogButtonBox::accepted, this, &AutoStartDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemSelectionChanged, this, &AutoStartDialog::update_buttons);
  layout->addWidget(buttons);
  update_buttons();
}

void AutoStartDialog::update_buttons() {
  // New is off at sixteen rows, the number of slots accept() can fill.
  findChild<QPushButton*>(id_name(1035))->setEnabled(list_->count() < kMaxEntries);
  findChild<QPushButton*>(id_name(1093))->setEnabled(!list_->selectedItems().isEmpty());
}

void AutoStartDialog::add() {
  // Repeats the button's limit because add() is public and can be called without it.
  if (list_->count() >= kMaxEntries) return;
  QString path = ui::choose_open_file(this, "Select QEL Program File", "QEL Executable Files (*.kx)");
  if (!path.isEmpty()) list_->addItem(path);
  update_buttons();
}

void AutoStartDialog::remove_selected() {
  qDeleteAll(list_->selectedItems());
  update_buttons();
}

void AutoStartDialog::accept() {
  // Clears every slot first, so that removed programs do not stay behind the new, shorter run.
  for (int i = 0; i < kMaxEntries; ++i) setting_set_string(setting_row::AutoStart_KXProgram1 + i, "");
  int slot = 0;
  // No check on 'slot' here: the constructor and add() keep the list at sixteen rows or fewer.
  for (int i = 0; i < list_->count(); ++i) {
    QString path = list_->item(i)->text();
    if (path.size() >= kTaskPathChars) {
      ui::box(this, "Path name too long", "Error", MB_OK);
      // A skipped path takes no slot, so the next one moves up.
      continue;
    }
    setting_set_string(setting_row::AutoStart_KXProgram1 + slot++, path.toStdString());
  }
  ui::tell_settings_write_failure(this);
  QDialog::accept();
}

// Threads, Set Priorities and Tester dialogs.
#include "system_dialogs.h"
#include "dialog_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/scheduler.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "ui_boxes.h"

namespace {

// Shows thread times, changes priorities and measures how fast the engine answers messages. Labels
// and controls are found again by object names built from numeric ids, so the id that builds a row
// must match the one that fills it. The threads view and the tester are driven by timers, while
// the priorities dialog acts on Apply or OK. In the tester, a ping goes to the monitor window, the
// reply comes back to a hidden window through the platform message queue, and the next tick shows
// the totals and sends another ping.
QLabel* add_line(QDialog* d, QFormLayout* form, const char* label, int id) {
  auto* l = new QLabel(d);
  l->setObjectName(id_name(id));
  form->addRow(label, l);
  return l;
}

std::int64_t now_ms() { return QDateTime::currentMSecsSinceEpoch(); }

int process_nice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())); }

// Entry i belongs to item i of the thread combo boxes, so both must keep the same order: index 3,
// "Normal", is 0.
constexpr int kThreadPriorities[] = {-15, -2, -1, 0, 1, 2, 15};
// The same pairing for the process class box: index 1, "Normal", is 32.
constexpr int kClasses[] = {64, 32, 128, 256};

}  // namespace

ThreadsDialog::ThreadsDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("IDD_THREADS");
  setWindowTitle("QEL Threads");
  auto* form = new QFormLayout(this);
  add_line(this, form, "Priority class:", 1020);
  const char* kWhat[] = {"Created:", "CPU (last second):", "User / kernel:", "Priority:"};
  for (int t = 0; t < 2; ++t) {
    form->addRow(new QLabel(t == 0 ? "Primary thread" : "User interface thread", this));
    // Each thread has a block of four ids, from 1040 and from 1050, which refresh() relies on. For
    // t = 1 and i = 2 the id is 1052, the user and kernel times of the interface thread.
    for (int i = 0; i < 4; ++i) add_line(this, form, kWhat[i], 1040 + t * 10 + i);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* prio = buttons->addButton("&Set Priorities...", QDialogButtonBox::ActionRole);
  prio->setObjectName(id_name(1027));
  connect(prio, &QPushButton::clicked, this, [this] {
    PrioritiesDialog d(this);
    d.exec();
    // Shows the new priorities at once instead of at the next timer tick.
    refresh();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  connect(&timer_, &QTimer::timeout, this, &ThreadsDialog::refresh);
  timer_.start(1000);
  // Fills the labels now; the first timeout is a second away.
  refresh();
}

QString ThreadsDialog::line(int id) const { return findChild<QLabel*>(id_name(id))->text(); }

void ThreadsDialog::refresh() {
  findChild<QLabel*>(id_name(1020))->setText(QString::fromStdString(priority_class_name(class_of_nice(process_nice()))));
  std::int64_t now = now_ms();
  // The first call has no earlier time and gets 0. Later calls use the time really passed, since a
  // timer can run late and refresh() is also called outside it.
  std::int64_t interval = lastTickMs_ ? now - lastTickMs_ : 0;
  lastTickMs_ = now;
  // 'last' refers to engineUsed_ or guiUsed_, so each thread keeps its own CPU total between
  // calls.
  auto show = [&](int first, unsigned long tid, std::int64_t& last) {
    ThreadTimes t = thread_times(tid);
    // When the times cannot be read, the labels and the last total stay as they were.
    if (!t.ok) return;
    std::int64_t used = t.userMs + t.kernelMs;
    findChild<QLabel*>(id_name(first))->setText(QString::fromStdString(format_creation_time(t.startMs)));
    // A negative 'last' marks a thread not yet measured and gives 0, not its whole CPU time so
    // far. With 300 ms last time and 450 ms now, format_cpu() gets 150.
    findChild<QLabel*>(id_name(first + 1))
        ->setText(QString::fromStdString(format_cpu(last < 0 ? 0 : used - last, interval)));
    findChild<QLabel*>(id_name(first + 2))->setText(QString("%1 ms / %2 ms").arg(t.userMs).arg(t.kernelMs));
    findChild<QLabel*>(id_name(first + 3))
        ->setText(QString::fromStdString(thread_priority_name(thread_priority_of_nice(t.nice))));
    last = used;
  };
  unsigned long engine = engine_system_thread_id();
  // With no engine thread id the process id is used, which on Linux is also the id of the main
  // thread.
  show(1040, engine ? engine : static_cast<unsigned long>(getpid()), engineUsed_);
  // Relies on refresh() running in the interface thread, as it names the calling thread.
  show(1050, GetCurrentThreadId(), guiUsed_);
}

PrioritiesDialog::PrioritiesDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("IDD_PRIORITIES");
  setWindowTitle("Set Priorities");
  auto* form = new QFormLayout(this);
  auto* cls = new QComboBox(this);
  cls->setObjectName(id_name(1028));
  cls->addItems({"Idle", "Normal", "High", "Realtime"});
  int current = class_of_nice(process_nice());
  for (int i = 0; i < 4; ++i)
    if (kClasses[i] == current) cls->setCurrentIndex(i);
  form->addRow("Process class:", cls);
  unsigned long tids[2] = {engine_system_thread_id() ? engine_system_thread_id() : static_cast<unsigned long>(getpid()),
                           GetCurrentThreadId()};
  // These arrays run in parallel with tids: index 0 is the primary thread, index 1 the GUI thread.
  const int ids[2] = {1029, 1031}, boosts[2] = {1032, 1033};
  const int boostRows[2] = {setting_row::Prio_PrimaryBoost, setting_row::Prio_GuiBoost};
  for (int t = 0; t < 2; ++t) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(id_name(ids[t]));
    combo->addItems({"Idle", "Lowest", "Below Normal", "Normal", "Above Normal", "Highest", "Time Critical"});
    int prio = thread_priority_of_nice(thread_times(tids[t]).nice);
    for (int i = 0; i < 7; ++i)
      if (kThreadPriorities[i] == prio) combo->setCurrentIndex(i);
    form->addRow(t == 0 ? "Primary thread:" : "GUI thread:", combo);
    auto* boost = new QCheckBox("Enable boosting", this);
    boost->setObjectName(id_name(boosts[t]));
    boost->setChecked(setting_bool(boostRows[t]));
    form->addRow(boost);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  buttons->button(QDialogButtonBox::Apply)->setObjectName(id_name(3));
  connect(buttons, &QDialogButtonBox::accepted, this, &PrioritiesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The button box reports OK and Cancel through accepted and rejected; Apply needs its own
  // connection.
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &PrioritiesDialog::apply);
  form->addRow(buttons);
}

QComboBox* PrioritiesDialog::combo(int id) const { return findChild<QComboBox*>(id_name(id)); }
QCheckBox* PrioritiesDialog::check(int id) const { return findChild<QCheckBox*>(id_name(id)); }

// Raising a priority needs privileges the engine may not have: a refusal is
// logged and the engine runs on as it is.
void PrioritiesDialog::apply() {
  int cls = kClasses[combo(1028)->currentIndex()];
  int primary = kThreadPriorities[combo(1029)->currentIndex()], gui = kThreadPriorities[combo(1031)->currentIndex()];
  if (!set_thread_nice(static_cast<unsigned long>(getpid()), nice_of_class(cls)))
    log_printf("SetPriorityClass=FALSE, GLE=0x%lx\n", static_cast<unsigned long>(plat::SetLastErrorFromErrno()));
  // With no engine thread the change is skipped without a log line, but the choice is still stored
  // below.
  if (unsigned long engine = engine_system_thread_id(); engine && !set_thread_nice(engine, nice_of_thread_priority(primary)))
    log_printf("SetThreadPriority=FALSE, GLE=0x%lx\n", static_cast<unsigned long>(plat::SetLastErrorFromErrno()));
  if (!set_thread_nice(GetCurrentThreadId(), nice_of_thread_priority(gui)))
    log_printf("SetThreadPriority=FALSE, GLE=0x%lx\n", static_cast<unsigned long>(plat::SetLastErrorFromErrno()));
  // Stored whether or not the system accepted the changes, so a refused choice is kept in the
  // settings.
  setting_set_int(setting_row::Prio_ProcessClass, cls);
  setting_set_int(setting_row::Prio_PrimaryThread, primary);
  setting_set_int(setting_row::Prio_GuiThread, gui);
  setting_set_bool(setting_row::Prio_PrimaryBoost, check(1032)->isChecked());
  setting_set_bool(setting_row::Prio_GuiBoost, check(1033)->isChecked());
  ui::tell_settings_write_failure(this);
}

void PrioritiesDialog::accept() {
  apply();
  QDialog::accept();
}

namespace {

// The answers are taken from the queue before dispatch.
LRESULT tester_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(hwnd, msg, wp, lp); }

}  // namespace

TesterDialog::TesterDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("IDD_TESTER");
  setWindowTitle("QEL Tester");
  auto* form = new QFormLayout(this);
  add_line(this, form, "Delay (ms):", 1018);
  add_line(this, form, "Msg loop pings:", 1019);
  add_line(this, form, "Msg loop acks:", 1021);
  add_line(this, form, "Avg. ack time (ms):", 1022);
  add_line(this, form, "Engine loop timer:", 1023);
  add_line(this, form, "Scheduler status:", 1024);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* test = buttons->addButton("&Test", QDialogButtonBox::ActionRole);
  test->setObjectName(id_name(1017));
  connect(test, &QPushButton::clicked, this, &TesterDialog::toggle);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  // Its handle travels with each ping as the address for the reply, and pump() compares against
  // it.
  window_ = plat::CreateHiddenWindow("QELTESTER", "QEL Tester", tester_proc);
  // Calls pump() when the platform queue's descriptor becomes readable, so replies are taken
  // between ticks too.
  notifier_ = new QSocketNotifier(plat::QueueFd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TesterDialog::pump);
  connect(&timer_, &QTimer::timeout, this, &TesterDialog::tick);
  // Kept before toggle() can raise the priority; stopping the test and the destructor both go back
  // to it.
  oldNice_ = thread_times(GetCurrentThreadId()).nice;
}

TesterDialog::~TesterDialog() {
  if (window_) DestroyWindow(static_cast<HWND>(window_));
  // Needed when the dialog is destroyed in the middle of a test, as toggle() has not restored the
  // value then.
  set_thread_nice(GetCurrentThreadId(), oldNice_);
}

// Movement is checked first: a loop that moved is "Running" even if the engine is inside a call. A
// call is named only when the loop stood still.
QString scheduler_status(bool loopMoved, const std::string& calling) {
  if (loopMoved) return "Running";
  if (!calling.empty()) return QString::asprintf("Calling %s", calling.c_str());
  return "(No response)";
}

QString TesterDialog::line(int id) const { return findChild<QLabel*>(id_name(id))->text(); }

void TesterDialog::pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, 1)) {
    if (m.message == kMsgPingReply && m.hwnd == static_cast<HWND>(window_)) {
      // A reply counts only while a ping is open, so a second one changes neither the count nor
      // the total.
      if (waiting_) {
        waiting_ = false;
        ++acks_;
        totalMs_ += now_ms() - sentAt_;
      }
      continue;
    }
    // The loop empties the whole queue, so messages for other windows must be passed on here or
    // they would be lost.
    DispatchMessage(&m);
  }
}

void TesterDialog::toggle() {
  auto* button = findChild<QPushButton*>(id_name(1017));
  if (timer_.isActive()) {
    timer_.stop();
    button->setText("&Test");
    set_thread_nice(GetCurrentThreadId(), oldNice_);
    return;
  }
  // 2 is the "Highest" entry of the priority list.
  set_thread_nice(GetCurrentThreadId(), nice_of_thread_priority(2));
  pings_ = acks_ = 0;
  totalMs_ = 0;
  waiting_ = false;
  // The starting point for the first tick's test of whether the loop moved.
  lastLoop_ = loop_tick();
  button->setText("&Stop");
  send_ping();
  timer_.start(500);
}

void TesterDialog::send_ping() {
  HWND w = monitor_window();
  // Nothing is counted and waiting_ stays false, so the next tick tries again.
  if (!w || !window_) return;
  ++pings_;
  // Holds back further pings until pump() sees the reply, so an unanswered ping is not followed by
  // another in the same run.
  waiting_ = true;
  sentAt_ = now_ms();
  PostMessage(w, kMsgPing, static_cast<WPARAM>(window_), 0);
}

void TesterDialog::tick() {
  // Takes replies already queued first, so an answered ping is not shown as still waiting.
  pump();
  if (waiting_) findChild<QLabel*>(id_name(1018))->setText(QString::number(now_ms() - sentAt_));
  else if (timer_.isActive()) send_ping();
  findChild<QLabel*>(id_name(1019))->setText(QString::number(pings_));
  findChild<QLabel*>(id_name(1021))->setText(QString::number(acks_));
  // Integer tenths of a millisecond: 3 acks in 50 ms give 500 / 3 = 166, shown as "16.6". Without
  // acks the division is skipped.
  std::int64_t avg10 = acks_ ? totalMs_ * 10 / acks_ : 0;
  findChild<QLabel*>(id_name(1022))->setText(QString::asprintf("%d.%d", static_cast<int>(avg10 / 10), static_cast<int>(avg10 % 10)));
  std::uint32_t loop = loop_tick();
  // Only the last four digits are shown: 123456 becomes "3456 ms".
  findChild<QLabel*>(id_name(1023))->setText(QString::asprintf("%ld ms", static_cast<long>(loop % 10000)));
  // Compares with the previous tick's value, so lastLoop_ may be updated only after this.
  findChild<QLabel*>(id_name(1024))->setText(scheduler_status(loop != lastLoop_, engine_calling()));
  lastLoop_ = loop;
}

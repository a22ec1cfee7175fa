// The console thread: runs the Qt application that owns the host window, and
// registers the hooks through which the engine thread reaches it.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/start.h"
#include "host_window.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "engine/thread_stats.h"
#include "window_rules.h"

namespace {

std::thread g_thread;
std::thread::id g_thread_id;
// Set and cleared on the console thread, read by the engine thread's hooks.
std::atomic<HostWindow*> g_host{nullptr};

// Runs 'f' (host) on the console thread; the engine thread never waits for it.
template <class F>
void on_console(F f) {
  if (HostWindow* host = g_host)
    QMetaObject::invokeMethod(host, [host, f] { f(host); }, Qt::QueuedConnection);
}

void hook_tray(bool on) {
  on_console([on](HostWindow* h) { h->tray_set_visible(on); });
}

void hook_box(unsigned flags, const char16_t* text) {
  QString copy = text ? QString::fromUtf16(text) : QString();
  on_console([flags, copy](HostWindow* h) { h->message_box(flags, copy); });
}

void hook_ask_close() {
  on_console([](HostWindow* h) { h->view()->close(); });
}

void hook_cancel_question() {
  on_console([](HostWindow* h) { h->cancel_stop_question(); });
}

void hook_close_panel() {
  on_console([](HostWindow* h) { h->close_ctl_panel(); });
}

void hook_stop() {
  if (!g_thread.joinable()) return;
  on_console([](HostWindow* h) {
    h->tray()->hide();
    QCoreApplication::exit(0);
  });
  if (std::this_thread::get_id() == g_thread_id) return g_thread.detach();
  g_thread.join();
}

const HostUiHooks kHooks = {hook_tray, hook_box, hook_ask_close, hook_cancel_question, hook_close_panel, hook_stop};

void set_gui_priority() {
  int prio = setting_int(setting_row::Prio_GuiThread);
  DWORD tid = GetCurrentThreadId();
  if (thread_priority_of_nice(thread_times(tid).nice) == prio) return;
  if (!set_thread_nice(tid, nice_of_thread_priority(prio)))
    priority_warning(QString::asprintf("SetThreadPriority failed (GuiThread), GLE=0x%lx",
                                       static_cast<unsigned long>(plat::SetLastErrorFromErrno()))
                         .toStdString());
}

// A display that cannot be opened makes Qt give up with a fatal message,
// which would abort the process: it ends the engine as a failed window does.
void display_failure(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return;
  }
  MessageBox(0, "Cannot create QEL Box window", "QEL Fatal Error", MB_ICONERROR);
  std::_Exit(1);
}

void console_thread(std::promise<void>* ready) {
  // Qt takes the first thread that uses it, this one, for the process's main
  // thread, and at exit releases that thread's data once more, as if its end
  // had not: the data is then freed before the platform plug-in's objects,
  // which still use it, are deleted. An object that outlives the process
  // keeps it.
  static QObject* const keepThreadData = new QObject;
  static_cast<void>(keepThreadData);
  static int argc = 1;
  static char name[] = "engine";
  static char* argv[] = {name, nullptr};
  QtMessageHandler previous = qInstallMessageHandler(display_failure);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  app.setQuitOnLastWindowClosed(false);
  qtwindows::InstallWindowRules();
  {
    HostWindow host;
    app.setWindowIcon(host.tray()->frame_icon(0));
    g_host = &host;
    host_ui_register(&kHooks);
    ready->set_value();
    set_gui_priority();
    if (host_ui_panel_at_start()) QTimer::singleShot(0, &host, &HostWindow::show_ctl_panel);
    app.exec();
    g_host = nullptr;
  }
}

}  // namespace

extern "C" bool EngineUiStart() {
  // Outlives a thread that answers too late.
  static std::promise<void> ready;
  std::future<void> started = ready.get_future();
  try {
    g_thread = std::thread(console_thread, &ready);
  } catch (const std::system_error& e) {
    return startup_error("VidOnPymStart, _beginthreadex=0 errno=%d GLE=%d", e.code().value(), e.code().value());
  }
  g_thread_id = g_thread.get_id();
  if (started.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    g_thread.detach();
    return startup_error("VidOnPymStart, Time-out waiting for thread");
  }
  return true;
}

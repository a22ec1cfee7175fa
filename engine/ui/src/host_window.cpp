// Host window: console, clock, tray, control panel and the stop command.
#include "host_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "about_dialog.h"
#include "engine/console_clock.h"
#include "control_panel.h"
#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "password_dialogs.h"
#include "platform/debug.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "ui_boxes.h"

namespace {

// Routes the signals of the console window and the tray icon to the control panel, the stop
// command and the context menu, and drives the clock line and the repainting with two timers.
// Panel, menu and stop question each run a nested event loop, so further clicks can arrive while
// one is open; panelOpen_, menuOpen_ and confirm_ keep each from opening twice. A stop passes the
// password check, then the optional question, and ends in request_stop().
HostWindow* g_instance = nullptr;
StopHook g_stop_hook;

// Dialog 115: "Are you sure you want to stop?"
QDialog* make_confirm_stop(QWidget* owner) {
  auto* d = new QDialog(owner);
  d->setObjectName("IDD_CONFIRMSTOP");
  d->setWindowTitle("QEL");
  auto* layout = new QVBoxLayout(d);
  layout->addWidget(new QLabel("Are you sure you want to stop?", d));
  auto* buttons = new QDialogButtonBox(d);
  QPushButton* stop = buttons->addButton("&Stop QEL", QDialogButtonBox::AcceptRole);
  stop->setObjectName("id1");
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("id2");
  stop->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
  layout->addWidget(buttons);
  return d;
}

}  // namespace

// An installed hook takes the request instead of the engine window. With neither a hook nor a
// window the request is dropped.
void request_stop(int code, const char* reason) {
  if (g_stop_hook) return g_stop_hook(code, reason);
  if (HWND w = monitor_window()) PostMessage(w, kMsgStop, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(reason));
}

// An empty hook brings back posting to the engine window.
void set_stop_hook(StopHook hook) { g_stop_hook = std::move(hook); }

HostWindow::HostWindow() {
  g_instance = this;
  apply_title();
  console_enable_close(setting_bool(setting_row::PymBox_EnableCtrlBreak));
  connect(&view_, &ConsoleView::closeRequested, this, &HostWindow::stop_command);
  connect(&view_, &ConsoleView::doubleClicked, this, &HostWindow::show_ctl_panel);
  connect(&view_, &ConsoleView::rightClicked, this, &HostWindow::right_click_menu);
  connect(&tray_, &TrayIcon::doubleClicked, this, &HostWindow::show_ctl_panel);
  connect(&tray_, &TrayIcon::rightClicked, this, [this] { right_click_menu(QCursor::pos()); });
  clock_.setInterval(1000);
  connect(&clock_, &QTimer::timeout, this, &console_clock_tick);
  clock_.start();
  // Writers only change the cell buffer; the view picks their changes up here, at most about 50 ms
  // later.
  refresh_.setInterval(50);
  connect(&refresh_, &QTimer::timeout, &view_, &ConsoleView::refresh_changed_rows);
  refresh_.start();
  // Ticks once at once, so the clock need not wait for the first timeout a second later.
  console_clock_tick();
  console_show(setting_bool(setting_row::PymBox_Show));
}

HostWindow::~HostWindow() {
  // Clears the pointer only if it still names this window, so that a window created later stays
  // registered.
  if (g_instance == this) g_instance = nullptr;
}

HostWindow* HostWindow::instance() { return g_instance; }

void HostWindow::console_show(bool on) { view_.setVisible(on); }

void HostWindow::console_enable_close(bool on) { view_.set_close_enabled(on); }

void HostWindow::apply_title() { view_.setWindowTitle(QString::fromStdString(setting_string(setting_row::PymBox_Title))); }

void HostWindow::tray_set_visible(bool on) {
  tray_.set_visible(on);
  tray_.animate(on && setting_bool(setting_row::TrayIcon_Animate));
}

// panelOpen_ is set before the password is asked, because that dialog already runs an event loop.
// A second request during the password finds foreground_ null and does nothing; later it raises
// whichever dialog is in front, the panel or the stop question.
void HostWindow::show_ctl_panel() {
  if (panelOpen_) {
    if (foreground_) {
      foreground_->raise();
      foreground_->activateWindow();
    }
    return;
  }
  panelOpen_ = true;
  ControlPanel panel(&view_);
  if (password_check(&panel)) {
    // Set only after the password was accepted, so close_ctl_panel() and retitling reach the panel
    // only while it is really shown.
    panel_ = &panel;
    foreground_ = &panel;
    panel.exec();
  }
  panel_ = nullptr;
  foreground_ = nullptr;
  panelOpen_ = false;
}

void HostWindow::close_ctl_panel() {
  if (panel_) panel_->reject();
}

void HostWindow::stop_command() {
  if (!password_check(nullptr)) return;
  confirm_stop();
}

void HostWindow::confirm_stop() {
  if (!setting_bool(setting_row::GUI_ConfirmStop))
    return request_stop(0, "GUI command, [UserInterface] ConfirmStop=false");
  if (confirm_) {
    confirm_->raise();
    return;
  }
  // Usually the panel, if it is open. The QPointer turns null should that dialog be destroyed
  // while the question runs.
  QPointer<QDialog> previous = foreground_;
  QDialog* d = make_confirm_stop(&view_);
  confirm_ = d;
  foreground_ = d;
  set_stop_question(true);
  int answer = d->exec();
  set_stop_question(false);
  // Deleting the dialog also nulls confirm_, a QPointer, which lets the next stop command ask
  // again.
  delete d;
  foreground_ = previous;
  if (answer == QDialog::Accepted) request_stop(0, "User confirmed OK to stop");
}

void HostWindow::cancel_stop_question() {
  if (confirm_) confirm_->reject();
}

void HostWindow::right_click_menu(QPoint globalPos) {
  if (menuOpen_) return;
  menuOpen_ = true;
  QMenu menu;
  QAction* panel = menu.addAction("&Control Panel...");
  QAction* stop = menu.addAction("&Stop");
  QAction* about = menu.addAction("&About...");
  menu.setDefaultAction(panel);
  view_.activateWindow();
  QAction* chosen = menu.exec(globalPos);
  // Cleared before the choice is carried out: the panel and the stop question block in their own
  // loops, and the menu must remain available meanwhile. A dismissed menu returns null and matches
  // no action.
  menuOpen_ = false;
  if (chosen == panel) show_ctl_panel();
  else if (chosen == stop) stop_command();
  else if (chosen == about) show_about(&view_);
}

void HostWindow::message_box(unsigned flags, const QString& text) {
  // Only a null QString is shown as "(null)"; an empty one stays empty.
  ui::box(nullptr, text.isNull() ? QString("(null)") : text, "QEL", flags | MB_TOPMOST | MB_SETFOREGROUND);
}

// The runtime host window: owns the console window, its clock, the tray
// icon, the control panel, the stop command with its confirmation and the
// boxes the engine thread hands over. Everything here runs on the console
// thread.
#pragma once
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "console_view.h"
#include "control_panel.h"
#include "tray_icon.h"

class HostWindow : public QObject {
  Q_OBJECT
 public:
  HostWindow();
  ~HostWindow() override;
  static HostWindow* instance();

  ConsoleView* view() { return &view_; }
  TrayIcon* tray() { return &tray_; }
  ControlPanel* ctl_panel_window() const { return panel_; }
  QDialog* stop_confirmation() const { return confirm_; }
  void console_show(bool on);
  void console_enable_close(bool on);
  void apply_title();   // [PymBox] Title
  void tray_set_visible(bool on);
  void tray_animate(bool on) { tray_.animate(on); }

 public slots:
  void show_ctl_panel();
  void stop_command();
  void right_click_menu(QPoint globalPos);
  void message_box(unsigned flags, const QString& text);
  void close_ctl_panel();
  void cancel_stop_question();

 private:
  void confirm_stop();
  ConsoleView view_;
  TrayIcon tray_;
  QTimer clock_, refresh_;
  QPointer<ControlPanel> panel_;
  QPointer<QDialog> confirm_, foreground_;
  bool panelOpen_ = false, menuOpen_ = false;
};

// The stop request: engine-window message 2026 with the code and the reason
// (a text that lives for the whole run). Posted, so the console thread never
// waits on the engine thread that ends it.
void request_stop(int code, const char* reason);
using StopHook = std::function<void(int code, const char* reason)>;
void set_stop_hook(StopHook hook);   // tests record the requests instead

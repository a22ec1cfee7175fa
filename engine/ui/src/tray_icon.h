// The tray icon: four animation frames turning once a second, a tooltip,
// and its clicks routed to the host window. Nothing of it goes into the
// settings file: an icon goes with the process that showed it, so no later
// start has one to remove.
#pragma once
#include <QIcon>
#include <QObject>
#include <QTimer>
#include <array>

class QSystemTrayIcon;

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;
  void show();
  void hide();
  void set_visible(bool on) { on ? show() : hide(); }
  void animate(bool on);
  void set_tooltip();   // [TrayIcon] Tooltip, at most 63 characters
  bool shown() const { return shown_; }
  bool animating() const { return timer_.isActive(); }
  int frame() const { return frame_; }
  QIcon frame_icon(int n) const { return frames_[static_cast<std::size_t>(n & 3)]; }
  QString tooltip() const;
  void tick();   // one animation step

 signals:
  void doubleClicked();
  void rightClicked();

 private:
  QSystemTrayIcon* icon_;
  std::array<QIcon, 4> frames_;
  QTimer timer_;
  int frame_ = 0;
  bool shown_ = false;
};

// Tray icon frames, animation and settings.
#include "tray_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "settings/settings.h"

namespace {

// A console screen with a turning bar: the frames differ by the bar's angle.
QIcon make_frame(int n) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.fillRect(1, 2, 14, 11, QColor(0, 0, 0));
  p.setPen(QColor(192, 192, 192));
  // With a one-pixel pen a 13 by 10 outline covers 14 by 11 pixels, just the edge of the black
  // area.
  p.drawRect(1, 2, 13, 10);
  p.setPen(QColor(0, 160, 0));
  static const QLine kBars[4] = {{4, 7, 11, 7}, {5, 10, 10, 4}, {8, 4, 8, 10}, {5, 4, 10, 10}};
  p.drawLine(kBars[n]);
  p.fillRect(5, 13, 6, 2, QColor(160, 160, 160));
  return QIcon(pm);
}

}  // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), icon_(new QSystemTrayIcon(this)) {
  // The frames are drawn once here; later steps only switch between them.
  for (int i = 0; i < 4; ++i) frames_[static_cast<std::size_t>(i)] = make_frame(i);
  icon_->setIcon(frames_[0]);
  // Sets the pace only; the timer runs from animate(true) on.
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &TrayIcon::tick);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick) emit doubleClicked();
    if (r == QSystemTrayIcon::Context) emit rightClicked();
  });
}

TrayIcon::~TrayIcon() {
  if (shown_) hide();
}

void TrayIcon::show() {
  frame_ = 0;
  icon_->setIcon(frames_[0]);
  icon_->show();
  shown_ = true;
  set_tooltip();
}

void TrayIcon::hide() {
  icon_->hide();
  shown_ = false;
}

void TrayIcon::animate(bool on) {
  if (on) timer_.start();
  else timer_.stop();
}

void TrayIcon::set_tooltip() {
  // Setting the tooltip also puts the animation back to its first frame.
  frame_ = 0;
  icon_->setIcon(frames_[0]);
  icon_->setToolTip(tooltip());
}

QString TrayIcon::tooltip() const {
  return QString::fromStdString(setting_string(setting_row::TrayIcon_Tooltip)).left(63);
}

void TrayIcon::tick() {
  // The settings are read on each step, so a change takes effect at the next one.
  if (!setting_bool(setting_row::TrayIcon_Show)) return;
  // Counts 0, 1, 2, 3 and back to 0. With Animate off the present frame stays.
  if (setting_bool(setting_row::TrayIcon_Animate)) frame_ = (frame_ + 1) % 4;
  icon_->setIcon(frames_[static_cast<std::size_t>(frame_)]);
  // Brings the icon back if it is not visible although the settings want it shown.
  if (!icon_->isVisible()) icon_->show();
}

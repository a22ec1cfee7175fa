// The Threads (127), Set Priorities (128) and Tester (126) dialogs.
#pragma once
#include <string>
#include <QDialog>
#include <QTimer>
#include <cstdint>

#include "engine/thread_stats.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSocketNotifier;

class ThreadsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ThreadsDialog(QWidget* owner);
  void refresh();
  QString line(int id) const;

 private:
  QTimer timer_;
  std::int64_t lastTickMs_ = 0, engineUsed_ = -1, guiUsed_ = -1;
};

class PrioritiesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PrioritiesDialog(QWidget* owner);
  void apply();
  void accept() override;
  QComboBox* combo(int id) const;
  QCheckBox* check(int id) const;
};

class TesterDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TesterDialog(QWidget* owner);
  ~TesterDialog() override;
  void toggle();
  bool running() const { return timer_.isActive(); }
  int pings() const { return pings_; }
  int acks() const { return acks_; }
  QString line(int id) const;
  void tick();   // the 500 ms step

 private:
  void pump();
  void send_ping();
  QTimer timer_;
  QSocketNotifier* notifier_ = nullptr;
  std::uintptr_t window_ = 0;
  int pings_ = 0, acks_ = 0, oldNice_ = 0;
  std::int64_t sentAt_ = 0, totalMs_ = 0;
  bool waiting_ = false;
  std::uint32_t lastLoop_ = 0;
};

// The tester's "Scheduler status:" line: whether the scheduler's loop moved
// since the last look, and what the engine thread is calling now.
QString scheduler_status(bool loopMoved, const std::string& calling);

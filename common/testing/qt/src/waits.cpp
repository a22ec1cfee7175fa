// Bounded waits: for a condition, a signal, the next modal dialog or menu.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <set>

#include "pending_steps.h"
#include "qeltest/gui.h"

namespace qeltest {
namespace {

constexpr int kPollMs = 10;

// The armed steps' timers, owned here until they fire, time out or are
// dropped at the end of the test.
std::set<QTimer*>& pending() {
  static std::set<QTimer*> timers;
  return timers;
}

// Steps that are running: one may wait inside for its dialog's work (a
// progress dialog until its run ends), which is the test's own wait.
int& running() {
  static int steps = 0;
  return steps;
}

void finish(QTimer* timer) {
  pending().erase(timer);
  timer->stop();
  timer->deleteLater();
}

// Polls 'current' until it gives a widget other than the one up when armed,
// then runs 'step' on it.
void when_up(std::function<QWidget*()> current, std::function<void(QWidget*)> step, int ms, const char* what) {
  auto* timer = new QTimer;
  timer->setInterval(kPollMs);
  pending().insert(timer);
  QPointer<QWidget> before = current();
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [=] {
    QWidget* w = current();
    if (w && w != before) {
      finish(timer);
      ++running();
      step(w);
      --running();
    } else if (clock->elapsed() > ms) {
      finish(timer);
      ADD_FAILURE() << "no " << what << " opened within " << ms << " ms";
    }
  });
  timer->start();
}

}  // namespace

int drop_pending_steps() {
  const int left = static_cast<int>(pending().size());
  for (QTimer* t : std::set<QTimer*>(pending())) finish(t);
  return left;
}

bool steps_pending() { return !pending().empty() || running() > 0; }

bool wait_for(const std::function<bool()>& done, const char* what, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) {
      ADD_FAILURE() << what << ": not within " << ms << " ms";
      return false;
    }
    QTest::qWait(kPollMs);
  }
  return true;
}

bool SignalWait::wait(int ms) {
  if (!isValid()) {
    ADD_FAILURE() << "not a signal to wait for";
    return false;
  }
  if (count() > 0 || QSignalSpy::wait(ms)) return true;
  ADD_FAILURE() << "signal " << signal().constData() << " not within " << ms << " ms";
  return false;
}

void when_modal(std::function<void(QWidget*)> step, int ms) {
  when_up([] { return QApplication::activeModalWidget(); }, std::move(step), ms, "modal dialog");
}

void when_popup(std::function<void(QMenu*)> step, int ms) {
  when_up([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
          [step = std::move(step)](QWidget* w) { step(static_cast<QMenu*>(w)); }, ms, "menu");
}

}  // namespace qeltest

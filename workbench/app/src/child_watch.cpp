/*
 * Waits for a process without blocking, by watching its descriptor from the owner's event loop; if
 * the owner is destroyed first, the callback is not called.
 */
#include "child_watch.h"

#include <QSocketNotifier>

#include "platform/sync.h"

namespace wb {

void WhenProcessEnds(QObject* owner, HANDLE process, std::function<void()> ended) {
  auto* notifier = new QSocketNotifier(plat::KernelObjectFd(process), QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, ended = std::move(ended)] {
    // Fires once only, as the descriptor stays readable.
    notifier->setEnabled(false);
    notifier->deleteLater();
    ended();
  });
}

void CloseWhenEnded(QObject* owner, HANDLE process) {
  WhenProcessEnds(owner, process, [process] { CloseHandle(process); });
}

}  // namespace wb

#include "debugger/server_watch.h"

#include <poll.h>

#include <QSocketNotifier>

namespace {

// Whether the socket has anything for a reader: data, its end's hang-up or
// an error. The event loop's word alone may be stale.
bool Ready(int socket) {
  pollfd p{socket, POLLIN | POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 1 && p.revents != 0;
}

}  // namespace

ServerHangupWatch::ServerHangupWatch(int socket, std::function<void()> onHangup, QObject* parent)
    : QObject(parent), notifier_(new QSocketNotifier(socket, QSocketNotifier::Read, this)),
      onHangup_(std::move(onHangup)) {
  connect(notifier_, &QSocketNotifier::activated, this, [this, socket] {
    if (!Ready(socket)) return;
    notifier_->setEnabled(false);
    onHangup_();
  });
}

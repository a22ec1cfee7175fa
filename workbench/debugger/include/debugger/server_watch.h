// Notices the debugger server's end of the connection closing (the server
// ended or was killed) from the socket's own hang-up, on the thread's event
// loop: no call and no timer is needed to find a dead server. Told once.
// The server never speaks between calls, so the socket turning readable
// outside a call means its end is gone (or a reply came too late, after
// which the connection is lost all the same).
#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

class ServerHangupWatch : public QObject {
 public:
  // 'socket' stays the caller's and must outlive the watch.
  ServerHangupWatch(int socket, std::function<void()> onHangup, QObject* parent = nullptr);

 private:
  QSocketNotifier* notifier_;
  std::function<void()> onHangup_;
};

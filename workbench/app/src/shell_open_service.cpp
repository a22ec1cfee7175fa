/*
 * Ties a ShellOpenServer to the Qt event loop. A notifier on the server's descriptor drives
 * reading, and a single-shot timer is set again after each read for the server's next deadline.
 * Paths that arrive gather in handed_ and are opened from a second timer, so opening runs outside
 * the server's own read call. The notifier exists only after Serve has returned Served.
 */
#include "shell_open_service.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <chrono>
#include <cstdlib>

namespace wb {
namespace {

// A dialog up (a question, a save prompt) is answered first.
constexpr int kRetryMs = 200;

}  // namespace

CShellOpenService::CShellOpenService(std::function<void(const std::string&)> open, std::function<void()> front,
                                     QObject* parent)
    : QObject(parent), open_(std::move(open)), front_(std::move(front)) {
  idle_.setSingleShot(true);
  connect(&idle_, &QTimer::timeout, this, [this] {
    server_.DropIdle();
    ArmIdleTimer();
  });
  retry_.setSingleShot(true);
  retry_.setInterval(kRetryMs);
  connect(&retry_, &QTimer::timeout, this, &CShellOpenService::OpenHanded);
  server_.open = [this](std::vector<std::string> paths) {
    // Appended, so paths that arrive while a dialog holds up the earlier ones are opened after
    // them, in order of arrival.
    handed_.insert(handed_.end(), paths.begin(), paths.end());
    // Set even for an empty list: a second start without files still brings the window up.
    frontWanted_ = true;
    retry_.start(0);
  };
}

CShellOpenService::~CShellOpenService() = default;

std::string CShellOpenService::Display() {
  return DisplayKey(QGuiApplication::platformName().toStdString(), std::getenv("DISPLAY"),
                    std::getenv("WAYLAND_DISPLAY"));
}

ShellOpenServer::Claim CShellOpenService::Serve() {
  const ShellOpenServer::Claim claim = server_.Serve(Display());
  if (claim != ShellOpenServer::Claim::Served) return claim;
  auto* notifier = new QSocketNotifier(server_.PollFd(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &CShellOpenService::OnReadable);
  return claim;
}

void CShellOpenService::OnReadable() {
  server_.OnReadable();
  ArmIdleTimer();
}

void CShellOpenService::ArmIdleTimer() {
  const std::optional<ShellOpenServer::Clock::time_point> next = server_.NextDeadline();
  if (!next) {
    idle_.stop();
    return;
  }
  // Rounded up: 0.4 ms left becomes 1, where rounding down would give 0 and fire before the
  // deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - ShellOpenServer::Clock::now());
  // A deadline already past gives a negative count, which becomes 0 and fires on the next turn of
  // the loop.
  idle_.start(static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
}

void CShellOpenService::OpenHanded() {
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    retry_.start();
    return;
  }
  // Taken out of the member first: open_ may show a dialog whose event loop lets more paths into
  // handed_, which would upset a loop over it.
  std::vector<std::string> files = std::move(handed_);
  handed_.clear();
  for (const std::string& file : files) open_(file);
  if (frontWanted_) front_();
  frontWanted_ = false;
}

}  // namespace wb

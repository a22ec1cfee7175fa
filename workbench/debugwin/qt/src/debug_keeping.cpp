/*
 * Creates the watch window on first request, places it once and then reuses it.
 */
#include "debugwinqt/debug_keeping.h"

DebugKeeping::~DebugKeeping() { delete window_.data(); }

WatchWindow& DebugKeeping::Window(const std::function<void(QWidget*)>& place) {
  if (!window_) {
    window_ = new WatchWindow(watches_, *this, calls_);
    place(window_);
  }
  return *window_;
}

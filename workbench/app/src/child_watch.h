// Programs the workbench starts and leaves running (the line configuration
// program, the simulated telephone): their end is noticed on the window
// thread, so each is reaped as it ends rather than left behind as a zombie.
#pragma once
#include <QObject>
#include <functional>

#include "platform/wintypes.h"

namespace wb {

// Calls 'ended' on the window thread once the process has ended; the handle
// stays the caller's.
void WhenProcessEnds(QObject* owner, HANDLE process, std::function<void()> ended);
// Closes the handle (and so reaps the process) once it has ended.
void CloseWhenEnded(QObject* owner, HANDLE process);

}  // namespace wb

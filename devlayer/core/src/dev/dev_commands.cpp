// Command entry and exit, close, reset, abort and the report-and-reset helpers.
#include <cstdarg>
#include <cstdio>

#include "dev_internal.h"

bool CDev::CheckCommandEntry(COMMAND command, DevCompletionFn handler, bool openPath) {
  if (!openPath && !m_bOpen && command != COMMAND_Open)
    return DEVSTORE(), Err(40, "Internal error: The device is not open OnCommandEntry(%s)",
                           CommandToStr(command));
  if (m_bResetting)
    return DEVSTORE(), Err(41, "You cannot start a command while the resource is resetting. "
                               "Command=%s", CommandToStr(command));
  if (m_bInCommand)
    return DEVSTORE(), Err(42, "Re-entrant command: %s() called inside %s()",
                           CommandToStr(command), CommandToStr(m_eCommand));
  if (m_bInOperation || m_bInOperationCall)
    return DEVSTORE(), Err(43, "You cannot start a command while a Get/Set or Listen/Unlisten "
                               "is in progress.");
  if (m_bInUserCallback)
    return DEVSTORE(), Err(44, "You cannot start a command from the device's own user callback.");
  if (!IsOwnerThread())
    return DEVSTORE(), Err(45, "%s() called from other thread", CommandToStr(command));
  if (!CommandAllowed(command)) return false;
  if (!openPath && handler && m_bCompletionArmed)
    return DEVSTORE(),
           Err(46, "The previous command '%s' has not reached its completion state %s. When a "
                   "command that has a completion handler is running, you cannot start a "
                   "second command that also has a completion handler.",
               CommandToStr(m_eLastCommand), DevStateToStr(m_eCompletionState));
  return true;
}

bool CDev::OnCommandEntry(COMMAND command, DevCompletionFn handler, DEVSTATE completionState) {
  if (!CheckCommandEntry(command, handler, false)) return false;
  bool proxied = command != COMMAND_Open && command != COMMAND_Close && UsesProxyServer();
  if (proxied && (!CheckProxyListen() || !FreezeProxyServer())) return false;
  if (!OnCommandStart(command)) {
    // The start hook refused: give back the use of the proxy server taken above.
    if (proxied) UnfreezeProxyServer();
    return false;
  }
  m_bInCommand = true;
  m_bStateChangePosted = false;
  m_eCommand = command;
  if (handler) {
    m_pfnCompletion = handler;
    m_eCompletionState = completionState;
    m_bCompletionArmed = true;
  }
  return true;
}

bool CDev::RunArmedCompletion(bool result) {
  if (!m_bCompletionArmed) return true;
  DevCompletionFn handler = m_pfnCompletion;
  m_bCompletionArmed = false;
  m_pfnCompletion = nullptr;
  m_eCompletionState = DEVSTATE_ANY;
  return (this->*handler)(result);
}

bool CDev::OnCommandExit(bool result) {
  if (!m_bInCommand)
    return DEVSTORE(), Err(47, "Internal error: OnCommandExit called without OnCommandEntry");
  if (!result && m_bStateChangePosted) {
    DEVSTORE();
    Warn(95, "OnCommandExit() command %s, OnCommandComplete already called, cannot report error",
         CommandToStr(m_eCommand));
    result = true;
  }
  DEVSTATE to = DEVSTATE_Undefined;
  bool known = ToState(&to);
  m_bInCommand = false;
  m_bStateChangePosted = false;
  if (!known) {
    // Leave no command behind: the device must accept the next one.
    m_eCommand = COMMAND_NONE;
    return false;
  }
  if (result) {
    m_eState = to;
    m_eLastCommand = m_eCommand;
    m_eCommand = COMMAND_NONE;
    return true;
  }
  m_eCommand = COMMAND_NONE;
  RunArmedCompletion(false);
  if (UsesProxyServer()) UnfreezeProxyServer();
  OnStateTransition(to, m_eState);
  return false;
}

bool CDev::CloseCommand() {
  if (!OnCommandEntry(COMMAND_Close)) return false;
  bool result = OnCommandExit(CloseDev());
  m_bOpen = !result;
  return result;
}

bool CDev::Reset(bool* pending) {
  *pending = false;
  if (!m_bOpen) return DEVSTORE(), Err(26, "Internal error: The device is not open");
  if (m_eState == DEVSTATE_Resetting || m_bResetting) {
    *pending = true;
    return true;
  }
  m_bStateChangePosted = false;
  m_bResetting = true;
  m_eCommand = COMMAND_Reset;
  if (UsesProxyServer()) {
    CDev* server = nullptr;
    if (!ProxyServer(&server) || !ClearFreeze(*server) || !Freeze(*server)) {
      m_bResetting = false;
      m_eCommand = COMMAND_NONE;
      return false;
    }
  }
  bool result = ResetWithMedia();
  m_bResetting = false;
  m_eCommand = COMMAND_NONE;
  if (!result) return false;
  m_eState = DEVSTATE_Resetting;
  return true;
}

bool CDev::Abort() {
  if (m_bInOperation && m_bAsyncCompletion) {
    if (!pfnAbortFunction)
      return DEVSTORE(), Err(98, "The operation currently in progress is not abortable.");
    return pfnAbortFunction(this);
  }
  if (!OnCommandEntry(COMMAND_Abort)) return false;
  if (UsesProxyServer() && !UnfreezeProxyServer()) return OnCommandExit(false);
  return OnCommandExit(AbortWithMedia());
}

bool CDev::RunAvailabilityCommand(COMMAND command, bool available) {
  if (!OnCommandEntry(command)) return false;
  return OnCommandExit(available ? DoAvailable() : DoUnavailable());
}

namespace {
constexpr int kResetTextSize = 128;
}

bool CDev::ResetOnBadState(const char* fmt, ...) {
  char text[kResetTextSize];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  DEVSTORE();
  Err(27, "ResetOnBadState(%s), State=%s", text, DevStateToStr(m_eState));
  bool pending = false;
  Reset(&pending);
  return false;
}

bool CDev::ResetOnBadState(DEVSTATE newState, const char* fmt, ...) {
  char text[kResetTextSize];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  DEVSTORE();
  Err(111, "ResetOnBadState(%s), State=%s NewState=%s", text, DevStateToStr(m_eState),
      DevStateToStr(newState));
  bool pending = false;
  Reset(&pending);
  return false;
}

bool CDev::ResetOnBadSubState(const char* fmt, ...) {
  char text[kResetTextSize];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  DEVSTORE();
  Err(28, "ResetOnBadSubState(%s), SubState=%s ", text, DevSubStateToStr(m_eSubState));
  m_eSubState = DEVSUBSTATE_None;
  bool pending = false;
  Reset(&pending);
  return false;
}

bool CDev::ResetOnBadSubState(DEVSUBSTATE newSubState, const char* fmt, ...) {
  char text[kResetTextSize];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  DEVSTORE();
  Err(112, "ResetOnBadSubState(%s), SubState=%s NewSubState=%s", text,
      DevSubStateToStr(m_eSubState), DevSubStateToStr(newSubState));
  m_eSubState = DEVSUBSTATE_None;
  bool pending = false;
  Reset(&pending);
  return false;
}

bool CDev::ResetOnError(const char* fmt, ...) {
  char text[kResetTextSize];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  DEVSTORE();
  Err(29, "Internal error: ResetOnError(%s)", text);
  bool pending = false;
  Reset(&pending);
  return false;
}

// CDev, commands and states: command entry and exit, operations, the state
// table and state changes.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "dev_internal.h"
#include "memprobe.h"
#include "velim/devlink.h"
#include "velim/devmonitor.h"
#include "velim/ovglobal.h"

// Command entry and exit, close, reset, abort and the report-and-reset helpers.
bool CDev::CheckCommandEntry(COMMAND command, DevCompletionFn handler, bool openPath) {
  // The open path skips this test and the armed-completion test below; the other refusals hold for
  // it too. COMMAND_Open is let through because the device cannot be open yet when it is entered.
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
  // CommandAllowed reports its own error, so nothing is added here.
  if (!CommandAllowed(command)) return false;
  // There is one slot for a completion handler, so a second command with a handler must wait until
  // the first has fired. A command without a handler passes, even while one is armed.
  if (!openPath && handler && m_bCompletionArmed)
    return DEVSTORE(),
           Err(46, "The previous command '%s' has not reached its completion state %s. When a "
                   "command that has a completion handler is running, you cannot start a "
                   "second command that also has a completion handler.",
               CommandToStr(m_eLastCommand), DevStateToStr(m_eCompletionState));
  return true;
}

// Pairs with OnCommandExit: once this returns true, the caller must pass its result there, or
// m_bInCommand stays set and further commands are refused with error 42. completionState is
// recorded only when there is a handler.
bool CDev::OnCommandEntry(COMMAND command, DevCompletionFn handler, DEVSTATE completionState) {
  if (!CheckCommandEntry(command, handler, false)) return false;
  bool proxied = command != COMMAND_Open && command != COMMAND_Close && UsesProxyServer();
  // The listen check comes before the freeze, so a mismatch leaves no use of the proxy server to
  // give back. On success the use is held past OnCommandExit and is released by ApplyState at the
  // next state change.
  if (proxied && (!CheckProxyListen() || !FreezeProxyServer())) return false;
  if (!OnCommandStart(command)) {
    // The start hook refused: give back the use of the proxy server taken above.
    if (proxied) UnfreezeProxyServer();
    return false;
  }
  m_bInCommand = true;
  // Cleared here so that OnCommandExit can tell whether a state change was posted during this very
  // command.
  m_bStateChangePosted = false;
  m_eCommand = command;
  if (handler) {
    m_pfnCompletion = handler;
    m_eCompletionState = completionState;
    m_bCompletionArmed = true;
  }
  return true;
}

// Fires the armed handler at most once. With none armed it returns true and does nothing.
bool CDev::RunArmedCompletion(bool result) {
  if (!m_bCompletionArmed) return true;
  // The slot is emptied before the call, so the handler may start a command that arms a new
  // completion without having it wiped afterwards.
  DevCompletionFn handler = m_pfnCompletion;
  m_bCompletionArmed = false;
  m_pfnCompletion = nullptr;
  m_eCompletionState = DEVSTATE_ANY;
  return (this->*handler)(result);
}

// Ends the command opened by OnCommandEntry. Success moves m_eState to the command's target state;
// failure leaves m_eState alone, runs the armed handler with false and returns false.
bool CDev::OnCommandExit(bool result) {
  if (!m_bInCommand)
    return DEVSTORE(), Err(47, "Internal error: OnCommandExit called without OnCommandEntry");
  // A state change already posted will still be delivered, so a failure now would contradict it.
  // The error becomes a warning and the command counts as successful.
  if (!result && m_bStateChangePosted) {
    DEVSTORE();
    Warn(95, "OnCommandExit() command %s, OnCommandComplete already called, cannot report error",
         CommandToStr(m_eCommand));
    result = true;
  }
  DEVSTATE to = DEVSTATE_Undefined;
  // Looked up while m_eCommand still names the command, because ToState searches the table by that
  // field.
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
  // Both m_bInCommand and m_eCommand are cleared by now, so the handler does not run inside the
  // failed command.
  RunArmedCompletion(false);
  if (UsesProxyServer()) UnfreezeProxyServer();
  // The hook sees the move in reverse, from the state the command would have reached back to the
  // current one. m_eState was not changed, so there is nothing else to restore.
  OnStateTransition(to, m_eState);
  return false;
}

bool CDev::CloseCommand() {
  if (!OnCommandEntry(COMMAND_Close)) return false;
  bool result = OnCommandExit(CloseDev());
  // A failed close leaves the device open, so it can be tried again.
  m_bOpen = !result;
  return result;
}

// Starts a reset without going through OnCommandEntry, so it also works in states and situations
// where a normal command is refused. pending becomes true only when a reset is already under way;
// in that case no second one is started.
bool CDev::Reset(bool* pending) {
  *pending = false;
  if (!m_bOpen) return DEVSTORE(), Err(26, "Internal error: The device is not open");
  if (m_eState == DEVSTATE_Resetting || m_bResetting) {
    *pending = true;
    return true;
  }
  m_bStateChangePosted = false;
  // While this flag is set, SetState posts changes instead of applying them, and SetOwnerState
  // ignores those that reach it.
  m_bResetting = true;
  // SetState looks up the current command's target state in the table, so the reset has to be
  // named here even though it is not a normal command.
  m_eCommand = COMMAND_Reset;
  if (UsesProxyServer()) {
    CDev* server = nullptr;
    // Interrupted commands may have left several uses of the proxy server. Clearing and then
    // freezing once leaves a count of exactly 1, whatever it was before, and the state change that
    // ends the reset gives that one back.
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
  // Set directly, so neither OnStateTransition nor the monitor hears of the move into the
  // resetting state.
  m_eState = DEVSTATE_Resetting;
  return true;
}

// Aborts one of two things: an asynchronous operation through pfnAbortFunction, or otherwise a
// running command through the media layer as a command of its own.
bool CDev::Abort() {
  if (m_bInOperation && m_bAsyncCompletion) {
    if (!pfnAbortFunction)
      return DEVSTORE(), Err(98, "The operation currently in progress is not abortable.");
    return pfnAbortFunction(this);
  }
  if (!OnCommandEntry(COMMAND_Abort)) return false;
  // The command being aborted still holds a use of the proxy server and OnCommandEntry has just
  // added another. Dropping one takes the count from 2 to 1, which matches the single release in
  // ApplyState.
  if (UsesProxyServer() && !UnfreezeProxyServer()) return OnCommandExit(false);
  return OnCommandExit(AbortWithMedia());
}

// The command selects the state table row and available selects the hook, so the caller must pass
// a pair that belongs together.
bool CDev::RunAvailabilityCommand(COMMAND command, bool available) {
  if (!OnCommandEntry(command)) return false;
  return OnCommandExit(available ? DoAvailable() : DoUnavailable());
}

namespace {
// Includes the terminating zero, so vsnprintf cuts the caller's text to 127 characters.
constexpr int kResetTextSize = 128;
}

// Reports the bad state, starts a reset and returns false whatever the reset gives, so a caller
// can write it directly in its return statement.
bool CDev::ResetOnBadState(const char* fmt, ...) {
  char text[kResetTextSize];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  DEVSTORE();
  // Reported before Reset, which overwrites m_eState with DEVSTATE_Resetting.
  Err(27, "ResetOnBadState(%s), State=%s", text, DevStateToStr(m_eState));
  bool pending = false;
  Reset(&pending);
  return false;
}

// Variant for a refused change, which also names the state that was asked for. SetOwnerState uses
// it when the table has no matching transition.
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
  // Cleared after the report, which still needs the old value, and before the reset, so that no
  // half-finished substate is carried into it.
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

// Operations (get, set, listen, unlisten): entry, exit, asynchronous
// completion and the delivery of an asynchronous get's value.
namespace {
// Records which SetAsyncResult call was made, so that the completion can check that its value is
// of the same kind. kNone means that no typed result is expected.
enum AsyncKind { kNone = 0, kBool = 1, kInt = 2, kStr = 3, kBin = 4 };
}  // namespace

// Opens an operation with two flags: m_bInOperationCall lasts until OnOperationExit,
// m_bInOperation until the operation completes. An asynchronous operation outlives its call, which
// is why one flag would not do.
bool CDev::OnOperationEntry() {
  if (!m_bOpen) return DEVSTORE(), Err(6, "Internal error: The device is not open");
  if (m_bInOperation || m_bInOperationCall)
    return DEVSTORE(), Err(7, "Device is busy (in Operation)");
  // Auto-open is exempt because it runs operations as steps while a command is in progress.
  if (m_bInCommand && !m_bAutoOpen)
    return DEVSTORE(), Err(8, "Device is busy (in command or auto-open");
  m_bInOperationCall = true;
  m_bInOperation = true;
  // Everything left from the previous operation is dropped here, so the SetAsync functions must be
  // called after this entry, inside the operation.
  m_bAsyncCompletion = false;
  m_bCompletedMarked = false;
  m_eAsyncResultType = kNone;
  m_pAsyncResult = nullptr;
  m_iAsyncResultSize = 0;
  m_piAsyncResultLength = nullptr;
  return true;
}

// Closes the call and tells how the operation ended. Completed without a mark gives true with
// pending false; marked and still running gives true with pending true; the two mixed cases,
// completed although marked and neither completed nor marked, are errors 12 and 11.
bool CDev::OnOperationExit(bool result, bool* pending) {
  *pending = false;
  if (!m_bOpen) return DEVSTORE(), Err(9, "Internal error: The device is not open");
  if (!m_bInOperation && !m_bInOperationCall)
    return DEVSTORE(),
           Err(10, "Internal error: OnOperationExit called but no Operation was in progress.");
  m_bInOperationCall = false;
  if (!result) {
    // A failed call is over even if it was marked asynchronous, so both flags go and the next
    // operation can start.
    m_bInOperation = false;
    m_bAsyncCompletion = false;
    return false;
  }
  bool completed = !m_bInOperation;
  if (completed && !m_bCompletedMarked) return true;
  if (completed)
    return DEVSTORE(), Err(12, "Internal error: The Operation completed but it was marked for "
                               "asynchronous completion.");
  if (m_bAsyncCompletion) {
    *pending = true;
    return true;
  }
  // Without this the device would stay busy for good, since no completion is expected to arrive.
  m_bInOperation = false;
  return DEVSTORE(), Err(11, "Internal error: The Operation did not complete, but it was not "
                             "marked for asynchronous completion.");
}

bool CDev::SetAsyncCompletion() {
  m_bAsyncCompletion = true;
  return true;
}

// The destination is kept until the operation completes, so the caller's variable must live that
// long. The same goes for the other SetAsyncResult functions and their length pointers.
bool CDev::SetAsyncResultBool(bool* result) {
  m_eAsyncResultType = kBool;
  m_pAsyncResult = result;
  return SetAsyncCompletion();
}

bool CDev::SetAsyncResultInt(int* result) {
  m_eAsyncResultType = kInt;
  m_pAsyncResult = result;
  return SetAsyncCompletion();
}

bool CDev::SetAsyncResultStr(char* buffer, int size, int* length) {
  m_eAsyncResultType = kStr;
  m_pAsyncResult = buffer;
  m_iAsyncResultSize = size;
  m_piAsyncResultLength = length;
  return SetAsyncCompletion();
}

bool CDev::SetAsyncResultBin(void* buffer, int size, int* length) {
  m_eAsyncResultType = kBin;
  m_pAsyncResult = buffer;
  m_iAsyncResultSize = size;
  m_piAsyncResultLength = length;
  return SetAsyncCompletion();
}

// Ends the operation on the owner thread. The monitor is told only if it was marked asynchronous;
// otherwise the outcome reaches the caller through the result given to OnOperationExit.
bool CDev::OnOperationComplete(bool result) {
  if (!IsOwnerThread())
    return DEVSTORE(), Err(14, "Internal error: OnOperationComplete() wrong thread");
  if (!m_bInOperation && !m_bInOperationCall)
    return DEVSTORE(), Err(15, "Internal error: OnOperationComplete() not busy");
  if (m_bAsyncCompletion) {
    // Cleared before the monitor runs, so that it may start the next operation.
    m_bAsyncCompletion = false;
    m_bInOperation = false;
    // True only if completion came while the starting call was still on the stack. OnOperationExit
    // uses it to tell this case from a plain synchronous completion.
    m_bCompletedMarked = m_bInOperationCall;
    m_eAsyncResultType = kNone;
    if (m_pMonitor) m_pMonitor->OnOperationComplete(result);
    return true;
  }
  m_bInOperation = false;
  return true;
}

bool CDev::OperationComplete(bool result) {
  bool ok = OnOperationComplete(result);
  // During auto-open each completed operation drives the next step through a posted message. Its
  // last argument is 1 only if both the operation and its bookkeeping succeeded.
  if (m_bAutoOpen && PostToHiddenWindow(kMsgAutoOpenStep, 0, result && ok ? 1 : 0))
    m_bAutoOpenStepPosted = true;
  return ok;
}

// Checks the recorded kind and destination, stores the value, completes.
bool CDev::CompleteTyped(bool result, int kind, int typeCode, const void* value, int length) {
  if (m_eAsyncResultType != kind) {
    DEVSTORE();
    // typeCode is the number for a wrong kind and typeCode + 1 the one for a bad destination, so a
    // string uses 104 and 105.
    Warn(typeCode, "Internal Error: wrong type");
    // The operation still completes, as failed, so the device does not stay busy waiting for a
    // value it cannot store.
    return OperationComplete(false);
  }
  bool fixed = kind == kBool || kind == kInt;
  std::size_t size = kind == kBool ? sizeof(bool) : kind == kInt ? sizeof(int)
                                                                 : m_iAsyncResultSize;
  // The destination is probed again at completion because it was recorded earlier and may have
  // gone since. A zero size skips the probe but still needs a pointer, and strings and binary data
  // also need a writable length.
  bool writable = m_pAsyncResult && (size == 0 || MemWritable(m_pAsyncResult, size)) &&
                  (fixed || (m_piAsyncResultLength && MemWritable(m_piAsyncResultLength, sizeof(int))));
  if (!writable) {
    DEVSTORE();
    Warn(typeCode + 1, "Internal Error: bad pointer");
    return OperationComplete(false);
  }
  bool copied = true;
  switch (kind) {
    case kBool: *static_cast<bool*>(m_pAsyncResult) = *static_cast<const bool*>(value); break;
    case kInt: *static_cast<int*>(m_pAsyncResult) = *static_cast<const int*>(value); break;
    case kStr:
      copied = OvCopyString(static_cast<const char*>(value), static_cast<char*>(m_pAsyncResult),
                            m_iAsyncResultSize, m_piAsyncResultLength);
      break;
    default: {
      // A longer value is cut to the recorded buffer; the length tells what was stored.
      int n = length < m_iAsyncResultSize ? length : m_iAsyncResultSize;
      // With 300 bytes of data and a recorded size of 256, n is 256.
      copied = OvCopyBinary(value, m_pAsyncResult, n, m_piAsyncResultLength);
    }
  }
  // An operation that succeeded is reported as failed if its value could not be copied.
  return OperationComplete(result && copied);
}

bool CDev::OperationCompleteBool(bool result, bool value) {
  return CompleteTyped(result, kBool, 100, &value, 0);
}

bool CDev::OperationCompleteInt(bool result, int value) {
  return CompleteTyped(result, kInt, 102, &value, 0);
}

bool CDev::OperationCompleteStr(bool result, const char* value) {
  // A null string is delivered as an empty one, so the copy has a valid source.
  return CompleteTyped(result, kStr, 104, value ? value : "", 0);
}

bool CDev::OperationCompleteBin(bool result, const void* data, int length) {
  // A negative length is treated as no data.
  return CompleteTyped(result, kBin, 106, data, length < 0 ? 0 : length);
}

// Queries of the device class's state table.
namespace {
// A row whose source state is DEVSTATE_ANY applies in every state.
bool FromMatches(DEVSTATE rowFrom, DEVSTATE state) {
  return rowFrom == state || rowFrom == DEVSTATE_ANY;
}
}  // namespace

// Needs a row that matches both the command and the current m_eState; a command may have several
// rows, one for each state it can start from.
bool CDev::CommandAllowed(COMMAND command) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  if (!GetStateTable(&rows, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (rows[i].eCommand == command && FromMatches(rows[i].eFrom, m_eState)) return true;
  return DEVSTORE(), Err(39, "%s() called from invalid state %s", CommandToStr(command),
                         DevStateToStr(m_eState));
}

// Looks at the states alone: a row of any command that leads from one to the other makes the move
// valid. The return value tells whether the table could be read, valid holds the answer.
bool CDev::TransitionValid(DEVSTATE from, DEVSTATE to, bool* valid) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  *valid = false;
  if (!GetStateTable(&rows, &count)) return false;
  for (int i = 0; i < count && !*valid; ++i)
    *valid = FromMatches(rows[i].eFrom, from) && rows[i].eTo == to;
  return true;
}

// Takes the first row of m_eCommand without looking at its source state, so all rows of one
// command should name the same target.
bool CDev::ToState(DEVSTATE* state) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  if (!GetStateTable(&rows, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (rows[i].eCommand == m_eCommand) {
      *state = rows[i].eTo;
      return true;
    }
  return DEVSTORE(),
         Err(49, "Internal error: CDev::ToState(%s,pState): Cannot find command in state table",
             CommandToStr(m_eCommand));
}

// Compares the source state literally, so a DEVSTATE_ANY row does not match an ordinary state here
// as it does in CommandAllowed.
bool CDev::CommandAllowedExactly(COMMAND command, DEVSTATE state) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  if (!GetStateTable(&rows, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (rows[i].eCommand == command && rows[i].eFrom == state) return true;
  return DEVSTORE(), Err(48, "Internal error: Cannot call %s() in state %s",
                         CommandToStr(m_eCommand), DevStateToStr(state));
}

// State changes: requested by SetState, posted to keep their order, applied
// on the owner thread by SetOwnerState.
namespace {
// Returns a pointer into the given string, not a copy: "src\dev\a.cpp" gives "a.cpp". Null gives
// an empty string, so the result can be printed without a check.
const char* AfterLastSeparator(const char* file) {
  if (!file) return "";
  const char* base = file;
  for (const char* p = file; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  return base;
}
}  // namespace

// Same search as ToState, but a command without a row is not an error; it is reported through
// found.
bool CDev::LookupToState(COMMAND command, DEVSTATE* state, bool* found) {
  const STATETABLEROW* rows = nullptr;
  int count = 0;
  *found = false;
  if (!GetStateTable(&rows, &count)) return false;
  for (int i = 0; i < count && !*found; ++i)
    if (rows[i].eCommand == command) {
      *state = rows[i].eTo;
      *found = true;
    }
  return true;
}

bool CDev::SetState(DEVSTATE state, bool success, const char* file, int line) {
  file = AfterLastSeparator(file);
  if (m_eState == DEVSTATE_Opening) return StartAutoOpen(state, success, file, line);
  // Earlier changes are still waiting in the queue. Applying this one directly would let it
  // overtake them, so it has to queue behind them.
  if (m_iOutstandingStateChangeMessages > 0) return PostState(state, success, file, line);
  if (m_bInCommand || m_bResetting) {
    if (!m_bStateChangePosted) {
      DEVSTATE to = DEVSTATE_Undefined;
      bool found = false, valid = false;
      if (!LookupToState(m_eCommand, &to, &found)) return false;
      if (found) {
        // The running command has not moved m_eState yet, so the new state is checked against the
        // state the command will lead to. The message is handled later, when m_eState is expected
        // to hold that state.
        if (!TransitionValid(to, state, &valid)) return false;
        if (!valid)
          return DEVSTORE(), Err(38, "Invalid state transition %s->%s", DevStateToStr(to),
                                 DevStateToStr(state));
      }
    }
    m_bStateChangePosted = true;
    return PostState(state, success, file, line);
  }
  return SetOwnerState(state, success, file, line);
}

// Hands the message over to the hidden window's queue; the sender keeps no pointer once posting
// succeeds. file is stored as a pointer, so it must outlive the message, as a __FILE__ literal
// does.
bool CDev::PostState(DEVSTATE state, bool success, const char* file, int line) {
  StateMsg* msg = new (std::nothrow) StateMsg{state, file, line};
  if (!msg) return DEVSTORE(), Err(3, "Not enough memory to allocate a state change");
  // Counted before posting, so a handler that runs at once finds its message included. If posting
  // fails, the count and the message are both undone here.
  ++m_iOutstandingStateChangeMessages;
  if (PostToHiddenWindow(kMsgSetState, reinterpret_cast<WPARAM>(msg), success ? 1 : 0))
    return true;
  --m_iOutstandingStateChangeMessages;
  delete msg;
  return false;
}

bool CDev::SetMsgState(DEVSTATE state, bool success, const char* file, int line) {
  // Counts down what PostState counted up, before the state is applied, so that a further SetState
  // made while applying it sees only the messages still waiting.
  if (--m_iOutstandingStateChangeMessages < 0) {
    DEVSTORE();
    Err_(96, "Internal error: CDev::SetMsgState(%s) m_iOutstandingStateChangeMessages(%d) < 0 "
             "(%s:%d)", DevStateToStr(state), m_iOutstandingStateChangeMessages, file, line);
    m_iOutstandingStateChangeMessages = 0;
  }
  if (m_eState == DEVSTATE_Opening) return StartAutoOpen(state, success, file, line);
  return SetOwnerState(state, success, file, line);
}

bool CDev::SetOwnerState(DEVSTATE state, bool success, const char* file, int line) {
  if (!IsOwnerThread())
    return DEVSTORE(), Err(30, "SetOwnerState(%s->%s) called for %s[%d] from wrong thread (%s:%d)",
                           DevStateToStr(m_eState), DevStateToStr(state),
                           TechName(GetTechType()), m_iTechIndex, file, line);
  // Changes that arrive while the media reset is running belong to the interrupted work; they are
  // dropped and reported as success.
  if (m_bResetting) return true;
  bool valid = false;
  if (!TransitionValid(m_eState, state, &valid)) return false;
  if (!valid) return ResetOnBadState(state, "SetOwnerState");
  return ApplyState(state, success, file, line);
}

// Carries out a checked change in a fixed order: completion handler, proxy release, transition
// hook, m_eState, monitor. The handler and the hook therefore still see the old state, the monitor
// the new one.
bool CDev::ApplyState(DEVSTATE state, bool success, const char* file, int line) {
  if (m_bCompletionArmed && (m_eCompletionState == state || m_eCompletionState == DEVSTATE_ANY))
    RunArmedCompletion(success);
  DEVSTATE old = m_eState;
  // Gives back the use taken by OnCommandEntry or Reset. Opening and closing are left out because
  // COMMAND_Open and COMMAND_Close take none.
  if (old != DEVSTATE_Opening && old != DEVSTATE_Closing && UsesProxyServer() &&
      !UnfreezeProxyServer())
    return false;
  OnStateTransition(old, state);
  m_eState = state;
  if (m_pMonitor) m_pMonitor->OnStateChange(old, state, success, file, line);
  if (state != DEVSTATE_Closed) return true;
  DestroyHiddenWindow();
  const DevLink& link = GetDevLink();
  if (!link.DevCloseCallBack) return DevLinkMissing("CDevMgr::DevCloseCallBack");
  // The callback is the last step that gets this object; no member is touched after it, nor by
  // SetOwnerState, which just returns the result.
  link.DevCloseCallBack(this);
  return true;
}

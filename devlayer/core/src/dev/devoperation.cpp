// Operations (get, set, listen, unlisten): entry, exit, asynchronous
// completion and the delivery of an asynchronous get's value.
#include "dev_internal.h"
#include "memprobe.h"
#include "velim/devmonitor.h"
#include "velim/ovglobal.h"

namespace {
enum AsyncKind { kNone = 0, kBool = 1, kInt = 2, kStr = 3, kBin = 4 };
}  // namespace

// Two flags make up the busy state: m_bInOperationCall lasts until OnOperationExit, m_bInOperation
// normally until the completion. Either one refuses a new operation, so none can start inside the
// call of another.
bool CDev::OnOperationEntry() {
  if (!m_bOpen) return DEVSTORE(), Err(6, "Internal error: The device is not open");
  if (m_bInOperation || m_bInOperationCall)
    return DEVSTORE(), Err(7, "Device is busy (in Operation)");
  // Auto-open steps may run while the Open command is still in progress, so they are let through.
  if (m_bInCommand && !m_bAutoOpen)
    return DEVSTORE(), Err(8, "Device is busy (in command or auto-open");
  m_bInOperationCall = true;
  m_bInOperation = true;
  m_bAsyncCompletion = false;
  m_bCompletedMarked = false;
  // Drops the previous get's destination, so that a later completion cannot write to its buffer.
  m_eAsyncResultType = kNone;
  m_pAsyncResult = nullptr;
  m_iAsyncResultSize = 0;
  m_piAsyncResultLength = nullptr;
  return true;
}

// Sorts out how the call ended. If it failed, both flags drop. If it completed inside the call
// without a mark, the result is true with *pending false. If it is marked and not yet complete,
// *pending is true and m_bInOperation stays set until OnOperationComplete.
bool CDev::OnOperationExit(bool result, bool* pending) {
  *pending = false;
  if (!m_bOpen) return DEVSTORE(), Err(9, "Internal error: The device is not open");
  if (!m_bInOperation && !m_bInOperationCall)
    return DEVSTORE(),
           Err(10, "Internal error: OnOperationExit called but no Operation was in progress.");
  m_bInOperationCall = false;
  if (!result) {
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
  m_bInOperation = false;
  return DEVSTORE(), Err(11, "Internal error: The Operation did not complete, but it was not "
                             "marked for asynchronous completion.");
}

bool CDev::SetAsyncCompletion() {
  m_bAsyncCompletion = true;
  return true;
}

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

// Records the caller's buffer for CompleteTyped. Nothing is copied here, so buffer and length must
// stay valid until the completion.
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

// A marked operation reports to the monitor; an unmarked one only drops m_bInOperation, because
// its caller gets the outcome from the return value.
bool CDev::OnOperationComplete(bool result) {
  if (!IsOwnerThread())
    return DEVSTORE(), Err(14, "Internal error: OnOperationComplete() wrong thread");
  if (!m_bInOperation && !m_bInOperationCall)
    return DEVSTORE(), Err(15, "Internal error: OnOperationComplete() not busy");
  if (m_bAsyncCompletion) {
    // Cleared before the monitor runs, so that it may start the next operation.
    m_bAsyncCompletion = false;
    m_bInOperation = false;
    // True if the completion arrives before the call has returned; OnOperationExit then reports
    // code 12.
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
  // During auto-open the outcome is also posted, as 1 or 0, to drive AutoOpenStep. Posting lets
  // the current call unwind first, since OnOperationEntry would refuse a step started inside it.
  if (m_bAutoOpen && PostToHiddenWindow(kMsgAutoOpenStep, 0, result && ok ? 1 : 0))
    m_bAutoOpenStepPosted = true;
  return ok;
}

// Checks the recorded kind and destination, stores the value, completes.
bool CDev::CompleteTyped(bool result, int kind, int typeCode, const void* value, int length) {
  // The completion must be of the same kind as the recorded get. A mismatch warns with typeCode
  // and a bad destination with typeCode + 1, so an int completion gives 102 or 103. Both still
  // complete the operation, as failed, so that the device does not stay busy.
  if (m_eAsyncResultType != kind) {
    DEVSTORE();
    Warn(typeCode, "Internal Error: wrong type");
    return OperationComplete(false);
  }
  bool fixed = kind == kBool || kind == kInt;
  std::size_t size = kind == kBool ? sizeof(bool) : kind == kInt ? sizeof(int)
                                                                 : m_iAsyncResultSize;
  // The destination was supplied when the get started, so it is probed before the write. A size of
  // 0 skips the probe but still needs a non-null pointer; bool and int need no length pointer.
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
      // With 300 bytes for a 256-byte buffer, n is 256.
      copied = OvCopyBinary(value, m_pAsyncResult, n, m_piAsyncResultLength);
    }
  }
  return OperationComplete(result && copied);
}

bool CDev::OperationCompleteBool(bool result, bool value) {
  return CompleteTyped(result, kBool, 100, &value, 0);
}

bool CDev::OperationCompleteInt(bool result, int value) {
  return CompleteTyped(result, kInt, 102, &value, 0);
}

bool CDev::OperationCompleteStr(bool result, const char* value) {
  return CompleteTyped(result, kStr, 104, value ? value : "", 0);
}

bool CDev::OperationCompleteBin(bool result, const void* data, int length) {
  return CompleteTyped(result, kBin, 106, data, length < 0 ? 0 : length);
}

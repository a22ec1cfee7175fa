// CR4AgTrunk: parameters by REGID: raw access to the channel, the listen
// slot, the on-hook delay, the channel status watch, and the station-set
// features of D/42 boards. Each typed hook checks the count of index
// parameters, clears the abort routine and runs the handler, which completes
// the operation at once unless it waits for a channel status event.
#include <cstdio>
#include <cstring>

#include "agtrunkinternal.h"
#include "r4agtrunk.h"
#include "vendor/d42.h"
#include "vendor/srl.h"
#include "vendor/voice.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

namespace {

// Serves reads and writes of trunk parameters selected by REGID. Each typed hook first passes a
// table check of REGID and index count and clears the abort routine, then a handler checks the
// board type and session where needed and calls the voice or D/42 library. Successful operations
// complete on the spot, except a status event wait, which may stay open until an event, a hang-up
// or the timer ends it. The feature session flag, extension and terminal type are kept between
// calls, so a session must be opened before the parameters that depend on it are used.
#define DISPATCHERR() ErrStore("R4AgTrunkGS", __LINE__)

// D/42 channel types (ATD4_CHTYPE) and the parameters that are texts.
constexpr int kD42Sx = 2;
// These types are compared with REGID_R4AgD42Type by D42TypeOnly. A single board type is passed as
// a range with equal ends; the D/82 types span 10 to 18.
constexpr int kD42Ns = 3;
constexpr int kD82First = 10;
constexpr int kD82Last = 18;
constexpr int kD42TextParmFirst = 10;
constexpr int kD42TextParmLast = 11;
constexpr int kD42TextParmMax = 7;
// Fixed sizes of the D/42 texts, terminator included.
constexpr int kD42TextSize = 49;
// Room for the 7 characters of kD42TextParmMax plus the terminator.
constexpr int kD42ParmTextSize = 8;
// Four characters of the extension plus the terminator.
constexpr int kD42ExtensionSize = 5;
constexpr int kD42DisplayExSize = 101;
// Highest index, so indicators run 0-48 and fill exactly the 49 bytes of kD42TextSize.
constexpr int kD42IndicatorLast = 48;
constexpr int kD42FlagLast = 15;
constexpr int kSetParmBlock = 1024;

// Parameters 10 and 11 hold texts, the others integers. The typed hooks use this to keep a text
// from being read or written through an int, and the reverse.
bool IsTextParm(int parm) { return parm >= kD42TextParmFirst && parm <= kD42TextParmLast; }

// Index parameters each REGID takes, by typed hook.
struct IndexCount {
  REGID id;
  int count;
};
// The two indexes of the status wait are the event mask and the number of seconds. A REGID missing
// from a table is refused by that hook even if another hook knows it.
constexpr IndexCount kGetInt[] = {{REGID_ScBusTransmitSlot, 0}, {REGID_R4ATDV_LASTERR, 0}, {REGID_R4AgDevHandle, 0},
                                  {REGID_R4AgD42BrdStatus, 0},  {REGID_R4AgD42ChnStatus, 0}, {REGID_R4AgD42Parm, 1},
                                  {REGID_R4AgD42Indicator, 1}, {REGID_R4AgD42Flag, 1},     {REGID_R4AgD42NSTermType, 0},
                                  {REGID_R4AgWaitCstEvent, 2}};
constexpr IndexCount kGetStr[] = {{REGID_R4ATDV_ERRMSGP, 0}, {REGID_R4AgD42Display, 0},   {REGID_R4AgD42DisplayEx, 0},
                                  {REGID_R4AgD42Parm, 1},    {REGID_R4AgD42Callid, 0},    {REGID_R4AgD42LCDPrompt, 0},
                                  {REGID_R4AgD42NSExt, 0},   {REGID_R4AgDxGtCallId, 0},  {REGID_R4AgDxGtExtCallId, 1}};
// The status wait is listed here just to give a clear error: with one index it reaches
// SetIntParam, which tells the caller to use GetInt.
constexpr IndexCount kSetInt[] = {{REGID_ScBusListenSlot, 0},         {REGID_R4AgSetParm, 1},
                                  {REGID_OnHookDelayMs, 0},           {REGID_R4AgD42Parm, 1},
                                  {REGID_R4AgD42OpenFeatureSession, 0}, {REGID_R4AgSetCstEventMask, 0},
                                  {REGID_R4AgWaitCstEvent, 1},        {REGID_R4AgClearCstEvent, 0}};
constexpr IndexCount kSetBool[] = {{REGID_R4AgD42CloseFeatureSession, 0}, {REGID_R4AgSkipSetHookOnClose, 0}};
constexpr IndexCount kSetStr[] = {{REGID_R4AgD42Parm, 1}, {REGID_R4AgD42WriteToDisplay, 0}};

// Dispatch codes of each typed hook: a wrong index count, an unknown REGID.
struct DispatchCodes {
  // Each hook has its own pair, so the error code also tells which hook refused the call; DoGetInt
  // uses 70 and 71, for example.
  int badCount, unknown;
};

// The table size is deduced from the array, so a new row needs no other change here.
// REGID_R4AgD42Parm read through DoGetInt with no index finds its row, where the count is 1, and
// fails with code 70; a REGID without a row fails with 71.
template <size_t N>
bool CheckIndexes(CDev& dev, const IndexCount (&table)[N], REGID id, int count, DispatchCodes codes) {
  for (const IndexCount& row : table) {
    if (row.id != id) continue;
    if (row.count != count)
      return DISPATCHERR(), dev.Err(codes.badCount, "'Device RegId not supported' Bad nr. input params (%d)", count);
    return true;
  }
  return DISPATCHERR(), dev.Err(codes.unknown, "'Device RegId not supported' %s", RegIdToStr(id));
}

}  // namespace

// ---- conditions ----

bool CR4AgTrunk::D42Only(int code, bool* ok) {
  // The caller supplies the error code, so a refusal points to the parameter that was asked for.
  // The result and *ok are both true just when the device is a D/42 type board.
  bool d42 = false;
  *ok = false;
  if (!GetDevBool(REGID_R4AgIsD42, &d42)) return false;
  if (!d42) return AGGSERR(), Err(code, "Device is not a D/x2 board.");
  return *ok = true;
}

// Tests for a D/42 board first, then for a channel type from low to high inclusive. Each of the
// two refusals has its own code.
bool CR4AgTrunk::D42TypeOnly(int notD42Code, int wrongTypeCode, int low, int high, const char* message, bool* ok) {
  if (!D42Only(notD42Code, ok)) return false;
  *ok = false;
  int type = 0;
  if (!GetDevInt(REGID_R4AgD42Type, &type)) return false;
  if (type < low || type > high) return AGGSERR(), Err(wrongTypeCode, "%s", message);
  return *ok = true;
}

// Passes while a session opened by REGID_R4AgD42OpenFeatureSession is still open; otherwise it
// reports the caller's code.
bool CR4AgTrunk::SessionNeeded(int code, bool* ok) {
  *ok = m_featureSessionOpen;
  return *ok || (AGGSERR(), Err(code, "You do not have a feature session open."));
}

// A text of a fixed size: the size is reported first; 0 only asks for it.
bool CR4AgTrunk::FixedSize(int code, int needed, int size, int* length, bool* enough) {
  *length = needed;
  *enough = size >= needed;
  // For a 49-byte text, size 0 succeeds with length 49 and 'enough' false, size 20 fails with
  // length 49, and size 49 passes. Callers must test 'enough' before they let the library write to
  // the buffer, as success alone does not mean there is room.
  if (size == 0 || *enough) return true;
  return AGGSERR(), Err(code, "Return buffer is %d bytes, must be at least %d", size, needed);
}

// ---- reads ----

bool CR4AgTrunk::BoardStatus(int* value) {
  int board = 0;
  if (!GetDevInt(REGID_BoardIndex, &board)) return false;
  char name[kAgNameSize];
  // The board is opened under its own name, built from the index: board 2 gives "dxxxB2". The
  // status call needs this board handle, not the channel handle in m_handle.
  std::snprintf(name, sizeof name, "dxxxB%d", board);
  const int handle = dx_open(name, 0);
  if (handle < 0) return AGGSERR(), Err(67, "Cannot Open %s D/x2 board.", name);
  unsigned char status = 0;
  char text[kD42DisplayExSize] = {};
  const bool ok = d42_brdstatus(handle, &status, text) == 0;
  if (!ok) AGGSERR(), ApiErr(5);
  // Reached on success and on failure alike, so the board handle opened above does not leak.
  dx_close(handle);
  *value = static_cast<signed char>(status);
  return ok;
}

// Returns 1 at once if an event of the mask was already seen, and 0 at once if it was not and no
// time is allowed, which makes 0 seconds a plain poll. Otherwise the operation stays open until
// OnChannelStatus, OnHookComplete or the timer ends it through EndCstWait. To wait for a fresh
// event, the caller clears its bit first.
bool CR4AgTrunk::WaitCstEvent(unsigned mask, int seconds, int* value) {
  if (mask & m_cstSeen) {
    *value = 1;
    return OperationComplete(true);
  }
  if (seconds <= 0) {
    *value = 0;
    return OperationComplete(true);
  }
  // Seconds become milliseconds, so 5 gives 5000. The mask is set after the timer has started, so
  // a failed start leaves no wait behind.
  if (!SetTechTimer(kAgCstWaitTimer, static_cast<UINT>(seconds) * 1000u)) return false;
  m_cstWaitMask = mask;
  return SetAsyncResultInt(value);
}

// Does the reading but does not complete the operation; DoGetInt does that after a true result.
// The board checks come before the library calls they guard.
bool CR4AgTrunk::GetIntParam(REGID id, const int* indexes, int* value) {
  bool ok = false;
  switch (id) {
    case REGID_ScBusTransmitSlot:
      return GetDevInt(REGID_ScBusTransmitSlot, value);
    case REGID_R4ATDV_LASTERR:
      *value = static_cast<int>(ATDV_LASTERR(m_handle));
      return true;
    case REGID_R4AgDevHandle:
      *value = m_handle;
      return true;
    case REGID_R4AgD42BrdStatus:
      return D42Only(4, &ok) && BoardStatus(value);
    case REGID_R4AgD42ChnStatus: {
      if (!D42Only(9, &ok)) return false;
      unsigned char status = 0;
      char text[kD42DisplayExSize] = {};
      if (d42_chnstatus(m_handle, &status, text) != 0) return AGGSERR(), ApiErr(10);
      *value = static_cast<signed char>(status);
      return true;
    }
    case REGID_R4AgD42Parm:
      if (!D42Only(21, &ok)) return false;
      // The library would write a text for these parameters, and up to 8 bytes do not fit in the
      // int behind 'value'.
      if (IsTextParm(indexes[0])) return AGGSERR(), Err(22, "You must use GetStr with parmnum %d", indexes[0]);
      if (d42_getparm(m_handle, indexes[0], value) != 0) return AGGSERR(), ApiErr(23);
      return true;
    case REGID_R4AgD42Indicator:
    case REGID_R4AgD42Flag: {
      const bool flag = id == REGID_R4AgD42Flag;
      // Flags exist on one board type and indicators on D/42 boards in general, so the checks and
      // error codes differ while the rest is shared.
      if (flag ? !D42TypeOnly(35, 36, kD42Sx, kD42Sx, "R4AgD42Flag is only valid for D/42-SX boards.", &ok)
               : !D42Only(18, &ok))
        return false;
      const int last = flag ? kD42FlagLast : kD42IndicatorLast;
      // The index comes from the caller and is used on a local array below, so it is checked
      // before the library call.
      if (indexes[0] < 0 || indexes[0] > last)
        return AGGSERR(), Err(flag ? 37 : 19, "index must be in range 0-%d", last);
      // 49 bytes hold indicator indexes 0-48 and, with room to spare, flag indexes 0-15.
      char bytes[kD42TextSize] = {};
      if ((flag ? d42_flags(m_handle, bytes) : d42_indicators(m_handle, bytes)) != 0)
        return AGGSERR(), ApiErr(flag ? 38 : 20);
      *value = static_cast<signed char>(bytes[indexes[0]]);
      return true;
    }
    case REGID_R4AgD42NSTermType:
      if (!D42TypeOnly(59, 60, kD42Ns, kD42Ns, "R4AgD42NSTermType is only valid for D/42-NS boards.", &ok) ||
          !SessionNeeded(61, &ok))
        return false;
      *value = m_terminalType;
      return true;
    default:
      return false;
  }
}

bool CR4AgTrunk::DoGetInt(REGID id, const int* indexes, int count, int* value) {
  if (!CheckIndexes(*this, kGetInt, id, count, {70, 71}) || !ClearAbortFunction()) return false;
  // Taken out before the common path because WaitCstEvent completes the operation itself or leaves
  // it pending. The OperationComplete below would end a pending wait too early.
  if (id == REGID_R4AgWaitCstEvent) return WaitCstEvent(static_cast<unsigned>(indexes[0]), indexes[1], value);
  return GetIntParam(id, indexes, value) && OperationComplete(true);
}

// Reads into a work buffer of the library's size, then copies to the caller's buffer within its
// limit. Unlike ReadCallerText, it reports a failed read as an error, since the caller asked for
// this item directly.
bool CR4AgTrunk::ReadCallerIdInto(int infoType, bool extended, char* buffer, int size, int* length) {
  unsigned char work[kAgCallerIdBuffer] = {};
  const int r = extended ? dx_gtextcallid(m_handle, infoType, work) : dx_gtcallid(m_handle, work);
  if (r != 0) return AGGSERR(), ApiErr(extended ? 63 : 62);
  work[kAgCallerIdBuffer - 1] = 0;
  return OvCopyString(reinterpret_cast<const char*>(work), buffer, size, length);
}

bool CR4AgTrunk::GetStrParam(REGID id, const int* indexes, char* buffer, int size, int* length) {
  bool ok = false, enough = false;
  switch (id) {
    case REGID_R4ATDV_ERRMSGP: {
      const char* text = ATDV_ERRMSGP(m_handle);
      // A null message is treated as an empty text, so strlen has something to read; the reported
      // length is then 1 for the terminator.
      if (!text) text = "";
      *length = static_cast<int>(std::strlen(text)) + 1;
      // With size 0 the caller gets the needed length and the buffer is not touched.
      if (size != 0) Ovstrcpy(buffer, text, size);
      return true;
    }
    case REGID_R4AgD42Display:
      if (!D42Only(11, &ok) || !FixedSize(12, kD42TextSize, size, length, &enough)) return false;
      // The library is not told the buffer's size, so it may write just when the full fixed size
      // is there.
      if (enough && d42_display(m_handle, buffer) != 0) return AGGSERR(), ApiErr(13);
      return true;
    case REGID_R4AgD42DisplayEx: {
      if (!D42TypeOnly(14, 15, kD82First, kD82Last, "R4AgD42DisplayEx is only valid for D/82 boards.", &ok))
        return false;
      if (size == 0) return true;
      // This text varies in length, so it is read into a local buffer of the largest size and
      // measured before it is handed out. A text of 32 characters needs a caller's buffer of 33
      // bytes.
      char text[kD42DisplayExSize] = {};
      if (d42_displayex(m_handle, text, kD42DisplayExSize) != 0) return AGGSERR(), ApiErr(16);
      text[kD42DisplayExSize - 1] = '\0';
      *length = static_cast<int>(std::strlen(text)) + 1;
      if (size < *length) return AGGSERR(), Err(17, "Return buffer is %d bytes, must be at least %d", size, *length);
      std::memcpy(buffer, text, static_cast<size_t>(*length));
      return true;
    }
    case REGID_R4AgD42Parm:
      if (!D42Only(27, &ok)) return false;
      if (!IsTextParm(indexes[0])) return AGGSERR(), Err(28, "You must use GetInt with parmnum %d", indexes[0]);
      // Any size from 8 up passes, even if the actual text is shorter, because the check is for
      // the fixed size.
      if (!FixedSize(29, kD42ParmTextSize, size, length, &enough)) return false;
      if (enough && d42_getparm(m_handle, indexes[0], buffer) != 0) return AGGSERR(), ApiErr(30);
      return true;
    case REGID_R4AgD42Callid:
      if (!D42Only(6, &ok) || !FixedSize(7, kD42TextSize, size, length, &enough)) return false;
      if (enough && d42_gtcallid(m_handle, buffer) != 0) return AGGSERR(), ApiErr(8);
      return true;
    case REGID_R4AgD42LCDPrompt:
      if (!D42TypeOnly(39, 40, kD42Sx, kD42Sx, "R4AgD42LCDPrompt is only valid for D/42-SX boards.", &ok) ||
          !FixedSize(41, kD42TextSize, size, length, &enough))
        return false;
      if (enough && d42_lcdprompt(m_handle, buffer) != 0) return AGGSERR(), ApiErr(42);
      return true;
    case REGID_R4AgD42NSExt:
      // The three checks run in order: board type, open session, buffer size. The extension was
      // stored when the session was opened, so it is copied from the member without a library
      // call.
      if (!D42TypeOnly(55, 56, kD42Ns, kD42Ns, "R4AgD42NSExt is only valid for D/42-NS boards.", &ok) ||
          !SessionNeeded(57, &ok) || !FixedSize(58, kD42ExtensionSize, size, length, &enough))
        return false;
      if (enough) {
        std::memcpy(buffer, m_extension, kD42ExtensionSize - 1);
        // Four bytes are copied, and the fifth is set here so the result is terminated whatever
        // the member holds.
        buffer[kD42ExtensionSize - 1] = '\0';
      }
      return true;
    case REGID_R4AgDxGtCallId:
      return ReadCallerIdInto(MCLASS_DN, false, buffer, size, length);
    case REGID_R4AgDxGtExtCallId:
      // The index is the library's item type and is passed on as given.
      return ReadCallerIdInto(indexes[0], true, buffer, size, length);
    default:
      return false;
  }
}

bool CR4AgTrunk::DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length) {
  return CheckIndexes(*this, kGetStr, id, count, {72, 73}) && ClearAbortFunction() && GetStrParam(id, indexes, buffer, size, length) &&
         OperationComplete(true);
}

// ---- writes ----

bool CR4AgTrunk::SetChannelParm(int parm, int value) {
  // dx_setparm takes an untyped pointer, so the int is placed at the start of a much larger zeroed
  // block and bytes read beyond it are 0.
  unsigned char block[kSetParmBlock] = {};
  std::memcpy(block, &value, sizeof value);
  if (dx_setparm(m_handle, static_cast<unsigned long>(parm), block) != 0) return AGGSERR(), ApiErr(2);
  return true;
}

bool CR4AgTrunk::SetCstEventMask(unsigned mask) {
  if (mask & kAgRefusedMaskBits)
    return AGGSERR(), Err(65, "The only supported events here are DM_WINK and DM_LCREV but mask=0x%x", mask);
  // The call sets the whole mask, so the events the trunk itself runs on are added to the
  // caller's. Without them, its ring and loop current handling would lose its input.
  if (dx_setevtmsk(m_handle, mask | kAgOpenEventMask) != 0) return AGGSERR(), ApiErr(64);
  return true;
}

bool CR4AgTrunk::SetIntParam(REGID id, const int* indexes, int value) {
  bool ok = false;
  switch (id) {
    case REGID_ScBusListenSlot: {
      int32_t slot = value;
      // The structure holds a pointer to the local slot, which stays valid for the call. The 1 is
      // the number of slots in the list.
      SC_TSINFO slots{1, &slot};
      if (ag_listen(m_handle, &slots) != 0) return AGGSERR(), ApiErr(1);
      return true;
    }
    case REGID_R4AgSetParm:
      return SetChannelParm(indexes[0], value);
    case REGID_OnHookDelayMs:
      // Used the next time OnHookComplete starts the delay; a delay already running keeps its old
      // length.
      m_onHookDelayMs = value;
      return true;
    case REGID_R4AgD42Parm:
      if (!D42Only(24, &ok)) return false;
      if (IsTextParm(indexes[0])) return AGGSERR(), Err(25, "You must use SetStr with parmnum %d", indexes[0]);
      if (d42_setparm(m_handle, indexes[0], &value) != 0) return AGGSERR(), ApiErr(26);
      return true;
    case REGID_R4AgD42OpenFeatureSession:
      if (!D42TypeOnly(43, 44, kD42Ns, kD42Ns, "R4AgD42OpenFeatureSession is only valid for D/42-NS boards.", &ok))
        return false;
      // There is one extension, one terminal type and one flag per trunk, so a second session is
      // refused until the first is closed.
      if (m_featureSessionOpen) return AGGSERR(), Err(45, "You already have a feature session open.");
      std::memset(m_extension, 0, sizeof m_extension);
      // Fills in the extension and the terminal type that later reads hand out. On failure the
      // flag stays false, so those reads remain refused.
      if (d42_openfeaturesession(m_handle, m_extension, &m_terminalType, value) != 0) return AGGSERR(), ApiErr(46);
      m_extension[kAgExtensionSize - 1] = '\0';
      return m_featureSessionOpen = true;
    case REGID_R4AgSetCstEventMask:
      return SetCstEventMask(static_cast<unsigned>(value));
    case REGID_R4AgWaitCstEvent:
      return AGGSERR(), Err(68, "Please use GetInt instead of SetInt with the same parameters.");
    case REGID_R4AgClearCstEvent:
      // Clears just the bits given: 0x4 forgets status code 3 and leaves the others seen. A wait
      // in progress is not affected.
      m_cstSeen &= ~static_cast<uint32_t>(value);
      return true;
    default:
      return false;
  }
}

bool CR4AgTrunk::DoSetInt(REGID id, const int* indexes, int count, int value) {
  return CheckIndexes(*this, kSetInt, id, count, {74, 75}) && ClearAbortFunction() && SetIntParam(id, indexes, value) &&
         OperationComplete(true);
}

bool CR4AgTrunk::DoSetBool(REGID id, const int*, int count, bool value) {
  if (!CheckIndexes(*this, kSetBool, id, count, {76, 77}) || !ClearAbortFunction()) return false;
  if (id == REGID_R4AgSkipSetHookOnClose) {
    m_skipClose = value;
    return OperationComplete(true);
  }
  // CheckIndexes lets two REGIDs through and the other was handled above, so this is the closing
  // of the feature session. The bool value plays no part in it.
  bool ok = false;
  if (!D42TypeOnly(51, 52, kD42Ns, kD42Ns, "R4AgD42CloseFeatureSession is only valid for D/42-NS boards.", &ok) ||
      !SessionNeeded(53, &ok))
    return false;
  if (d42_closefeaturesession(m_handle) != 0) return AGGSERR(), ApiErr(54);
  // Cleared after the library has agreed, so a failed close leaves the session open and can be
  // tried again.
  m_featureSessionOpen = false;
  return OperationComplete(true);
}

bool CR4AgTrunk::DoSetStr(REGID id, const int* indexes, int count, const char* value) {
  if (!CheckIndexes(*this, kSetStr, id, count, {78, 79}) || !ClearAbortFunction()) return false;
  bool ok = false;
  char text[kD42TextSize] = {};
  if (id == REGID_R4AgD42WriteToDisplay) {
    if (!D42TypeOnly(47, 48, kD42Ns, kD42Ns, "R4AgD42WriteToDisplay is only valid for D/42-NS boards.", &ok) ||
        !SessionNeeded(49, &ok))
      return false;
    // A display text longer than 48 characters is cut to fit, and a null value writes an empty
    // text.
    std::snprintf(text, sizeof text, "%s", value ? value : "");
    if (d42_writetodisplay(m_handle, text) != 0) return AGGSERR(), ApiErr(50);
    return OperationComplete(true);
  }
  // The one other REGID in the table is the D/42 parameter, so its checks follow without a test of
  // the id.
  if (!D42Only(31, &ok)) return false;
  if (!IsTextParm(indexes[0])) return AGGSERR(), Err(32, "You must use SetInt with parmnum %d", indexes[0]);
  const int length = value ? static_cast<int>(std::strlen(value)) : 0;
  // Unlike a display text, a parameter that is too long is refused rather than cut: 7 characters
  // pass, 8 fail with code 33. A null value counts as an empty text.
  if (length > kD42TextParmMax)
    return AGGSERR(), Err(33, "Value buffer is %d characters, must be no more than %d", length, kD42TextParmMax);
  std::snprintf(text, sizeof text, "%s", value ? value : "");
  if (d42_setparm(m_handle, indexes[0], text) != 0) return AGGSERR(), ApiErr(34);
  return OperationComplete(true);
}

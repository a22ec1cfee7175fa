// CR4GrtFax: parameters by REGID, none with an index: the retry policy,
// stand-alone mode, phone number and local id of the next fax, the last
// result and listening to a slot.
#include "grtinternal.h"
#include "r4grtfax.h"
#include "velim/busutil.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

// Refused ids and index counts are reported under this name, apart from the errors of the channel
// itself.
#define DISPATCHERR() ErrStore("RegIdDispatch", __LINE__)

// An unknown id is reported before a wrong index count. The callers pass their own two codes, so
// the code in an error tells which getter or setter refused.
bool CR4GrtFax::CheckNoIndex(REGID id, int count, int badCountCode, int unknownCode, bool known) {
  if (!known) return DISPATCHERR(), Err(unknownCode, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return DISPATCHERR(), Err(badCountCode, "'Device RegId not supported' Bad nr. input params (%d)", count);
  return true;
}

bool CR4GrtFax::DoGetInt(REGID id, const int*, int count, int* value) {
  int answer = 0;
  bool known = true;
  switch (id) {
    case REGID_R4GrtFaxRetryCount: answer = m_retryCount; break;
    case REGID_R4GrtFaxRetryDelay: answer = m_retryDelay; break;
    case REGID_R4GrtFaxRetryStrategy: answer = m_retryStrategy; break;
    case REGID_R4GrtLastError: answer = m_lastError; break;
    // Marked as known here but read further down, so that a request with indexes is refused before
    // the device parameter is fetched.
    case REGID_ScBusTransmitSlot: known = true; break;
    default: known = false;
  }
  if (!CheckNoIndex(id, count, 244, 245, known)) return false;
  // The slot is not a member of this class; it comes from the device's own parameters. The
  // caller's value is written only once this has succeeded.
  if (id == REGID_ScBusTransmitSlot && !GetDevInt(id, &answer)) return false;
  *value = answer;
  return OperationComplete(true);
}

bool CR4GrtFax::DoGetBool(REGID id, const int*, int count, bool* value) {
  // Stand-alone mode is the one flag that can be read back; the file list flag can only be set.
  if (!CheckNoIndex(id, count, 241, 251, id == REGID_R4GrtFaxStandAloneMode)) return false;
  *value = m_standAlone;
  return OperationComplete(true);
}

bool CR4GrtFax::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* needed) {
  const bool known = id == REGID_R4GrtFaxPhoneNumber || id == REGID_R4FaxLocalId;
  if (!CheckNoIndex(id, count, 239, 249, known)) return false;
  return OvCopyString(id == REGID_R4FaxLocalId ? m_localId : m_phoneNumber, buffer, size, needed) &&
         OperationComplete(true);
}

bool CR4GrtFax::DoSetInt(REGID id, const int*, int count, int value) {
  // Stays null for an id that has no member behind it. REGID_ScBusListenSlot is such an id and
  // still valid: setting it is an action, not a stored value.
  int* field = nullptr;
  switch (id) {
    case REGID_R4GrtFaxRetryCount: field = &m_retryCount; break;
    case REGID_R4GrtFaxRetryDelay: field = &m_retryDelay; break;
    case REGID_R4GrtFaxRetryStrategy: field = &m_retryStrategy; break;
    case REGID_R4GrtFaxCdTimeout: field = &m_cdTimeout; break;
    default: break;
  }
  if (!CheckNoIndex(id, count, 242, 243, field || id == REGID_ScBusListenSlot)) return false;
  // The stored settings do not reach the library here; Submit copies them into the next queue
  // record, so a fax already submitted keeps its own.
  if (field) {
    *field = value;
  } else {
    // Listens at once to the given slot number, without the router lookup that DoListen makes.
    int32_t slot = value;
    SC_TSINFO slots{1, &slot};
    if (ScBusListen(m_channel, &slots) != 0) return GRTGSERR(), ApiErr(4);
  }
  return OperationComplete(true);
}

bool CR4GrtFax::DoSetBool(REGID id, const int*, int count, bool value) {
  // Stand-alone mode lasts until it is set again, while the file list flag holds for one
  // submission, as Submit clears it.
  const bool known = id == REGID_R4GrtFaxStandAloneMode || id == REGID_R4GrtFaxUseFileList;
  if (!CheckNoIndex(id, count, 240, 250, known)) return false;
  (id == REGID_R4GrtFaxStandAloneMode ? m_standAlone : m_useFileList) = value;
  return OperationComplete(true);
}

bool CR4GrtFax::DoSetStr(REGID id, const int*, int count, const char* value) {
  const bool known = id == REGID_R4GrtFaxPhoneNumber || id == REGID_R4FaxLocalId;
  if (!CheckNoIndex(id, count, 238, 248, known)) return false;
  int needed = 0;
  const bool local = id == REGID_R4FaxLocalId;
  // The limit passed is that of the chosen member, 22 bytes for the local id and 66 for the phone
  // number; the two must stay paired.
  return OvCopyString(value, local ? m_localId : m_phoneNumber, local ? kIdSize : kPhoneSize, &needed) &&
         OperationComplete(true);
}

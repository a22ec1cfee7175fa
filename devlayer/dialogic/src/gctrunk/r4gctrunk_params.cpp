// CR4GcTrunk: the trunk's values by REGID: stored per-call options, the
// results of the last event, call requests, and the parameter block a
// script builds entry by entry or reads from an event.
#include <cstring>
#include <new>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"
#include "velim/profile.h"

namespace {

// The REGIDs each slot knows, with the number of indexes they take (-1:
// the handler checks the count itself).
struct ParmRow {
  REGID id;
  GcSlot slot;
  int indexes;
};
// A REGID is listed once for each slot it serves, and the index count belongs to the pair:
// R4GcGetParmBlkData takes 1 index when read as an integer, the width to read, but 0 as a string
// or as binary. The two rows with -1 are checked in SetIntParam, which wants 2 indexes for
// R4GcSetupParmIDs and 3 for R4GcExtension. A REGID added here also needs its case in the slot's
// handler.
constexpr ParmRow kParms[] = {
    {REGID_R4GcStoreBillingInfo, kSetBool, 0},       {REGID_R4GcDNISDigitCount, kSetInt, 0},
    {REGID_R4GcCPACallTimeout, kSetInt, 0},          {REGID_R4GcStoreAlertingInfo, kSetBool, 0},
    {REGID_R4GcTerminateOnAlerting, kSetBool, 0},    {REGID_R4GcStoreIncomingSigInfo, kSetBool, 0},
    {REGID_R4GcDNISOverlapTimeout, kSetInt, 0},      {REGID_R4GcManualOverlapDNIS, kSetBool, 0},
    {REGID_R4GcMonitorMakeCallEvents, kSetBool, 0},  {REGID_R4GcAttachSupported, kSetBool, 0},
    {REGID_R4GcSetSigInfoId, kSetInt, 0},            {REGID_R4GcSetMsgTypeId, kSetInt, 0},
    {REGID_R4GcStoreFacilityInfo, kSetBool, 0},      {REGID_R4GcBlockTimeout, kSetInt, 0},
    {REGID_RingsBeforeAnswer, kSetInt, 0},           {REGID_R4GcStoreNotifyInfo, kSetBool, 0},
    {REGID_R4GcIgnoreAckCallEvent, kSetBool, 0},     {REGID_R4GcTerminateOnProgressing, kSetBool, 0},
    {REGID_R4GcDropCallCause, kSetInt, 0},           {REGID_R4GcMakeCallPreDelayMs, kSetInt, 0},
    {REGID_R4GcStoreEndOfCallInfo, kSetBool, 0},     {REGID_R4GcTerminateOnFacility, kSetBool, 0},
    {REGID_R4GcIgnoreVirtualCalls, kSetBool, 0},     {REGID_R4GcGetANIOnMoreDigits, kSetBool, 0},
    {REGID_R4GcQueueOfferedEnable, kSetBool, 0},     {REGID_R4GcQueueCallInfoEnable, kSetBool, 0},
    {REGID_R4GcQueueAnsweredEnable, kSetBool, 0},    {REGID_R4GcQueueConnectedEnable, kSetBool, 0},
    {REGID_R4GcQueueSigInfoEnable, kSetBool, 0},     {REGID_R4GcMaxParmBlks, kSetInt, 0},
    {REGID_R4GcGetBillingInfo, kGetStr, 0},          {REGID_R4GcLastEventType, kGetInt, 0},
    {REGID_R4GcGetEventResultIntGC, kGetInt, 0},     {REGID_R4GcGetEventResultStrGC, kGetStr, 0},
    {REGID_R4GcGetEventResultIntLIB, kGetInt, 0},    {REGID_R4GcGetEventResultStrLIB, kGetStr, 0},
    {REGID_CallHandle, kGetInt, 0},                  {REGID_ScBusTransmitSlot, kGetInt, 0},
    {REGID_R4GcGetCallState, kGetInt, 0},            {REGID_R4GcGetLinedevState, kGetInt, 1},
    {REGID_R4GcAcceptCall, kSetInt, 0},              {REGID_R4GcManualRequestDNIS, kSetInt, 0},
    {REGID_R4GcManualGetDNIS, kGetStr, 0},           {REGID_R4GcSetupParmIDs, kSetInt, -1},
    {REGID_R4GcInsertParmVal, kSetInt, 0},           {REGID_R4GcInsertParmRef, kSetStr, 0},
    {REGID_R4GcInsertParmRef, kSetBin, 0},           {REGID_R4GcDeleteParmBlk, kSetBool, 0},
    {REGID_R4GcFindParm, kGetBool, 0},               {REGID_R4GcNextParm, kGetBool, 1},
    {REGID_R4GcGetParmBlkDataSetId, kGetInt, 0},     {REGID_R4GcGetParmBlkDataParmId, kGetInt, 0},
    {REGID_R4GcGetParmBlkDataSize, kGetInt, 0},      {REGID_R4GcGetParmBlkData, kGetInt, 1},
    {REGID_R4GcGetParmBlkData, kGetStr, 0},          {REGID_R4GcGetParmBlkData, kGetBin, 0},
    {REGID_R4GcExtension, kSetInt, -1},              {REGID_R4GcIpMimeType, kSetStr, 0},
    {REGID_R4GcIpMimeHeader, kSetStr, 0},            {REGID_R4GcIpMimeBody, kSetStr, 0},
    {REGID_R4GcGetFrame, kGetBin, 0},                {REGID_R4GcGetSigInfo, kGetBin, 0},
    {REGID_R4GcGetIE, kGetBin, 0},                   {REGID_R4GcTraceFileName, kSetStr, 0},
    {REGID_R4GcTraceEvents, kSetStr, 0},             {REGID_R4GcOpenNewBoardHandle, kGetInt, 0},
    {REGID_R4GcCloseBoardHandle, kSetInt, 0},        {REGID_R4GcSendSIPNotify, kSetInt, 0},
    {REGID_R4GcReqService, kSetInt, 1},
};

// wrongCount is the error for a REGID the slot lists but that came with another number of indexes;
// unknown is for a REGID the slot does not list.
struct SlotCodes {
  int wrongCount, unknown;
};
// Indexed by the GcSlot value, so the pairs must stay in the order of that enum.
constexpr SlotCodes kSlotCodes[] = {{244, 245}, {241, 251}, {239, 249}, {237, 247},
                                    {242, 243}, {240, 250}, {238, 248}, {236, 246}};

// The index count of (id, slot); false when the slot does not list id.
bool Lookup(REGID id, GcSlot slot, int* indexes) {
  for (const ParmRow& r : kParms)
    if (r.id == id && r.slot == slot) return *indexes = r.indexes, true;
  return false;
}

#define GCDISPATCHERR() ErrStore("R4GcTrunkGS.h", __LINE__)

// Reports the full capacity in length even when the buffer is smaller, so a caller can ask with
// size 0 first and then bring a large enough buffer. With capacity 10 and size 4, 4 bytes are
// copied and length is 10.
bool CopyOut(const void* source, int capacity, void* buffer, int size, int* length) {
  *length = capacity;
  if (size > 0) std::memcpy(buffer, source, static_cast<size_t>(std::min(size, capacity)));
  return true;
}

}  // namespace

// The shared first steps of every slot; 'row' is the topic table's row of
// the REGID, null for those the slot handles itself.
#define PARM_ENTRY(slot)                                                                                      \
  const GcParmRow* row = FindParmRow(id, slot);                                                               \
  do {                                                                                                        \
    int want = row ? row->indexes : 0;                                                                        \
    if (!row && !Lookup(id, slot, &want))                                                                     \
      return GCDISPATCHERR(), Err(kSlotCodes[slot].unknown, "'Device RegId not supported' %s", RegIdToStr(id)); \
    if (want >= 0 && count != want)                                                                           \
      return GCDISPATCHERR(), Err(kSlotCodes[slot].wrongCount, "'Device RegId not supported' Bad nr. input params (%d)", count); \
    if (!ClearAbortFunction()) return false;                                                                  \
  } while (0)

// Searches the topic tables in the order given and takes the first row that matches both REGID and
// slot. Null is not yet an error: PARM_ENTRY then tries kParms.
const GcParmRow* CR4GcTrunk::FindParmRow(REGID id, GcSlot slot) const {
  for (auto table : {StoredParms(), IpParms(), CallParms(), MakeCallBlockParms()})
    for (const GcParmRow& r : table)
      if (r.id == id && r.slot == slot) return &r;
  return nullptr;
}

// A handler that fails ends the request without completing it. One that sets completesItself gets
// no completion here either, as StoredSigInfo does for a mere length query.
bool CR4GcTrunk::RunParm(const GcParmRow& row, GcParmCall& call) {
  if (!(this->*row.run)(call)) return false;
  return call.completesItself || OperationComplete(true);
}

// For a REGID that is no stored option this clears handled and still returns true; DoSetInt then
// passes the request on to SetIntParam. A false return means that the value itself was refused.
bool CR4GcTrunk::SetStoredInt(REGID id, int value, bool* handled) {
  *handled = true;
  switch (id) {
    case REGID_R4GcDNISDigitCount:
      // Accepted are 0 to 127 and the two single values 254 and 255: 127 and 254 are stored, while
      // 128 and 253 give error 14 and leave the old count in place.
      if ((value < 0 || value > 127) && value != 254 && value != 255)
        return GCGSERR(), Err(14, "Invalid number of DNIS digits, must be less than %d", 128);
      m_dnisDigitCount = value;
      return true;
    case REGID_R4GcCPACallTimeout: return m_cpaCallTimeout = value, true;
    case REGID_R4GcDNISOverlapTimeout: return m_dnisOverlapTimeout = value, true;
    case REGID_R4GcSetSigInfoId: return m_sigInfoId = value, true;
    case REGID_R4GcSetMsgTypeId: return m_msgTypeId = value, true;
    case REGID_R4GcBlockTimeout: return m_blockTimeout = value, true;
    case REGID_RingsBeforeAnswer: return m_ringsBeforeAnswer = value, true;
    case REGID_R4GcDropCallCause: return m_dropCause = value, true;
    case REGID_R4GcMakeCallPreDelayMs: return m_makeCallPreDelay = value, true;
    // This limit is held by the extension store, not by a member of the trunk, and the store's
    // result decides whether the request succeeds.
    case REGID_R4GcMaxParmBlks: return m_ext.SetMaxBlocksToKeep(value);
    default: return *handled = false, true;
  }
}

bool CR4GcTrunk::SetStoredBool(REGID id, bool value, bool* handled) {
  // The table holds addresses of this object's members, so it is built anew on each call; making
  // it static would tie every trunk to the flags of the first one.
  const std::pair<REGID, bool*> flags[] = {
      {REGID_R4GcStoreBillingInfo, &m_storeBilling},         {REGID_R4GcStoreAlertingInfo, &m_storeAlerting},
      {REGID_R4GcTerminateOnAlerting, &m_terminateOnAlerting}, {REGID_R4GcStoreIncomingSigInfo, &m_storeIncomingSigInfo},
      {REGID_R4GcManualOverlapDNIS, &m_manualOverlapDnis},     {REGID_R4GcMonitorMakeCallEvents, &m_monitorMakeCall},
      {REGID_R4GcAttachSupported, &m_attachSupported},         {REGID_R4GcStoreFacilityInfo, &m_storeFacility},
      {REGID_R4GcStoreNotifyInfo, &m_storeNotify},             {REGID_R4GcIgnoreAckCallEvent, &m_ignoreAckCall},
      {REGID_R4GcTerminateOnProgressing, &m_terminateOnProgressing},
      {REGID_R4GcStoreEndOfCallInfo, &m_storeEndOfCall},       {REGID_R4GcTerminateOnFacility, &m_terminateOnFacility},
      {REGID_R4GcIgnoreVirtualCalls, &m_ignoreVirtualCalls},   {REGID_R4GcGetANIOnMoreDigits, &m_getAniOnMoreDigits},
      {REGID_R4GcQueueOfferedEnable, &m_queueOffered},         {REGID_R4GcQueueCallInfoEnable, &m_queueCallInfo},
      {REGID_R4GcQueueAnsweredEnable, &m_queueAnswered},       {REGID_R4GcQueueConnectedEnable, &m_queueConnected},
      {REGID_R4GcQueueSigInfoEnable, &m_queueSigInfo}};
  *handled = false;
  for (const auto& [flagId, flag] : flags)
    if (flagId == id) *flag = value, *handled = true;
  return true;
}

// PARM_ENTRY opens each Do method: it declares row and returns early on an unknown REGID, a wrong
// index count or a failed ClearAbortFunction, so the code after it may rely on the index count in
// the tables. A topic row goes through RunParm, which sees to completion; the REGIDs of kParms are
// answered by GetIntParam and completed here.
bool CR4GcTrunk::DoGetInt(REGID id, const int* indexes, int count, int* value) {
  PARM_ENTRY(kGetInt);
  if (row) {
    GcParmCall call{.id = id, .indexes = indexes, .count = count, .outInt = value};
    return RunParm(*row, call);
  }
  bool handled = true;
  if (!GetIntParam(id, indexes, count, value, &handled)) return false;
  return !handled || OperationComplete(true);
}

// handled starts as true, which makes DoGetInt complete the operation after a success.
// GetLinedevState is given the flag as well, so it can clear it and keep DoGetInt from completing.
bool CR4GcTrunk::GetIntParam(REGID id, const int* indexes, int, int* value, bool* handled) {
  *handled = true;
  switch (id) {
    case REGID_R4GcLastEventType: return *value = static_cast<int>(m_lastEventType), true;
    case REGID_R4GcGetEventResultIntGC: return *value = m_gcResult, true;
    case REGID_R4GcGetEventResultIntLIB: return *value = static_cast<int>(m_ccResult), true;
    case REGID_CallHandle: return *value = static_cast<int>(m_crn), true;
    case REGID_ScBusTransmitSlot: return GetDevInt(REGID_ScBusTransmitSlot, value);
    case REGID_R4GcGetCallState:
      if (m_crn == 0) return GCGSERR(), Err(4, "No call (CRN is 0) to get state from");
      if (gc_GetCallState(m_crn, value) != 0) return GCGSERR(), ApiErr(5);
      return true;
    case REGID_R4GcGetLinedevState: return GetLinedevState(indexes[0], value, handled);
    case REGID_R4GcOpenNewBoardHandle: return BoardHandle(value);
    case REGID_R4GcGetParmBlkDataSetId:
    case REGID_R4GcGetParmBlkDataParmId:
    case REGID_R4GcGetParmBlkDataSize: {
      GC_PARM_DATA* p = nullptr;
      // The three requests share one path and differ only in the field returned and in the error
      // code used when no entry is current.
      const int code = id == REGID_R4GcGetParmBlkDataSetId ? 95 : id == REGID_R4GcGetParmBlkDataParmId ? 96 : 104;
      if (!CurrentParm(code, &p)) return false;
      *value = id == REGID_R4GcGetParmBlkDataSetId ? p->set_ID : id == REGID_R4GcGetParmBlkDataParmId ? p->parm_ID : p->value_size;
      return true;
    }
    case REGID_R4GcGetParmBlkData: {
      GC_PARM_DATA* p = nullptr;
      if (!CurrentParm(69, &p)) return false;
      if (p->value_size == 0) return GCGSERR(), Err(74, "GC_PARM_DATA doesn't contain any data");
      const int width = indexes[0];
      if (width != 1 && width != 2 && width != 4)
        return GCGSERR(), Err(71, "Invalid parameter size %d requested, must be 1, 2 or 4", width);
      // Only the value's own bytes are read, sign-extended from the width asked for.
      uint32_t raw = 0;
      // With the single stored byte 0xFF, width 1 gives -1 but width 4 gives 255, since raw starts
      // at 0 and only one byte is copied in. The narrowing casts count on the low byte coming
      // first in memory.
      std::memcpy(&raw, p->value_buf, std::min<int>(width, p->value_size));
      *value = width == 1 ? static_cast<int8_t>(raw) : width == 2 ? static_cast<int16_t>(raw) : static_cast<int32_t>(raw);
      return true;
    }
    default: *handled = false; return GCGSERR(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  }
}

// Moves m_curParm, the entry that the R4GcGetParmBlk requests then read. Finding no entry is a
// normal answer of false and still completes the operation; having no block at all is an error.
bool CR4GcTrunk::DoGetBool(REGID id, const int* indexes, int count, bool* value) {
  PARM_ENTRY(kGetBool);
  if (row) {
    GcParmCall call{.id = id, .indexes = indexes, .count = count, .outBool = value};
    return RunParm(*row, call);
  }
  *value = false;
  if (!m_parmBlock) return GCGSERR(), Err(id == REGID_R4GcFindParm ? 67 : 68, "GC_PARM_BLK doesn't contain any data");
  if (id == REGID_R4GcFindParm) {
    m_curParm = gc_util_find_parm(m_parmBlock, m_setId, m_parmId);
  } else {
    // Index 0 starts again at the first entry, as gc_util_next_parm does when given null; another
    // index goes on from the current entry. Once the end is reached m_curParm is null, so a
    // further call with a non-zero index also begins at the first entry.
    if (indexes[0] == 0) m_curParm = nullptr;
    m_curParm = gc_util_next_parm(m_parmBlock, m_curParm);
  }
  *value = m_curParm != nullptr;
  return OperationComplete(true);
}

bool CR4GcTrunk::DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length) {
  PARM_ENTRY(kGetStr);
  if (row) {
    GcParmCall call{.id = id, .indexes = indexes, .count = count, .text = buffer, .size = size, .length = length};
    return RunParm(*row, call);
  }
  std::string text;
  switch (id) {
    case REGID_R4GcGetBillingInfo: text = m_billing; break;
    case REGID_R4GcGetEventResultStrGC: text = m_resultText; break;
    case REGID_R4GcGetEventResultStrLIB: text = m_ccResultText; break;
    case REGID_R4GcManualGetDNIS: {
      if (m_crn == 0) return GCGSERR(), Err(53, "No call (CRN is 0) to use gc_CallAck");
      char dnis[kGcNumberSize] = {};
      // While m_manualRequest is set, gc_GetDNIS is not called and the script gets an empty
      // string.
      if (!m_manualRequest && gc_GetDNIS(m_crn, dnis) != 0) return GCGSERR(), ApiErr(52);
      text = dnis;
      break;
    }
    default: {
      GC_PARM_DATA* p = nullptr;
      if (!CurrentParm(73, &p)) return false;
      if (p->value_size == 0) return GCGSERR(), Err(75, "GC_PARM_DATA doesn't contain any data");
      // The data need not end in a zero, so strnlen keeps the read within value_size: 4 bytes
      // holding "ab", a zero and "c" give "ab", and 4 bytes without a zero give all 4.
      text.assign(reinterpret_cast<const char*>(p->value_buf), strnlen(reinterpret_cast<const char*>(p->value_buf), p->value_size));
    }
  }
  if (!OvCopyString(text.c_str(), buffer, size, length)) return false;
  return OperationComplete(true);
}

bool CR4GcTrunk::DoGetBin(REGID id, const int* indexes, int count, void* buffer, int size, int* length) {
  PARM_ENTRY(kGetBin);
  if (row) {
    GcParmCall call{.id = id, .indexes = indexes, .count = count, .bin = buffer, .size = size, .length = length};
    return RunParm(*row, call);
  }
  switch (id) {
    case REGID_R4GcGetFrame: CopyOut(m_frame.data(), kGcFrameSize, buffer, size, length); break;
    case REGID_R4GcGetSigInfo: CopyOut(m_sigInfo.data(), kGcInfoSize, buffer, size, length); break;
    case REGID_R4GcGetIE: {
      if (m_kind == kOther || m_kind == kIp) return GCGSERR(), Err(30, "Not supported for current protocol type %d", m_kind);
      // The element's own bytes: its length word bounds the copy.
      const auto* ie = reinterpret_cast<const IE_BLK*>(m_kind == kSs7 ? m_ieArea2.data() : m_ieArea1.data());
      // The length word takes up the first two bytes of the area, so at most kGcIeAreaSize - 2
      // bytes of data can follow it; a larger stored length is cut to that.
      const int n = std::min<int>(ie->length, kGcIeAreaSize - 2);
      CopyOut(ie->data, n, buffer, size, length);
      break;
    }
    default: {
      GC_PARM_DATA* p = nullptr;
      if (!CurrentParm(78, &p)) return false;
      if (p->value_size == 0) return GCGSERR(), Err(79, "GC_PARM_DATA doesn't contain any data");
      CopyOut(p->value_buf, p->value_size, buffer, size, length);
    }
  }
  // A call with size 0 only asks for the length, so the operation stays open for the call that
  // fetches the bytes.
  return size == 0 || OperationComplete(true);
}

// Tries the stored options first, then the requests that act on the call, the block or the board.
// handled ends up false for requests that finish later, such as R4GcAcceptCall, so that
// OperationComplete is not called for them here.
bool CR4GcTrunk::DoSetInt(REGID id, const int* indexes, int count, int value) {
  PARM_ENTRY(kSetInt);
  if (row) {
    GcParmCall call{.id = id, .indexes = indexes, .count = count, .intValue = value};
    return RunParm(*row, call);
  }
  bool handled = false;
  if (!SetStoredInt(id, value, &handled)) return false;
  if (!handled && !SetIntParam(id, indexes, count, value, &handled)) return false;
  return !handled || OperationComplete(true);
}

bool CR4GcTrunk::SetIntParam(REGID id, const int* indexes, int count, int value, bool* handled) {
  *handled = true;
  switch (id) {
    case REGID_R4GcAcceptCall:
      if (m_crn == 0) return GCGSERR(), Err(15, "No call (CRN is 0) to accept");
      if (GetSubState() != DEVSUBSTATE_None)
        return GCGSERR(), Err(16, "SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
      // The substate is set before the asynchronous request goes out and put back if the library
      // refuses it. Without that reset, the next accept or asynchronous extension would be turned
      // away, because both demand DEVSUBSTATE_None.
      SetSubState(DEVSUBSTATE_R4GcInAcceptCall);
      if (gc_AcceptCall(m_crn, value, kGcAsync) != 0) return SetSubState(DEVSUBSTATE_None), GCGSERR(), ApiErr(18);
      // The timer starts only after gc_AcceptCall has taken the request, and m_acceptTimer records
      // that it was set. With m_acceptTimeout at 0 or below no timer is set.
      if (m_acceptTimeout > 0) {
        if (!SetTechTimer(kAcceptTimer, static_cast<UINT>(m_acceptTimeout * 1000))) return false;
        m_acceptTimer = true;
      }
      *handled = false;
      return SetAsyncCompletion();
    case REGID_R4GcManualRequestDNIS: {
      if (m_crn == 0) return GCGSERR(), Err(50, "No call (CRN is 0) to use gc_CallAck");
      GC_CALLACK_BLK ack{};
      ack.type = GCACK_SERVICE_DNIS;
      ack.rfu[1] = value;
      // Marked before the request is sent and taken back if it fails, because R4GcManualGetDNIS
      // reads this flag to decide whether to ask the library.
      m_manualRequest = true;
      if (gc_CallAck(m_crn, &ack, kGcAsync) < 0) return m_manualRequest = false, GCGSERR(), ApiErr(51);
      return true;
    }
    case REGID_R4GcSetupParmIDs:
      if (count != 2)
        return GCGSERR(), Err(62, "This function takes REGID, 2 arguments and a value, but %d arguments specified.", count);
      // The three values stay set, so one setup serves the inserts that follow, and R4GcFindParm
      // searches for the same two ids. m_valueSize also decides which insert is allowed:
      // R4GcInsertParmVal needs it non-zero, R4GcInsertParmRef needs it to be 0.
      m_setId = static_cast<uint16_t>(indexes[0]);
      m_parmId = static_cast<uint16_t>(indexes[1]);
      m_valueSize = static_cast<uint8_t>(value);
      return true;
    case REGID_R4GcInsertParmVal:
      if (m_valueSize == 0)
        return GCGSERR(), Err(70, "Value size is 0, illegal for integers. You must use R4GcSetupParmIDs with non-zero size before inserting the value");
      // Without this the entry would be added to a block the extension store owns. A borrowed
      // block is replaced by null, for which the library allocates a new block; a block of the
      // trunk's own is kept and extended.
      ForgetBorrowedBlock();
      if (gc_util_insert_parm_val(&m_parmBlock, m_setId, m_parmId, m_valueSize, static_cast<unsigned long>(value)) != 0)
        return GCGSERR(), ApiErr(61);
      return true;
    // The value picks the mode: 0 waits for the answer, anything else runs asynchronously. A
    // failed check leaves the block as it was, but once gc_Extension has been called the block is
    // deleted whether or not the call worked, so a script must build a new one for each request.
    case REGID_R4GcExtension: {
      if (count != 3)
        return GCGSERR(), Err(82, "This function takes REGID, 3 arguments and a value, but %d arguments specified.", count);
      if (!m_parmBlock)
        return GCGSERR(), Err(87, "Before you call R4GcExtension, use R4GcInsertxxx to create the GC_PARM_BLK for gc_Extension.");
      if (m_borrowedBlock)
        return GCGSERR(), Err(93, "Current GC_PARM_BLK was retrieved from the extension data storage, use R4GcInsertxxx to create the GC_PARM_BLK for gc_Extension.");
      m_extId = static_cast<uint8_t>(indexes[2]);
      const long target = AdjustTarget(indexes[0], indexes[1], 105, 107);
      if (value == 0) {
        GC_PARM_BLK* response = nullptr;
        const bool ok = gc_Extension(indexes[0], target, m_extId, m_parmBlock, &response, kGcSync) == 0;
        DeleteParmBlock();
        if (!ok) return GCGSERR(), ApiErr(84);
        // The answer is kept in category 1 under the extension id, so R4GcRetrieveLastParmBlk
        // finds it when given that id as its index. A request that brings no answer block still
        // succeeds and stores nothing.
        if (response) m_ext.SaveInfoBlock(1, m_extId, response, 0);
        return true;
      }
      if (GetSubState() != DEVSUBSTATE_None)
        return GCGSERR(), Err(102, "SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
      SetSubState(DEVSUBSTATE_R4GcExtensionInProgress);
      const bool ok = gc_Extension(indexes[0], target, m_extId, m_parmBlock, nullptr, kGcAsync) == 0;
      DeleteParmBlock();
      if (!ok) return SetSubState(DEVSUBSTATE_None), GCGSERR(), ApiErr(81);
      *handled = false;
      return SetAsyncCompletion();
    }
    case REGID_R4GcCloseBoardHandle: return CloseBoardHandle(value);
    case REGID_R4GcSendSIPNotify: return SendSipNotify();
    // handled is cleared before the call, so DoSetInt does not complete the operation after a
    // success of RequestService.
    case REGID_R4GcReqService: return *handled = false, RequestService(indexes[0], value);
    case REGID_R4GcDeleteLastQueuedOfferedBlk:
    case REGID_R4GcDeleteLastParmBlk: {
      if (id == REGID_R4GcDeleteLastParmBlk) DeleteParmBlock();
      const bool borrowed = m_borrowedBlock;
      if (!m_ext.DeleteInfoBlock(id == REGID_R4GcDeleteLastParmBlk ? 1 : 4, id == REGID_R4GcDeleteLastParmBlk ? value : static_cast<int>(m_crn)))
        return false;
      if (borrowed) m_parmBlock = nullptr, m_borrowedBlock = false, m_curParm = nullptr;
      return true;
    }
    default: *handled = false; return GCGSERR(), Err(243, "'Device RegId not supported' %s", RegIdToStr(id));
  }
}

bool CR4GcTrunk::DoSetBool(REGID id, const int*, int count, bool value) {
  PARM_ENTRY(kSetBool);
  if (row) {
    GcParmCall call{.id = id, .count = count, .boolValue = value};
    return RunParm(*row, call);
  }
  if (id == REGID_R4GcDeleteParmBlk) {
    // A borrowed block is still held by the store, so it has to be removed through the store;
    // freeing it here would leave the store with a dead pointer.
    if (m_borrowedBlock)
      return GCGSERR(), Err(85, "Last block was retrieved from the extension data storage, use R4GcDeleteLastParmBlk");
    DeleteParmBlock();
    return OperationComplete(true);
  }
  bool handled = false;
  SetStoredBool(id, value, &handled);
  return OperationComplete(true);
}

bool CR4GcTrunk::DoSetStr(REGID id, const int* indexes, int count, const char* value) {
  PARM_ENTRY(kSetStr);
  if (row) {
    GcParmCall call{.id = id, .indexes = indexes, .count = count, .textValue = value};
    return RunParm(*row, call);
  }
  switch (id) {
    case REGID_R4GcInsertParmRef: {
      if (m_valueSize != 0)
        return GCGSERR(), Err(108, "You must call R4GcSetupParmIDs with value size=0 before inserting the value");
      // The terminating zero is sent along and counts towards the limit, as the length is passed
      // in one byte: 254 characters give 255 and pass, 255 characters give 256 and fail.
      const int n = static_cast<int>(std::strlen(value)) + 1;
      if (n > 255) return GCGSERR(), Err(76, "String length is %d bytes, max is 255.", n);
      ForgetBorrowedBlock();
      if (gc_util_insert_parm_ref(&m_parmBlock, m_setId, m_parmId, static_cast<unsigned char>(n), const_cast<char*>(value)) != 0)
        return GCGSERR(), ApiErr(77);
      break;
    }
    case REGID_R4GcTraceFileName: {
      int board = -1;
      if (!BoardHandle(&board)) return false;
      // A non-empty name starts the trace and an empty one stops it. m_traceActive changes only
      // after the library call has worked.
      const int r = *value ? gc_StartTrace(board, const_cast<char*>(value)) : gc_StopTrace(board);
      if (r != 0) return GCGSERR(), ApiErr(26);
      m_traceActive = *value != '\0';
      break;
    }
    case REGID_R4GcTraceEvents: return TraceEvents(value);
    default:
      // The REGIDs left for this slot are the three MIME texts; SetMime tells them apart.
      if (!SetMime(id, value)) return false;
  }
  return OperationComplete(true);
}

// Adds raw bytes under the ids from R4GcSetupParmIDs. Unlike the string form it appends no zero,
// so all 255 bytes can be data. The size must have been set up as 0, because here the length comes
// with the call.
bool CR4GcTrunk::DoSetBin(REGID id, const int* indexes, int count, const void* data, int length) {
  PARM_ENTRY(kSetBin);
  if (row) {
    GcParmCall call{.id = id, .indexes = indexes, .count = count, .data = data, .dataLength = length};
    return RunParm(*row, call);
  }
  if (length <= 0) return GCGSERR(), Err(63, "The number of bytes specified for source buffer is 0");
  if (m_valueSize != 0)
    return GCGSERR(), Err(65, "You must call R4GcSetupParmIDs with data size=0 before inserting the data");
  if (length > 255) return GCGSERR(), Err(76, "String length is %d bytes, max is 255.", length);
  ForgetBorrowedBlock();
  if (gc_util_insert_parm_ref(&m_parmBlock, m_setId, m_parmId, static_cast<unsigned char>(length), const_cast<void*>(data)) != 0)
    return GCGSERR(), ApiErr(66);
  return OperationComplete(true);
}

// A block from the store belongs to the store: it is forgotten, not freed.
bool CR4GcTrunk::ForgetBorrowedBlock() {
  // The current entry points into the block, so it is dropped together with it. A block the trunk
  // built itself is not touched, and inserts go on adding to it.
  if (m_borrowedBlock) m_parmBlock = nullptr, m_borrowedBlock = false, m_curParm = nullptr;
  return true;
}

// The requests that read an entry come through here, so R4GcFindParm or R4GcNextParm must have
// found one first. code is the error number of the calling request.
bool CR4GcTrunk::CurrentParm(int code, GC_PARM_DATA** parm) {
  if (!m_curParm) return GCGSERR(), Err(code, "GC_PARM_DATA is NULL");
  *parm = m_curParm;
  return true;
}

// The MIME texts and the block that carries them belong to this trunk, so
// that another trunk's body cannot replace what this trunk's block points to.
bool CR4GcTrunk::SetMime(REGID id, const char* text) {
  try {
    // Type and header are only stored; nothing is built until the body arrives. A script must
    // therefore set them before the body, as a type set afterwards counts only for the next body.
    // An empty type or header leaves its entry out.
    if (id == REGID_R4GcIpMimeType) return m_mimeType = text, true;
    if (id == REGID_R4GcIpMimeHeader) return m_mimeHeader = text, true;
    m_mimeBody = text;
  } catch (const std::bad_alloc&) {
    const int code = id == REGID_R4GcIpMimeType ? 177 : id == REGID_R4GcIpMimeHeader ? 178 : 179;
    return GCGSERR(), Err(code, "Not enough memory to allocate string");
  }
  // The insert calls add to an existing block, so the old one is deleted and the pointer set to
  // null; otherwise the entries of a second body would follow those of the first.
  gc_util_delete_parm_blk(m_mimeBlock);
  m_mimeBlock = nullptr;
  auto text255 = [](const std::string& s) { return static_cast<unsigned char>(std::min<size_t>(s.size() + 1, 255)); };
  if (!m_mimeType.empty())
    gc_util_insert_parm_ref(&m_mimeBlock, 0x301E, 3, text255(m_mimeType), m_mimeType.data());
  if (!m_mimeHeader.empty())
    gc_util_insert_parm_ref(&m_mimeBlock, 0x301E, 4, text255(m_mimeHeader), m_mimeHeader.data());
  gc_util_insert_parm_val(&m_mimeBlock, 0x301E, 2, sizeof(unsigned long), m_mimeBody.size());
  const void* body = m_mimeBody.data();
  // The entry holds the address of the body, not its text, so a body longer than the 255 bytes of
  // one entry can be passed; its size travels in the entry before. m_mimeBody must therefore stay
  // unchanged for as long as the block is in use.
  gc_util_insert_parm_ref(&m_mimeBlock, 0x301E, 5, sizeof body, &body);
  ForgetBorrowedBlock();
  // Nested in the same way: the current block receives only the address of m_mimeBlock, which must
  // outlive its use there.
  const void* block = m_mimeBlock;
  if (gc_util_insert_parm_ref(&m_parmBlock, 0x301E, 1, sizeof block, &block) != 0) return GCGSERR(), ApiErr(179);
  return true;
}

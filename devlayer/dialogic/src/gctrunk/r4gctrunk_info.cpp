// CR4GcTrunk: the information that events carry and the trunk keeps for the
// application: signalling information, call information, information
// elements, layer-2 frames, billing, the detected media type, the blocks of
// offered, answered, connected and call-information events, and the data of
// extension events with the values asked of the remote side.
#include <algorithm>
#include <cstring>
#include <string>

#include "gcinternal.h"
#include "r4gctrunk.h"

namespace {

constexpr int kCallInfoIes = U_IES;
constexpr int kCallInfoMediaType = CONNECT_TYPE;  // after GCEV_MEDIADETECTED: the media found
constexpr int kScratchSize = 1024;

// What a convenience request's answer becomes.
enum class Answer { kText, kBytes, kCapability, kH221, kRtcp };
struct ConvenienceAnswer {
  uint16_t set, parm;
  Answer answer;
};
constexpr ConvenienceAnswer kAnswers[] = {
    {IPSET_CAPABILITY, 2, Answer::kCapability}, {IPSET_VENDORINFO, 1, Answer::kH221},
    {IPSET_VENDORINFO, 2, Answer::kText},       {IPSET_VENDORINFO, 3, Answer::kText},
    {IPSET_NONSTANDARDDATA, 1, Answer::kBytes}, {IPSET_NONSTANDARDDATA, 2, Answer::kText},
    {IPSET_CALLINFO, 2, Answer::kText},         {IPSET_CALLINFO, 4, Answer::kText},
    {IPSET_CALLINFO, 3, Answer::kBytes},        {IPSET_CALLINFO, 5, Answer::kRtcp},
};

}  // namespace

// Signalling information of the event, kept when queueing is on.
bool CR4GcTrunk::SaveSigInfo(const METAEVENT& meta) {
  if (m_sigInfoBufCount < 1) return true;
  METAEVENT copy = meta;
  if (gc_GetSigInfo(GetLineDevHandle(), m_sigInfo.data(), m_sigInfoId, &copy) != 0) return GCERR(), ApiErr(29);
  if (!m_queueSigInfo) return true;
  return m_ext.SaveInfoBlock(CGcExtensionData::kSigInfoCategory, static_cast<int>(meta.evttype), m_sigInfo.data(),
                             kGcInfoSize);
}

// The event's information: its signalling information where the profile
// keeps some, else the call's information elements.
bool CR4GcTrunk::StoreEventInfo(const METAEVENT& meta) {
  if (m_sigInfoBufCount >= 1) return SaveSigInfo(meta);
  if (m_crn == 0) return false;
  char scratch[kScratchSize] = {};
  if (gc_GetCallInfo(m_crn, kCallInfoIes, scratch) != 0) return GCERR(), ApiErr(28);
  std::memcpy(m_callInfo.data(), scratch, kGcInfoSize);
  return true;
}

bool CR4GcTrunk::CollectIncomingSigInfo(const METAEVENT& meta) {
  if (m_sigInfoBufCount > 0) return SaveSigInfo(meta);
  GCERR(), Warn(117, "Can't collect incoming SigInfo, set SigInfoBufCount in Profile to 1 or more");
  return false;
}

// A queued block of an event, when the event carries one.
bool CR4GcTrunk::SaveEventBlock(int category, const METAEVENT& meta) {
  if (!meta.extevtdatap) return true;
  return m_ext.SaveInfoBlock(category, static_cast<int>(meta.crn), meta.extevtdatap, 0);
}

void CR4GcTrunk::StoreEndOfCallInfo(const METAEVENT& meta) {
  if (m_storeBilling && m_crn != 0) {
    char billing[kScratchSize] = {};
    if (gc_GetBilling(m_crn, billing) != 0) {
      GCERR(), ApiErr(81);
      return;
    }
    std::memcpy(m_billing, billing, sizeof m_billing - 1);
    m_billing[sizeof m_billing - 1] = '\0';
  }
  if (m_storeEndOfCall && !m_endOfCallStored) m_endOfCallStored = StoreEventInfo(meta);
}

bool CR4GcTrunk::OnNotify(const METAEVENT& meta) {
  if (!m_storeNotify) return true;
  if (m_sigInfoBufCount > 0) return SaveSigInfo(meta);
  if (gc_GetInfoElem(GetLineDevHandle(), &m_ieBlock) != 0) return GCERR(), ApiErr(28);
  return true;
}

bool CR4GcTrunk::OnFacility(const METAEVENT& meta) {
  if (!m_storeFacility) return true;
  const bool stored = StoreEventInfo(meta);
  if (m_sigInfoBufCount > 0 && m_terminateOnFacility && GetState() == DEVSTATE_Calling)
    return To(DEVSTATE_Connected, __LINE__);
  return stored;
}

// The frame's own bytes, as long as the frame says it is.
bool CR4GcTrunk::OnL2Frame() {
  GC_L2_BLK frame{};
  if (gc_GetFrame(GetLineDevHandle(), &frame) != 0) return GCERR(), ApiErr(25);
  m_frame.fill(0);
  std::memcpy(m_frame.data(), frame.data, std::min<size_t>(frame.length, sizeof frame.data));
  return true;
}

bool CR4GcTrunk::OnMediaDetected() {
  if (m_useDxDialCPA) return GCERR(), Warn(105, "Got Media Detected event but UseDxDialCPA is true\n"), true;
  char scratch[kScratchSize] = {};
  if (gc_GetCallInfo(m_crn, kCallInfoMediaType, scratch) != 0) return GCERR(), ApiErr(28);
  m_mediaType = static_cast<unsigned char>(scratch[0]);
  return true;
}

bool CR4GcTrunk::OnExtension(const METAEVENT& meta) {
  auto* ext = static_cast<const EXTENSIONEVTBLK*>(meta.extevtdatap);
  if (!ext) return GCERR(), Err(131, "Got extension event but no extension data");
  if (GetSubState() == DEVSUBSTATE_R4GcConvenienceExtensionInProgress && ext->ext_id == m_extId) {
    m_extId = 0;
    SetSubState(DEVSUBSTATE_None);
    return RetrieveConvenienceData(const_cast<GC_PARM_BLK*>(&ext->parmblk));
  }
  const bool saved = m_ext.SaveInfoBlock(1, ext->ext_id, &ext->parmblk, 0);
  if (GetSubState() == DEVSUBSTATE_R4GcExtensionInProgress &&
      (meta.evttype == GCEV_EXTENSIONCMPLT || ext->ext_id == m_extId)) {
    m_extId = 0;
    SetSubState(DEVSUBSTATE_None);
    return OperationComplete(saved);
  }
  return true;
}

// The value the remote side gave for the pending convenience request
// completes it: as text, bytes, or copied into the IP record of its pair.
bool CR4GcTrunk::RetrieveConvenienceData(GC_PARM_BLK* block) {
  const GC_PARM_DATA* p = gc_util_find_parm(block, m_convenienceSet, m_convenienceParm);
  if (!p) {
    GCERR(), Err(168, "Requested convenience data (set 0x%x, parm 0x%x) not found in the EXTENSION event data",
                 m_convenienceSet, m_convenienceParm);
    return OperationComplete(false);
  }
  const ConvenienceAnswer* a = nullptr;
  for (const ConvenienceAnswer& r : kAnswers)
    if (r.set == p->set_ID && r.parm == p->parm_ID) a = &r;
  if (!a) return false;
  if (a->answer == Answer::kText)
    return OperationCompleteStr(true, std::string(reinterpret_cast<const char*>(p->value_buf), p->value_size).c_str());
  if (a->answer == Answer::kBytes) return OperationCompleteBin(true, p->value_buf, p->value_size);
  void* record = a->answer == Answer::kCapability ? static_cast<void*>(&m_ipCap)
                 : a->answer == Answer::kH221     ? static_cast<void*>(&m_h221)
                                                  : static_cast<void*>(&m_rtcp);
  const int size = a->answer == Answer::kCapability ? sizeof m_ipCap : a->answer == Answer::kH221 ? sizeof m_h221 : sizeof m_rtcp;
  if (p->value_size != size) {
    GCERR(), Err(169, "Cannot retrieve the structure information, parm size=%d, struct size is %d", p->value_size, size);
    return OperationComplete(false);
  }
  std::memcpy(record, p->value_buf, static_cast<size_t>(size));
  return OperationCompleteBool(true, true);
}

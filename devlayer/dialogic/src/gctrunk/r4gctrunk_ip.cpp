// CR4GcTrunk: the IP records the trunk keeps (capability, RTCP, H.221,
// registration, authentication), the requests that send them or build and
// send the usual IP blocks in one step, and the values asked of the remote
// side of a call.
#include <cstddef>
#include <cstring>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "sharedboard.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

namespace {

// Gives the application access to IP parameters through records kept in the trunk and one current
// parameter block, m_parmBlock. IpParms ties an id and its direction to a handler. Setters fill
// the records, InsertRecord places one in the block, and a sending request passes the block to the
// library and deletes it, so a block serves for one send. SendCapability, SendIpText,
// SendUserInput and SwitchT38 build and send in one step. AskRemote asks for a value that comes
// later: it leaves the substate, the extension id and the pair with which OnExtension and
// RetrieveConvenienceData complete the operation.
constexpr int kTargetLineDevice = 12;
constexpr int kTargetCall = 16;

// The record of a (set, parm) pair and the code of a refused insertion.
struct RecordRow {
  uint16_t set, parm;
  // Reported when the library refuses the insertion, so the error tells which record it was.
  int insertCode;
};
// InsertRecord chooses the record by set in a chain of its own whose last branch is m_auth. A row
// with a new set needs a branch there too, or the authentication record would be inserted for it.
// Both IPSET_CONFIG rows use m_auth.
constexpr RecordRow kRecords[] = {
    {IPSET_CAPABILITY, 2, 91}, {IPSET_VENDORINFO, 1, 101}, {IPSET_CALLINFO, 5, 100},
    {IPSET_REG_INFO, 3, 106},  {IPSET_CONFIG, 5, 205},     {IPSET_CONFIG, 6, 205},
};

// The remote values a convenience get asks for.
struct ConvenienceRow {
  REGID id;
  uint16_t set, parm;
};
// The pair is also looked up in kAnswers when the answer arrives. A pair without a row there would
// make RetrieveConvenienceData return without completing the operation.
constexpr ConvenienceRow kConvenience[] = {
    {REGID_R4GcIpDisplay, IPSET_CALLINFO, 2},         {REGID_R4GcIpPhoneList, IPSET_CALLINFO, 4},
    {REGID_R4GcIpNonStandardDataObjId, IPSET_NONSTANDARDDATA, 2},
    {REGID_R4GcIpVendorProductId, IPSET_VENDORINFO, 2}, {REGID_R4GcIpVendorVersionId, IPSET_VENDORINFO, 3},
    {REGID_R4GcIpUserUserInfo, IPSET_CALLINFO, 3},    {REGID_R4GcIpNonStandardDataData, IPSET_NONSTANDARDDATA, 1},
    {REGID_R4GcIpLocalCapability, IPSET_CAPABILITY, 2}, {REGID_R4GcIpRtcpInfo, IPSET_CALLINFO, 5},
    {REGID_R4GcIpH221NonStd, IPSET_VENDORINFO, 1},
};

// The RTCP values in the order of their REGIDs, by offset: the record is
// packed.
constexpr size_t kRtcpFields[] = {
    offsetof(IP_RTCP_HALF, FractionLost), offsetof(IP_RTCP_HALF, CumulativeLost),
    offsetof(IP_RTCP_HALF, SequenceNumber), offsetof(IP_RTCP_HALF, TimeStamp),
    offsetof(IP_RTCP_HALF, TxPackets), offsetof(IP_RTCP_HALF, TxOctets), offsetof(IP_RTCP_HALF, SendIndication)};

}  // namespace

// Lists the handler for each id and direction. One id can appear for both: setting
// REGID_R4GcIpDisplay sends a text, getting it asks the remote side. The number is the count of
// indexes, with 1 on the RTCP values for the choice of side; the rows with -1 have handlers that
// check call.count themselves.
std::span<const GcParmRow> CR4GcTrunk::IpParms() {
  // Static, because the returned span points into the table and has to stay valid after the
  // return.
  static const GcParmRow rows[] = {
      {REGID_R4GcInsertStruct, kSetInt, 0, &CR4GcTrunk::InsertRecord},
      {REGID_R4GcInsertStruct, kGetInt, 0, &CR4GcTrunk::TakeRecord},
      {REGID_R4GcSetUserInfo, kSetInt, 1, &CR4GcTrunk::SendUserInfo},
      {REGID_R4GcSetConfigData, kSetInt, -1, &CR4GcTrunk::SendConfigData},
      {REGID_R4GcIpSetAuthenticationInfo, kSetInt, 0, &CR4GcTrunk::SendAuthentication},
      {REGID_R4GcIPCapAudioCap, kSetInt, 0, &CR4GcTrunk::SetIpNumber},
      {REGID_R4GcIPCapType, kSetInt, 0, &CR4GcTrunk::SetIpNumber},
      {REGID_R4GcIPCapDirection, kSetInt, 0, &CR4GcTrunk::SetIpNumber},
      {REGID_R4GcIPCapPayload, kSetInt, 0, &CR4GcTrunk::SetIpNumber},
      {REGID_R4GcIPCapFramesPerPkt, kSetInt, 0, &CR4GcTrunk::SetIpNumber},
      {REGID_R4GcIPCapVAD, kSetInt, 0, &CR4GcTrunk::SetIpNumber},
      {REGID_R4GcIPCapAudioCap, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPCapType, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPCapDirection, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPCapPayload, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPCapFramesPerPkt, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPCapVAD, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPRTCPFractionLost, kGetInt, 1, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPRTCPCumulativeLost, kGetInt, 1, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPRTCPSequenceNumber, kGetInt, 1, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPRTCPTimeStamp, kGetInt, 1, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPRTCPTxPackets, kGetInt, 1, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPRTCPTxOctets, kGetInt, 1, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPRTCPSendIndication, kGetInt, 1, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPH221CountryCode, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPH221Extension, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPH221ManufacturerCode, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIPTBoardDevice, kGetInt, 0, &CR4GcTrunk::GetIpRecordValue},
      {REGID_R4GcIpRegisterAddressClient, kSetStr, 0, &CR4GcTrunk::SetIpText},
      {REGID_R4GcIpRegisterAddressServer, kSetStr, 0, &CR4GcTrunk::SetIpText},
      {REGID_R4GcIpAuthenticationRealm, kSetStr, 0, &CR4GcTrunk::SetIpText},
      {REGID_R4GcIpAuthenticationIdentity, kSetStr, 0, &CR4GcTrunk::SetIpText},
      {REGID_R4GcIpAuthenticationUserName, kSetStr, 0, &CR4GcTrunk::SetIpText},
      {REGID_R4GcIpAuthenticationPassword, kSetStr, 0, &CR4GcTrunk::SetIpText},
      {REGID_R4GcIpRegisterAddressTimeToLive, kSetInt, 0, &CR4GcTrunk::SetIpNumber},
      {REGID_R4GcIpRegisterAddressMaxHops, kSetInt, 0, &CR4GcTrunk::SetIpNumber},
      {REGID_R4GcIpIpCapability, kSetInt, -1, &CR4GcTrunk::SendCapability},
      {REGID_R4GcIpDisplay, kSetStr, 0, &CR4GcTrunk::SendIpText},
      {REGID_R4GcIpPhoneList, kSetStr, 0, &CR4GcTrunk::SendIpText},
      {REGID_R4GcIpUserUserInfo, kSetBin, 0, &CR4GcTrunk::SendIpText},
      {REGID_R4GcIpSendUIIMsgAlphaNumeric, kSetStr, 0, &CR4GcTrunk::SendUserInput},
      {REGID_R4GcIpT38FaxConnectOnOff, kSetInt, 0, &CR4GcTrunk::SwitchT38},
      {REGID_R4GcIpDisplay, kGetStr, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpPhoneList, kGetStr, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpNonStandardDataObjId, kGetStr, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpVendorProductId, kGetStr, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpVendorVersionId, kGetStr, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpUserUserInfo, kGetBin, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpNonStandardDataData, kGetBin, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpLocalCapability, kGetBool, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpRtcpInfo, kGetBool, 0, &CR4GcTrunk::AskRemote},
      {REGID_R4GcIpH221NonStd, kGetBool, 0, &CR4GcTrunk::AskRemote},
  };
  return rows;
}

// The IP records as an open or the make-call defaults leave them.
void CR4GcTrunk::ResetIpRecords() {
  // Replaces whatever the setters have stored since the last reset. SendCapability can later
  // change some of these values and leave the others.
  m_ipCap = IP_CAPABILITY{109, 2, 1, 255, 1, 0, {}};
  m_regAddress = IP_REGISTER_ADDRESS{};
  for (auto& text : m_authText) text.fill('\0');
  // The record holds pointers into m_authText, not copies. A text that SetIpText stores later is
  // therefore seen through m_auth at once, and the buffers must stay where they are as long as the
  // record is used.
  m_auth = IP_AUTHENTICATION{IP_AUTHENTICATION_HEADER, m_authText[0].data(), m_authText[1].data(),
                             m_authText[2].data(), m_authText[3].data()};
}

// Where a request's target id points: the library itself, the line device
// for a line-level type given 0, the current call for the call types.
long CR4GcTrunk::AdjustTarget(int type, long id, int systemWarning, int callWarning) {
  // The library as a whole has no id of its own, so a non-zero one is warned about and replaced by
  // 0.
  if (type == 0) {
    if (id != 0) GCGSERR(), Warn(systemWarning, "TargetId is not 0, will be reset to 0 for GCTGT_GCLIB_SYSTEM");
    return 0;
  }
  // For types 8 to 15 an id of 0 stands for this trunk's line. Type 12 with id 0 gives the line
  // device handle, and with id 7 it stays 7.
  if (type >= 8 && type <= 15) return id == 0 ? GetLineDevHandle() : id;
  if (type == 16 || type == 17) {
    // The call types use the current call whatever was given: type 16 with id 5 gives a warning
    // and then m_crn.
    if (id != 0) GCGSERR(), Warn(callWarning, "TargetId is not 0, will be reset to current CRN");
    return m_crn;
  }
  return id;
}

// Adds the trunk's own record for the chosen pair to the current block. The pair comes from
// m_setId and m_parmId, which must be set beforehand; the value passed with the call is not used.
bool CR4GcTrunk::InsertRecord(GcParmCall&) {
  for (const RecordRow& r : kRecords) {
    if (r.set != m_setId || r.parm != m_parmId) continue;
    void* record = r.set == IPSET_CAPABILITY   ? static_cast<void*>(&m_ipCap)
                   : r.set == IPSET_VENDORINFO ? static_cast<void*>(&m_h221)
                   : r.set == IPSET_CALLINFO   ? static_cast<void*>(&m_rtcp)
                   : r.set == IPSET_REG_INFO   ? static_cast<void*>(&m_regAddress)
                                               : static_cast<void*>(&m_auth);
    // The size has to follow the same choice as the record above, since the library reads that
    // many bytes from it.
    const auto size = static_cast<unsigned char>(r.set == IPSET_CAPABILITY   ? sizeof m_ipCap
                                                 : r.set == IPSET_VENDORINFO ? sizeof m_h221
                                                 : r.set == IPSET_CALLINFO   ? sizeof m_rtcp
                                                 : r.set == IPSET_REG_INFO   ? sizeof m_regAddress
                                                                             : sizeof m_auth);
    // A borrowed block belongs to the extension data storage, so it is let go before the insertion
    // adds to m_parmBlock.
    ForgetBorrowedBlock();
    if (gc_util_insert_parm_ref(&m_parmBlock, m_setId, m_parmId, size, record) != 0)
      return GCGSERR(), ApiErr(r.insertCode);
    return true;
  }
  return GCGSERR(), Err(92, "Unsupported SetId/ParmId combination: 0x%x and 0x%x", m_setId, m_parmId);
}

// The current entry's value into the record of its pair, as far as the
// value reaches.
bool CR4GcTrunk::TakeRecord(GcParmCall& call) {
  *call.outInt = 0;
  GC_PARM_DATA* p = nullptr;
  // There is no entry until a find or next request has chosen one.
  if (!m_curParm) return GCGSERR(), Err(97, "GC_PARM_DATA is NULL, use R4GcFindParm or R4GcNextParm");
  p = m_curParm;
  void* record = nullptr;
  size_t size = 0;
  // Three pairs can be taken back: capability, H.221 and RTCP. The registration and authentication
  // records go out through InsertRecord but cannot be filled from an entry.
  if (p->set_ID == IPSET_CAPABILITY && p->parm_ID == 2) record = &m_ipCap, size = sizeof m_ipCap;
  if (p->set_ID == IPSET_VENDORINFO && p->parm_ID == 1) record = &m_h221, size = sizeof m_h221;
  if (p->set_ID == IPSET_CALLINFO && p->parm_ID == 5) record = &m_rtcp, size = sizeof m_rtcp;
  if (!record)
    return GCGSERR(), Err(98, "Unsupported SetId/ParmId combination: 0x%x and 0x%x", p->set_ID, p->parm_ID);
  // The smaller size wins. A value of 8 bytes changes the first 8 bytes of a longer record and
  // leaves the rest as it was, while a longer value is cut at the record's end.
  std::memcpy(record, p->value_buf, std::min<size_t>(size, p->value_size));
  *call.outInt = 1;
  return true;
}

// Stores one number in a record and sends nothing. The value reaches the library when the record
// is inserted in a block and the block is sent.
bool CR4GcTrunk::SetIpNumber(GcParmCall& call) {
  const int v = call.intValue;
  switch (call.id) {
    case REGID_R4GcIPCapAudioCap: m_ipCap.capability = v; break;
    case REGID_R4GcIPCapType: m_ipCap.type = v; break;
    case REGID_R4GcIPCapDirection: m_ipCap.direction = v; break;
    case REGID_R4GcIPCapPayload: m_ipCap.payload_type = v; break;
    case REGID_R4GcIPCapFramesPerPkt: m_ipCap.frames_per_pkt = v; break;
    case REGID_R4GcIPCapVAD: m_ipCap.VAD = static_cast<uint16_t>(v); break;
    case REGID_R4GcIpRegisterAddressTimeToLive: m_regAddress.time_to_live = v; break;
    // Two registration numbers share this handler, and max hops is the one left for the default. A
    // new id registered for SetIpNumber needs its own case, or it would change max_hops.
    default: m_regAddress.max_hops = v;
  }
  return true;
}

bool CR4GcTrunk::GetIpRecordValue(GcParmCall& call) {
  int& out = *call.outInt;
  // Index 1 picks the local half of the RTCP record, and other indexes the remote half. The choice
  // matters just for the RTCP values in the default case.
  const IP_RTCP_HALF& half = call.Index() == 1 ? m_rtcp.local : m_rtcp.remote;
  switch (call.id) {
    case REGID_R4GcIPCapAudioCap: return out = m_ipCap.capability, true;
    case REGID_R4GcIPCapType: return out = m_ipCap.type, true;
    case REGID_R4GcIPCapDirection: return out = m_ipCap.direction, true;
    case REGID_R4GcIPCapPayload: return out = m_ipCap.payload_type, true;
    case REGID_R4GcIPCapFramesPerPkt: return out = m_ipCap.frames_per_pkt, true;
    case REGID_R4GcIPCapVAD: return out = m_ipCap.VAD, true;
    case REGID_R4GcIPH221CountryCode: return out = m_h221.country_code, true;
    case REGID_R4GcIPH221Extension: return out = m_h221.extension, true;
    case REGID_R4GcIPH221ManufacturerCode: return out = m_h221.manufacturer_code, true;
    case REGID_R4GcIPTBoardDevice: return GCGSERR(), Err(171, "Obsolete, use R4GcOpenNewBoardHandle");
    default: {
      uint32_t v = 0;
      // The id's distance from the first RTCP id picks the offset: FractionLost is 0, TimeStamp is
      // 3. The ids must therefore stay consecutive and in the order of kRtcpFields. The bytes are
      // copied because a field of a packed record need not be aligned for a direct read.
      std::memcpy(&v, reinterpret_cast<const char*>(&half) + kRtcpFields[call.id - REGID_R4GcIPRTCPFractionLost], sizeof v);
      return out = static_cast<int>(v), true;
    }
  }
}

// Stores a registration address or an authentication text, bounded by the size of its buffer.
bool CR4GcTrunk::SetIpText(GcParmCall& call) {
  switch (call.id) {
    case REGID_R4GcIpRegisterAddressClient:
      return Ovstrcpy(m_regAddress.reg_client, call.textValue, sizeof m_regAddress.reg_client);
    case REGID_R4GcIpRegisterAddressServer:
      return Ovstrcpy(m_regAddress.reg_server, call.textValue, sizeof m_regAddress.reg_server);
    default:
      // The four texts are indexed by distance from the realm: realm 0, identity 1, user name 2,
      // password 3. ResetIpRecords points m_auth at the buffers in this order, so ids and buffers
      // have to stay in step.
      return Ovstrcpy(m_authText[call.id - REGID_R4GcIpAuthenticationRealm].data(), call.textValue, kGcAuthTextSize);
  }
}

// The sending requests: the current block goes out and is deleted
// whatever the library answers.
bool CR4GcTrunk::SendUserInfo(GcParmCall& call) {
  if (!m_parmBlock)
    return GCGSERR(), Err(88, "Before you call R4GcSetUserInfo, use R4GcInsertxxx to create the GC_PARM_BLK for gc_SetUserInfo.");
  // This request deletes the block it sends, and a borrowed one belongs to the extension data
  // storage.
  if (m_borrowedBlock)
    return GCGSERR(), Err(94, "Current GC_PARM_BLK was retrieved from the extension data storage, use R4GcInsertxxx to create the GC_PARM_BLK for gc_SetUserInfo.");
  const int type = call.Index();
  if (type != kTargetLineDevice && type != kTargetCall) return GCGSERR(), Err(90, "Target %d not supported", type);
  // The type alone settles the target: the line device, or the current call. The value of the
  // request is passed on as the duration argument of gc_SetUserInfo.
  const long target = type == kTargetLineDevice ? GetLineDevHandle() : m_crn;
  const bool ok = gc_SetUserInfo(type, target, m_parmBlock, call.intValue) == 0;
  // Deleted before the result is looked at, so a failed send does not leave its entries in the
  // block for the next one.
  DeleteParmBlock();
  return ok || (GCGSERR(), ApiErr(103));
}

// Sends the current block as configuration data. The four indexes are, in order, the target type,
// the target id and two arguments handed on to gc_SetConfigData; the value goes last.
bool CR4GcTrunk::SendConfigData(GcParmCall& call) {
  if (call.count != 4)
    return GCGSERR(), Err(188, "This function takes REGID, 4 arguments and a value, but %d arguments specified.", call.count);
  if (!m_parmBlock) return GCGSERR(), Err(189, "Before you call R4GcSetConfigData, use R4GcInsertxxx to create the GC_PARM_BLK.");
  if (m_borrowedBlock)
    return GCGSERR(), Err(190, "Current GC_PARM_BLK was retrieved from the extension data storage, use R4GcInsertxxx to create the GC_PARM_BLK.");
  const int type = call.indexes[0];
  long target = call.indexes[1];
  // For types 8 to 15 an id of -1 asks for the board. It is replaced by the board's handle before
  // AdjustTarget runs, which changes just an id of 0 for these types. Type 9 with -1 thus goes to
  // the board, and with 0 to the line.
  if (type >= 8 && type <= 15 && target == -1) {
    int board = -1;
    // Without a board handle nothing can be sent, but the block is deleted here as it is after a
    // send.
    if (!BoardHandle(&board)) return DeleteParmBlock(), false;
    target = board;
  }
  target = AdjustTarget(type, target, 191, 192);
  long request = 0;
  const bool ok = gc_SetConfigData(type, target, m_parmBlock, call.indexes[2], call.indexes[3], &request,
                                   static_cast<unsigned long>(call.intValue)) == 0;
  DeleteParmBlock();
  return ok || (GCGSERR(), ApiErr(193));
}

bool CR4GcTrunk::SendAuthentication(GcParmCall& call) {
  bool ok;
  {
    // The lock covers the library call alone. It is released at the end of this scope, before the
    // block is deleted and an error is reported.
    CCritSecLock lock(g_globalCallLock);
    ok = gc_SetAuthenticationInfo(9, call.intValue, m_parmBlock) == 0;
  }
  DeleteParmBlock();
  return ok || (GCGSERR(), ApiErr(203));
}

// One-step IP requests: the block is built, sent to the line device and
// deleted.
bool CR4GcTrunk::SendOwnBlock(int type, long target, int sendCode) {
  const bool ok = gc_SetUserInfo(type, target, m_parmBlock, 0) == 0;
  DeleteParmBlock();
  return ok || (GCGSERR(), ApiErr(sendCode));
}

// Updates the capability record and sends it to the line device. The value is the capability
// itself, and up to five indexes fill the other fields.
bool CR4GcTrunk::SendCapability(GcParmCall& call) {
  if (call.count >= 6)
    return GCGSERR(), Err(142, "This function takes REGID, less then 6 arguments and a value, but %d arguments specified.", call.count);
  m_ipCap.capability = call.intValue;
  int32_t* fields[] = {&m_ipCap.type, &m_ipCap.direction, &m_ipCap.payload_type, &m_ipCap.frames_per_pkt};
  // The indexes are taken in order and missing ones leave their field as it was. With indexes 3
  // and 1 and the value 4, capability becomes 4, type 3 and direction 1, while the payload type,
  // the frames per packet and VAD keep earlier values.
  for (int i = 0; i < call.count && i < 4; ++i) *fields[i] = call.indexes[i];
  // VAD is handled apart from the loop because it is a 16-bit field and the array points to 32-bit
  // ones.
  if (call.count == 5) m_ipCap.VAD = static_cast<uint16_t>(call.indexes[4]);
  ForgetBorrowedBlock();
  if (gc_util_insert_parm_ref(&m_parmBlock, IPSET_CAPABILITY, 2, sizeof m_ipCap, &m_ipCap) != 0 || !m_parmBlock)
    return GCGSERR(), ApiErr(143);
  return SendOwnBlock(kTargetLineDevice, GetLineDevHandle(), 144);
}

// Sends a display text, a phone list or user-to-user bytes as call information. The table gives
// each its parameter, its longest length and its own error codes.
bool CR4GcTrunk::SendIpText(GcParmCall& call) {
  struct TextRow {
    REGID id;
    int parm, max, tooLong, insertCode, sendCode;
  };
  static constexpr TextRow kRows[] = {{REGID_R4GcIpDisplay, 2, 127, 132, 133, 134},
                                      {REGID_R4GcIpUserUserInfo, 3, 131, 136, 137, 138},
                                      {REGID_R4GcIpPhoneList, 4, 31, 139, 140, 141}};
  const TextRow& r = call.id == REGID_R4GcIpDisplay ? kRows[0] : call.id == REGID_R4GcIpUserUserInfo ? kRows[1] : kRows[2];
  // The binary request arrives without a text, and that tells bytes from text below.
  const bool bytes = call.textValue == nullptr;
  const int length = bytes ? call.dataLength : static_cast<int>(std::strlen(call.textValue));
  // Bytes need a positive length. An empty text is accepted, as its terminator still gives one
  // byte to send.
  if (bytes && length <= 0) return GCGSERR(), Err(135, "The number of bytes specified for source buffer is 0");
  if (length > r.max) {
    if (bytes) return GCGSERR(), Err(r.tooLong, "Info length is %d bytes, max is %d.", length, r.max);
    return GCGSERR(), Err(r.tooLong, "String length is %d bytes, max is %d.", length, r.max);
  }
  ForgetBorrowedBlock();
  void* value = bytes ? const_cast<void*>(call.data) : const_cast<char*>(call.textValue);
  // A text is sent with its terminator, bytes exactly as given. The longest display text, 127
  // characters, takes 128 bytes, and the longest byte value is 131, so each fits the one-byte
  // size.
  const auto size = static_cast<unsigned char>(bytes ? length : length + 1);
  if (gc_util_insert_parm_ref(&m_parmBlock, IPSET_CALLINFO, static_cast<uint16_t>(r.parm), size, value) != 0 || !m_parmBlock)
    return GCGSERR(), ApiErr(r.insertCode);
  return SendOwnBlock(kTargetLineDevice, GetLineDevHandle(), r.sendCode);
}

// Sends text to the remote side of the current call as user input. The block takes two entries,
// the message kind and then the text, and goes out as a synchronous extension request.
bool CR4GcTrunk::SendUserInput(GcParmCall& call) {
  if (m_crn == 0) return GCGSERR(), Err(148, "No call (CRN is 0) to use Set_R4GcIpSendUIIMsgAlphaNumeric");
  // The size travels in one byte: a longer text cannot be sent whole.
  const int length = static_cast<int>(std::strlen(call.textValue)) + 1;
  // The terminator is counted: 254 characters give 255 and pass, 255 characters give 256 and are
  // refused.
  if (length > 255) return GCGSERR(), Err(146, "String length is %d bytes, max is 255.", length);
  ForgetBorrowedBlock();
  if (gc_util_insert_parm_val(&m_parmBlock, IPSET_MSG_Q931, 0, 4, 4) != 0 || !m_parmBlock)
    return GCGSERR(), ApiErr(145);
  // The first entry is already in the block. If the text cannot follow, the block is deleted so
  // that the next request does not start with half a message.
  if (gc_util_insert_parm_ref(&m_parmBlock, IPSET_H245_USERINPUT, 21, static_cast<unsigned char>(length),
                              const_cast<char*>(call.textValue)) != 0)
    return DeleteParmBlock(), GCGSERR(), ApiErr(146);
  const bool ok = gc_Extension(kTargetCall, m_crn, IPEXTID_SENDMSG, m_parmBlock, nullptr, kGcSync) == 0;
  DeleteParmBlock();
  return ok || (GCGSERR(), ApiErr(147));
}

// Switches the call's media device to or from T.38 fax. It builds a block of its own, so entries
// collected in m_parmBlock are neither sent nor lost.
bool CR4GcTrunk::SwitchT38(GcParmCall& call) {
  if (m_crn == 0) return GCGSERR(), Err(174, "No call (CRN is 0) for T38FaxConnect/Disconnect");
  int media = -1;
  // The record names the media device, so its handle is fetched first; without it nothing is
  // built.
  if (gc_GetResourceH(GetLineDevHandle(), &media, GC_MEDIADEVICE) != 0) return GCGSERR(), ApiErr(173);
  IP_T38_SWITCH record{0x0100, media, call.intValue, 1};
  GC_PARM_BLK* block = nullptr;
  // The sign of the value picks the direction: 0 or more selects parameter 1, a negative value
  // parameter 2. The value itself also goes into the record.
  if (gc_util_insert_parm_ref(&block, IPSET_T38, call.intValue >= 0 ? 1 : 2, sizeof record, &record) != 0)
    return GCGSERR(), ApiErr(175);
  const bool ok = gc_SetUserInfo(kTargetCall, m_crn, block, 0) == 0;
  gc_util_delete_parm_blk(block);
  return ok || (GCGSERR(), ApiErr(176));
}

// A convenience get: the value is asked of the remote side and arrives
// with the extension completion.
bool CR4GcTrunk::AskRemote(GcParmCall& call) {
  // A Boolean get starts out false, so a refusal below does not leave an old true in the caller's
  // variable.
  if (call.outBool) *call.outBool = false;
  const ConvenienceRow* row = nullptr;
  // The row is used below without a test, so each id that IpParms gives to AskRemote must have one
  // in kConvenience.
  for (const ConvenienceRow& r : kConvenience)
    if (r.id == call.id) row = &r;
  if (m_crn == 0) return GCGSERR(), Err(153, "No call (CRN is 0) to use IP convenience get function");
  // The answer is recognised by the substate, so the request can start just when no other
  // operation is using it.
  if (GetSubState() != DEVSUBSTATE_None)
    return GCGSERR(), Err(149, "SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
  ForgetBorrowedBlock();
  // The entry carries no value: its pair alone names what is wanted.
  if (gc_util_insert_parm_ref(&m_parmBlock, row->set, row->parm, 0, nullptr) != 0 || !m_parmBlock)
    return GCGSERR(), ApiErr(150);
  // The substate, the extension id and the pair are set before the request goes out, because
  // OnExtension needs them to recognise the answer. Set afterwards, they could come too late for a
  // quick one.
  if (!SetSubState(DEVSUBSTATE_R4GcConvenienceExtensionInProgress))
    return DeleteParmBlock(), GCGSERR(), Err(151, "Cannot set DEVSUBSTATE_R4GcConvenienceExtensionInProgress");
  m_extId = IPEXTID_GETINFO;
  m_convenienceSet = row->set;
  m_convenienceParm = row->parm;
  const bool ok = gc_Extension(kTargetCall, m_crn, IPEXTID_GETINFO, m_parmBlock, nullptr, kGcAsync) == 0;
  DeleteParmBlock();
  // No answer will come for a refused request. The substate is cleared, or it would turn away the
  // next operation.
  if (!ok) return SetSubState(DEVSUBSTATE_None), GCGSERR(), ApiErr(152);
  // The return from here is not the end of the get: RetrieveConvenienceData completes it when the
  // value arrives.
  call.completesItself = true;
  // The caller's variable is registered for the later result. The Boolean gets just report
  // success; their value is copied into m_ipCap, m_rtcp or m_h221, from which GetIpRecordValue
  // reads it. Texts and bytes go to the caller's buffer.
  if (call.outBool) return SetAsyncResultBool(call.outBool);
  if (call.text) return SetAsyncResultStr(call.text, call.size, call.length);
  return SetAsyncResultBin(call.bin, call.size, call.length);
}

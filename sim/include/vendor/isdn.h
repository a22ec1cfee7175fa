// The ISDN primary-rate call-control library: line devices, calls by call
// reference number (CRN), information elements, layer 2.
#pragma once
#include <cstdint>

extern "C" {

// Call set-up values (one byte each unless said otherwise), packed: the
// fields lie at the byte offsets the boards' protocols read.
#pragma pack(push, 1)
struct MAKECALL_BLK {
  // Byte offsets run on without gaps: the five bearer bytes fill 0 to 4, the destination fields 5
  // to 40, the origination number 43 to 74 and its sub-number 77 to 108. Inserting, widening or
  // reordering a field shifts all that follow it.
  struct {
    uint8_t BC_xfer_cap;
    uint8_t BC_xfer_mode;
    uint8_t BC_xfer_rate;
    uint8_t usrinfo_layer1_protocol;
    uint8_t usr_rate;
    uint8_t destination_number_type;
    uint8_t destination_number_plan;
    uint8_t destination_sub_number_type;
    uint8_t destination_sub_number_plan;
    char destination_sub_phone_number[32];
    uint8_t origination_number_type;
    uint8_t origination_number_plan;
    // cc_MakeCall takes a zero first byte as no number given. It copies all 32 bytes into a
    // 33-byte buffer, so a number that fills the field needs no terminator here.
    char origination_phone_number[32];
    uint8_t origination_sub_number_type;
    uint8_t origination_sub_number_plan;
    char origination_sub_phone_number[32];
    uint8_t facility_feature_service;
    uint8_t facility_coding_value;
    uint8_t protocol[16];  // from byte 111: completion point and the protocol's own words
  } isdn;
};
#pragma pack(pop)
// The sum is 5 + 4 + 32 + 2 + 32 + 2 + 32 + 2 + 16 = 127. Padding or a changed field stops the
// build instead of silently moving the protocol's bytes.
static_assert(sizeof(MAKECALL_BLK) == 127);

struct WAITCALL_BLK {
  uint32_t flags;
  uint32_t rfu;
};

struct PARM_INFO {
  // One byte can count to 255 at most, one less than the array below holds.
  uint8_t parmdatalen;
  uint8_t parmdata[256];
};

struct DLINK {
  uint8_t sapi;
  uint8_t ces;
};

// A layer-2 frame: access point, endpoint, the data length and the data.
struct L2_BLK {
  uint8_t sapi;
  uint8_t ces;
  // This block lies outside the packed region, but two single bytes put the length at offset 2 and
  // the data at 4 without padding, 258 bytes in all.
  uint16_t length;
  uint8_t data[254];
};

// A message outside any call: the same with 32-bit access point and endpoint.
struct NONCRN_BLK {
  int32_t sapi;
  int32_t ces;
  // The two 32-bit fields move the length to offset 8 and the data to 10, so this block and L2_BLK
  // cannot be cast to one another.
  uint16_t length;
  uint8_t data[254];
};

struct TERM_BLK {
  uint8_t term_type;
  uint8_t rfu[5];
};

int cc_FacilityReq(long crn, void* facilityp, unsigned long mode);
int cc_GetANI(long crn, char* anibuf);
int cc_GetBilling(long crn, char* billing_buf);
int cc_GetCallInfo(long crn, int info_id, char* valuep);
int cc_GetInfoElem(int linedev, void* iep);
// This and the other readers of event data take the data block of an event, not a call or a device
// handle.
int cc_GetCRN(long* crn_ptr, void* evtdatap);
// The buffer's size is not passed, so the caller must provide room for all the digits and the
// terminator.
int cc_GetDNIS(long crn, char* dnis);
int cc_GetEvtMsk(int linedev, unsigned long* maskp);
int cc_GetSigInfo(char* valuep, int info_type, void* evtdatap);
int cc_GetVoiceH(int linedev, int* voiceh);
int cc_GetNetH(int linedev, int* neth);
int cc_GetParm(int linedev, int parm_id, int32_t* valuep);
int cc_GetUsrAttr(int linedev, long* usr_attrp);
int cc_GetVer(int linedev, unsigned int* major_ptr, unsigned int* minor_ptr);
int cc_GetLineDev(int* linedev_ptr, void* evtdata_ptr);
int cc_AcceptCall(long crn, int rings, unsigned long mode);
int cc_AnswerCall(long crn, int rings, unsigned long mode);
int cc_CRN2LineDev(long crn, int* linedevp);
int cc_CallProgress(long crn, int indicator);
int cc_CallState(long crn, int* state_ptr);
int cc_Close(int linedev);
int cc_Congestion(long crn, int type);
int cc_DropCall(long crn, int cause, unsigned long mode);
int cc_FacilityAck(long crn, void* facilityp);
int cc_FacilityRej(long crn, void* facilityp, int cause);
// The new call's number goes to crn_buf only on success; after a failure the buffer keeps its old
// content.
int cc_MakeCall(int linedev, long* crn_buf, char* phone_num, MAKECALL_BLK* makecallp, int timeout, unsigned long mode);
int cc_Open(int* linedevbuf, char* dev_name, int rfu);
int cc_ReleaseCall(long crn);
int cc_ReqANI(long crn, char* anibuf, int req_type, unsigned long mode);
int cc_ResultValue(void* evtdata_ptr);
int cc_ResultMsg(int linedev, int result_code, char** msg_ptr);
int cc_SetBilling(long crn, int rate_type, void* ratep, unsigned long mode);
int cc_SetCallingNum(int linedev, char* callingnum);
int cc_SetChanState(int linedev, int chanstate, unsigned long mode);
int cc_SetEvtMsk(int linedev, unsigned long mask, int action);
int cc_SetInfoElem(int linedev, void* iep);
int cc_SetParm(int linedev, int parm_id, long value);
int cc_SetUsrAttr(int linedev, long usr_attr);
int cc_StartTrace(int linedev, char* tracefilename);
int cc_StopTrace(int linedev);
int cc_WaitCall(int linedev, long* crnptr, WAITCALL_BLK* waitcallp, int timeout, unsigned long mode);
// Functions that fail on a known line return -1 and leave the reason here. A later success does
// not clear it, so read it only after a failure.
int cc_CauseValue(int linedev);
int cc_Restart(int linedev, unsigned long mode);
// The time-out is in seconds and may be 0, but numdigits must be at least 1.
int cc_GetMoreDigits(long crn, int numdigits, long timeout, unsigned long mode);
int cc_SetMinDigits(int linedev, int mindigits);
int cc_SndMsg(long crn, int msg_type, void* sndmsgp);
int cc_GetBChanState(int linedev, int* l2stateptr);
int cc_GetDChanState(int linedev, int* l2stateptr);
int cc_CallAck(long crn, int voicedev, int type);
int cc_HoldAck(long crn);
// Success means only that the request was made. The far end's acceptance or rejection arrives
// later as an event.
int cc_HoldCall(long crn, unsigned long mode);
int cc_GetParmEx(int linedev, int parm_id, PARM_INFO* valuep);
int cc_SetParmEx(int linedev, int parm_id, PARM_INFO* valuep);
int cc_ReleaseCallEx(long crn, unsigned long mode);
int cc_GetCES(char* ces, void* voidptr);
int cc_GetFrame(int linedev, L2_BLK* l2_blkp);
int cc_SndFrame(int linedev, L2_BLK* l2_blkp);
int cc_SetDChanCfg(int linedev, void* dchan_cfgp);
int cc_GetNetCRV(long crn, int* pNetCRVBuf);
int cc_HoldRej(long crn, int cause);
int cc_RetrieveCall(long crn, unsigned long mode);
int cc_RetrieveAck(long crn);
int cc_RetrieveRej(long crn, int cause);
int cc_GetDLinkState(int linedev, DLINK* dlinkp, int* state_buf);
int cc_TermRegisterResponse(int linedev, TERM_BLK* termp);
int cc_GetNonCallMsg(int linedev, NONCRN_BLK* msgblkp);
}

// The ISDN primary-rate call-control library: line devices, calls by call
// reference number (CRN), information elements, layer 2.
#pragma once
#include <cstdint>

extern "C" {

// Call set-up values (one byte each unless said otherwise), packed: the
// fields lie at the byte offsets the boards' protocols read.
#pragma pack(push, 1)
struct MAKECALL_BLK {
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
    char origination_phone_number[32];
    uint8_t origination_sub_number_type;
    uint8_t origination_sub_number_plan;
    char origination_sub_phone_number[32];
    uint8_t facility_feature_service;
    uint8_t facility_coding_value;
    int32_t completion_point;  // byte 111
    uint8_t protocol[12];      // the protocol's own words
  } isdn;
};
#pragma pack(pop)
static_assert(sizeof(MAKECALL_BLK) == 127);

struct WAITCALL_BLK {
  uint32_t flags;
  uint32_t rfu;
};

struct PARM_INFO {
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
  uint16_t length;
  uint8_t data[254];
};

// A message outside any call: the same with 32-bit access point and endpoint.
struct NONCRN_BLK {
  int32_t sapi;
  int32_t ces;
  uint16_t length;
  uint8_t data[254];
};

struct TERM_BLK {
  uint8_t term_type;
  uint8_t rfu[5];
};

// Events, delivered through the event library on the line device (or the
// board device for the D channel); the event data is read with cc_GetCRN,
// cc_GetLineDev, cc_ResultValue and cc_GetSigInfo.
constexpr long CCEV_TASKFAIL = 0x801;
constexpr long CCEV_ANSWERED = 0x802;
constexpr long CCEV_ACCEPT = 0x804;
constexpr long CCEV_DROPCALL = 0x805;
constexpr long CCEV_RESTART = 0x806;
constexpr long CCEV_INFO = 0x807;  // an information message: the digits cc_GetMoreDigits asked for
constexpr long CCEV_SETCHANSTATE = 0x809;
constexpr long CCEV_SETBILLING = 0x80E;
constexpr long CCEV_ALERTING = 0x821;
constexpr long CCEV_CONNECTED = 0x822;
constexpr long CCEV_OFFERED = 0x824;
constexpr long CCEV_TIMEOUT = 0x825;  // cc_GetMoreDigits: no digits came in time
constexpr long CCEV_DISCONNECTED = 0x826;
constexpr long CCEV_D_CHAN_STATUS = 0x82E;
constexpr long CCEV_BLOCKED = 0x832;
constexpr long CCEV_UNBLOCKED = 0x833;
constexpr long CCEV_HOLDACK = 0x841;
constexpr long CCEV_HOLDCALL = 0x842;
constexpr long CCEV_HOLDREJ = 0x843;
constexpr long CCEV_RETRIEVEACK = 0x844;
constexpr long CCEV_RETRIEVECALL = 0x845;
constexpr long CCEV_RETRIEVEREJ = 0x846;

// Event mask bits (cc_SetEvtMsk) and how the mask changes.
constexpr unsigned long CCMSK_ALERT = 0x01;
constexpr unsigned long CCMSK_D_CHAN_STATUS = 0x80;
constexpr int CCACT_SETMSK = 1;
constexpr int CCACT_SUBMSK = 2;
constexpr int CCACT_ADDMSK = 3;

// Call states (cc_CallState).
constexpr int CCST_NULL = 0;
constexpr int CCST_OFFERED = 1;
constexpr int CCST_ACCEPTED = 2;
constexpr int CCST_CONNECTED = 3;
constexpr int CCST_DIALING = 4;
constexpr int CCST_ALERTING = 5;
constexpr int CCST_DISCONNECTED = 6;
constexpr int CCST_IDLE = 7;
constexpr int CCST_HOLD = 8;

// B channel states (cc_SetChanState, cc_GetBChanState) and D channel
// states (cc_GetDChanState).
constexpr int ISDN_IN_SERVICE = 0;
constexpr int ISDN_MAINTENANCE = 1;
constexpr int ISDN_OUT_OF_SERVICE = 2;
constexpr int ISDN_DATA_LINK_DOWN = 0;
constexpr int ISDN_DATA_LINK_UP = 1;

// Items of cc_GetCallInfo (those of the GlobalCall library's call
// information) and of cc_GetSigInfo (CCSIG_IES).
constexpr int CCINFO_CALLED_NUMBER = 1;   // the digits received so far, or the number called
constexpr int CCINFO_CALLING_NUMBER = 2;  // the caller's number
constexpr int CCINFO_CALLNAME = 3;
constexpr int CCINFO_UUI = 7;             // user-to-user information, as a block
constexpr int CCINFO_IES = 0x10;          // the network's information elements, as a block
constexpr int CCSIG_IES = CCINFO_IES;

// Information elements (cc_SetInfoElem, cc_SndMsg, cc_GetSigInfo): a
// 16-bit length and the elements' bytes.
constexpr int CC_MAX_IE_BYTES = 254;
struct CC_IE_BLK {
  uint16_t length;
  uint8_t data[CC_MAX_IE_BYTES];
};

// Message types of cc_SndMsg (those of the network layer).
constexpr int CC_MSG_PROGRESS = 0x03;
constexpr int CC_MSG_USER_INFORMATION = 0x20;
constexpr int CC_MSG_FACILITY = 0x62;
constexpr int CC_MSG_NOTIFY = 0x6E;
constexpr int CC_MSG_STATUS_ENQUIRY = 0x75;
constexpr int CC_MSG_CONGESTION = 0x79;
constexpr int CC_MSG_INFORMATION = 0x7B;
constexpr int CC_MSG_STATUS = 0x7D;

// Billing rate types (cc_SetBilling).
constexpr int CC_RATE_NEW = 1;
constexpr int CC_RATE_FLAT = 2;
constexpr int CC_RATE_PREMIUM_CHARGE = 3;
constexpr int CC_RATE_PREMIUM_CREDIT = 4;
constexpr int CC_RATE_FREE = 5;

// Cause values (cc_CauseValue, the result of an event).
constexpr int CC_CAUSE_NORMAL_CLEARING = 16;
constexpr int CC_CAUSE_USER_BUSY = 17;
constexpr int CC_CAUSE_NO_USER_RESPONDING = 18;
constexpr int CC_CAUSE_NO_ANSWER = 19;
constexpr int CC_CAUSE_FACILITY_REJECTED = 29;
constexpr int CC_CAUSE_NO_CIRCUIT = 34;
constexpr int CC_CAUSE_BAD_STATE = 101;
constexpr int CC_CAUSE_PROTOCOL_ERROR = 111;
// Library errors (cc_CauseValue after a failed call).
constexpr int CC_ERR_BADCRN = 0x1001;
constexpr int CC_ERR_BADLINEDEV = 0x1002;
constexpr int CC_ERR_BADSTATE = 0x1003;
constexpr int CC_ERR_BADPARM = 0x1004;
constexpr int CC_ERR_NOINFO = 0x1005;

int cc_FacilityReq(long crn, void* facilityp, unsigned long mode);
int cc_GetANI(long crn, char* anibuf);
int cc_GetBilling(long crn, char* billing_buf);
int cc_GetCallInfo(long crn, int info_id, char* valuep);
int cc_GetInfoElem(int linedev, void* iep);
int cc_GetCRN(long* crn_ptr, void* evtdatap);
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
int cc_CauseValue(int linedev);
int cc_Restart(int linedev, unsigned long mode);
int cc_GetMoreDigits(long crn, int numdigits, long timeout, unsigned long mode);
int cc_SetMinDigits(int linedev, int mindigits);
int cc_SndMsg(long crn, int msg_type, void* sndmsgp);
int cc_GetBChanState(int linedev, int* l2stateptr);
int cc_GetDChanState(int linedev, int* l2stateptr);
int cc_CallAck(long crn, int voicedev, int type);
int cc_HoldAck(long crn);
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

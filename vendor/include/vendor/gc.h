// The GlobalCall library: line devices, calls, metaevents, parameter blocks
// and result information.
#pragma once
#include <cstdint>

#include "vendor/scbus.h"
#include "vendor/srl.h"
#include "vendor/voice.h"

extern "C" {

// Event types; every GlobalCall event has bit 0x800.
constexpr long GCEV_MASK = 0x800;
// The numbers overlap those of the ISDN library: CCEV_TASKFAIL in isdn.h is 0x801 too, while 0x806
// is GCEV_RESETLINEDEV here and CCEV_RESTART there. The bit test alone therefore cannot tell which
// library's names apply to an event.
constexpr long GCEV_TASKFAIL = 0x801;
constexpr long GCEV_ANSWERED = 0x802;
constexpr long GCEV_ACCEPT = 0x804;
constexpr long GCEV_DROPCALL = 0x805;
constexpr long GCEV_RESETLINEDEV = 0x806;
constexpr long GCEV_CALLINFO = 0x807;
constexpr long GCEV_SETCHANSTATE = 0x809;
constexpr long GCEV_MOREDIGITS = 0x80C;
constexpr long GCEV_SETBILLING = 0x80E;
constexpr long GCEV_ALERTING = 0x821;
constexpr long GCEV_CONNECTED = 0x822;
constexpr long GCEV_OFFERED = 0x824;
constexpr long GCEV_DISCONNECTED = 0x826;
constexpr long GCEV_PROCEEDING = 0x827;
constexpr long GCEV_PROGRESSING = 0x828;
constexpr long GCEV_FACILITY = 0x82A;
constexpr long GCEV_BLOCKED = 0x832;
constexpr long GCEV_UNBLOCKED = 0x833;
constexpr long GCEV_NOTIFY = 0x835;
constexpr long GCEV_L2FRAME = 0x836;
constexpr long GCEV_REQMOREINFO = 0x839;
constexpr long GCEV_CALLSTATUS = 0x83A;
constexpr long GCEV_MEDIADETECTED = 0x83B;
// The hold values do not follow the order of the lines: the request, 0x842, lies between the
// acknowledgement, 0x841, and the rejection, 0x843. Compare with the names, not with a range.
constexpr long GCEV_HOLDCALL = 0x842;  // the network asks to hold the call
constexpr long GCEV_HOLDACK = 0x841;
constexpr long GCEV_HOLDREJ = 0x843;
constexpr long GCEV_RETRIEVEACK = 0x844;
constexpr long GCEV_RETRIEVECALL = 0x845;  // the network asks to retrieve the held call
constexpr long GCEV_RETRIEVEREJ = 0x846;
constexpr long GCEV_ACKCALL = 0x850;
constexpr long GCEV_SETUPTRANSFER = 0x851;
constexpr long GCEV_COMPLETETRANSFER = 0x852;
constexpr long GCEV_BLINDTRANSFER = 0x854;
constexpr long GCEV_DIALING = 0x861;
constexpr long GCEV_EXTENSION = 0x868;
constexpr long GCEV_EXTENSIONCMPLT = 0x869;
constexpr long GCEV_SETCONFIGDATA = 0x86C;
// A failed gc_SetConfigData has an event of its own, so a handler that looks for GCEV_TASKFAIL
// alone misses it.
constexpr long GCEV_SETCONFIGDATA_FAIL = 0x86D;
constexpr long GCEV_SERVICERESP = 0x870;
constexpr long GCEV_INVOKE_XFER_REJ = 0x873;
constexpr long GCEV_INVOKE_XFER = 0x874;
constexpr long GCEV_INVOKE_XFER_FAIL = 0x875;
constexpr long GCEV_REQ_XFER = 0x876;
constexpr long GCEV_TRACEDATA = 0x87A;
constexpr long GCEV_INIT_XFER = 0x87D;
constexpr long GCEV_INIT_XFER_REJ = 0x87E;
constexpr long GCEV_INIT_XFER_FAIL = 0x87F;

// Result values of events.
constexpr int GCRV_NORMAL = 0x540;
// The normal result is 0x540, not 0, so a result must be compared with GCRV_NORMAL; a test for
// zero would take a normal end for a failure.
constexpr int GCRV_BUSY = 0x541;
constexpr int GCRV_NOANSWER = 0x542;
constexpr int GCRV_PROTOCOL = 0x543;

// Line device states of gc_GetLinedevState and gc_SetChanState.
constexpr int GCLS_INSERVICE = 0;
// The three states have the same numbers as ISDN_IN_SERVICE, ISDN_MAINTENANCE and
// ISDN_OUT_OF_SERVICE in isdn.h, so a state passes between the two libraries without a table. In
// service is 0, so a zeroed state variable already reads as in service.
constexpr int GCLS_MAINTENANCE = 1;
constexpr int GCLS_OUT_OF_SERVICE = 2;

// Types of gc_CallAck.
constexpr unsigned long GCACK_SERVICE_DNIS = 1;
constexpr unsigned long GCACK_SERVICE_ISDN = 2;

// What gc_Start starts: the call-control libraries by name.
struct CCLIB_START_STRUCT {
  char* cclib_name;
  // The type behind this pointer depends on the library named: for "GC_H3R_LIB" it is the
  // IPCCLIB_START_DATA of gcip.h. The compiler cannot catch a mismatch between name and data.
  void* cclib_data;
};
struct GC_START_STRUCT {
  // Must equal the number of entries in cclib_list, since the list has no end mark.
  int num_cclibs;
  CCLIB_START_STRUCT* cclib_list;
};

// Device types of gc_GetResourceH.
constexpr int GC_NETWORKDEVICE = 1;
constexpr int GC_VOICEDEVICE = 2;
constexpr int GC_MEDIADEVICE = 3;
constexpr int GC_NET_GCLINEDEVICE = 4;

// A parameter block: its data size and the parameters, one after the other,
// packed: a parameter follows the value bytes of the one before it.
#pragma pack(push, 1)
struct GC_PARM_BLK {
  // Counts the bytes in parm_data_buf without these two. A parameter with a 4-byte value takes 2 +
  // 2 + 1 + 4 = 9 bytes and one with a 1-byte value takes 6, so a block of both has 15 here and
  // occupies 17 bytes in all.
  uint16_t parm_data_size;
  // Marks where the parameters begin; the array runs on past its declared single byte.
  // sizeof(GC_PARM_BLK) is 3 whatever the block holds, so a copy of the struct loses the
  // parameters.
  uint8_t parm_data_buf[1];
};
typedef GC_PARM_BLK* GC_PARM_BLKP;

// One parameter inside a block.
struct GC_PARM_DATA {
  // The set and the parameter id identify a value together, because parameter ids repeat from set
  // to set. After a 9-byte parameter the next one starts at an odd offset, so this field may be
  // unaligned and has to be read through the packed struct.
  uint16_t set_ID;
  uint16_t parm_ID;
  // One byte, so a value has at most 255 bytes; the 200-byte IP_REGISTER_ADDRESS of gcip.h still
  // fits. The next parameter begins 5 + value_size bytes after the start of this one, not
  // sizeof(GC_PARM_DATA), which is 6.
  uint8_t value_size;
  // The value starts at byte 5 with no alignment, so copy wider values out with memcpy instead of
  // casting the address. Texts and records are bounded by value_size.
  uint8_t value_buf[1];
};
#pragma pack(pop)
typedef GC_PARM_DATA* GC_PARM_DATAP;

// One parameter value of gc_GetParm and gc_SetParm.
union GC_PARM {
  // The members share their storage, and writing a short leaves the other bytes as they were. Read
  // back the member that the parameter id calls for, and clear the union before setting a narrow
  // one.
  short shortvalue;
  int intvalue;
  long longvalue;
  char* paddress;
  void* pstruct;
};

// Although declared outside the packed region, parmblk still sits at byte 1, because the packed
// GC_PARM_BLK has an alignment of 1. Its parameters run on beyond the end of this struct, so walk
// them in place through the address of parmblk.
struct EXTENSIONEVTBLK {
  uint8_t ext_id;
  GC_PARM_BLK parmblk;
};

constexpr int GCLIB_ADDRESS_SIZE = 260;

// The number is held by pointer but the address is held inside the record, so copying the struct
// copies the address text and shares the number and the parameter block.
struct GC_REROUTING_INFO {
  char* rerouting_num;
  char rerouting_addr[GCLIB_ADDRESS_SIZE];
  GC_PARM_BLK* parmblkp;
};

// Gathers what would otherwise take several calls on the current event. Fill it with
// gc_GetMetaEvent before handing it to gc_GetCRN, gc_GetLineDev, gc_ResultValue or gc_ResultInfo.
// The data is held by pointer, so copying this record does not copy the event's data.
struct METAEVENT {
  long magicno;
  unsigned long flags;
  void* evtdatap;
  long evtlen;
  long evtdev;
  unsigned long evttype;
  long linedev;
  long crn;
  void* extevtdatap;
  void* usrattr;
  int cclibid;
  int rfu1;
};

// Items of gc_GetCallInfo (and of gc_GetSigInfo: U_IES and UUI).
constexpr int DESTINATION_ADDRESS = 1;
constexpr int ORIGINATION_ADDRESS = 2;
constexpr int CALLNAME = 3;
constexpr int UUI = 7;
constexpr int U_IES = 0x10;
constexpr int CATEGORY_DIGIT = 0x100;
constexpr int CONNECT_TYPE = 0x101;
constexpr int CALLINFOTYPE = 0x105;

// Message types of gc_SndMsg (the network's message type codes).
constexpr int SndMsg_Progress = 0x03;
constexpr int SndMsg_UserInformation = 0x20;
constexpr int SndMsg_Facility = 0x62;
constexpr int SndMsg_Notify = 0x6E;
constexpr int SndMsg_StatusEnquiry = 0x75;
constexpr int SndMsg_Congestion = 0x79;
constexpr int SndMsg_Information = 0x7B;
constexpr int SndMsg_Status = 0x7D;

// The most element bytes an information element block carries.
constexpr int GC_MAXLEN_IEDATA = 254;

// An information element block: its length and the element's bytes.
struct IE_BLK {
  // Counts the element bytes, without these two. A full block takes 2 + 254 = 256 bytes, the size
  // of CC_IE_BLK in isdn.h; allocate by that sum, since sizeof(IE_BLK) covers a single data byte.
  uint16_t length;
  uint8_t data[1];
};

// The library's record of an information element block.
struct GC_IE_BLK {
  void* gclib;
  IE_BLK* cclib;
};

// The protocol part (cclib) is an ISDN MAKECALL_BLK or an SS7 block of
// GC_SS7_MAKECALL_SIZE bytes.
struct GC_MAKECALL_BLK {
  void* gclib;
  void* cclib;
};
constexpr int GC_SS7_MAKECALL_SIZE = 72;

struct GC_WAITCALL_BLK {
  int flags;
  int rfu;
};

struct GC_CALLACK_BLK {
  unsigned long type;
  int rfu[4];
};

// A layer-2 frame.
struct GC_L2_BLK {
  uint8_t sapi;
  uint8_t ces;
  // At most 254, the size of data. The layout matches L2_BLK in isdn.h.
  uint16_t length;
  uint8_t data[254];
};

// The result of a call as the library explains it.
struct GC_INFO {
  int gcValue;
  const char* gcMsg;
  int ccLibId;
  const char* ccLibName;
  long ccValue;
  const char* ccMsg;
  const char* additionalInfo;
};

int gc_ResultInfo(METAEVENT* metaeventp, GC_INFO* infop);
int gc_SetAuthenticationInfo(int target_type, long target_id, GC_PARM_BLKP infoparmblkp);
// With EV_ASYNC as the mode, a return of 0 means just that the request was started; the outcome
// comes later as GCEV_ACCEPT or GCEV_TASKFAIL. The other functions with a mode follow the same
// pattern with their own events.
int gc_AcceptCall(long crn, int rings, unsigned long mode);
int gc_AnswerCall(long crn, int rings, unsigned long mode);
int gc_Attach(long linedev, int voiceh, unsigned long mode);
int gc_BlindTransfer(long crn, char* numberstr, GC_MAKECALL_BLK* makecallp, int timeout, unsigned long mode);
int gc_CallAck(long crn, GC_CALLACK_BLK* callack_blkp, unsigned long mode);
int gc_CallProgress(long crn, int indicator);
int gc_CCLibIDToName(int cclibid, char** lib_name);
int gc_CCLibNameToID(char* lib_name, int* cclibidp);
int gc_CCLibStatus(char* cclib_name, int* cclib_infop);
int gc_CCLibStatusAll(void* cclib_status);
int gc_Close(long linedev);
int gc_CompleteTransfer(long callonhold, long consultationcall, unsigned long mode);
int gc_CRN2LineDev(long crn, long* linedevp);
int gc_Detach(long linedev, int voiceh, unsigned long mode);
// Dropping ends the call but keeps its reference number. gc_ReleaseCall or gc_ReleaseCallEx must
// follow, after GCEV_DROPCALL in asynchronous mode, to free it.
int gc_DropCall(long crn, int cause, unsigned long mode);
// Explains a function that failed when called; for a failure reported by an event use
// gc_ResultValue or gc_ResultInfo.
int gc_ErrorValue(int* gc_errorp, int* cclibidp, long* cclib_errorp);
int gc_Extension(int target_type, long target_id, unsigned char ext_id, GC_PARM_BLKP parmblkp, GC_PARM_BLKP* retblkp, unsigned long mode);
int gc_ExtensionFunction(int function, long linedev, unsigned long value, void* datap);
int gc_GetANI(long crn, char* anibuf);
int gc_GetBilling(long crn, char* billing_buf);
int gc_GetCallInfo(long crn, int info_id, void* valuep);
int gc_GetCallState(long crn, int* state_ptr);
int gc_GetCRN(long* crn_ptr, METAEVENT* metaeventp);
int gc_GetCTInfo(long linedev, CT_DEVINFO* ct_devinfop);
int gc_GetDeviceNameInfo(char* DeviceName, void* nameinfop);
int gc_GetDlgerrValue(long linedev, int* dlgerrp);
int gc_GetDNIS(long crn, char* dnis);
int gc_GetEvent(METAEVENT* metaeventp, void* rfu);
int gc_GetFrame(long linedev, GC_L2_BLK* l2_blkp);
int gc_GetInfoElem(long linedev, GC_IE_BLK* iep);
int gc_GetLineDev(long* linedevp, METAEVENT* metaeventp);
int gc_GetLinedevState(long linedev, int type, int* state_buf);
// Fills 'metaeventp' for the current GlobalCall event; 0 on success.
int gc_GetMetaEvent(METAEVENT* metaeventp);
int gc_GetMetaEventEx(METAEVENT* metaeventp, unsigned long evt_handle);
int gc_GetNetCRV(long crn, int* netcrvp);
int gc_GetNetworkH(long linedev, int* networkhp);
int gc_GetParm(long linedev, int parm_id, GC_PARM* valuep);
int gc_GetResourceH(long linedev, int* resourcehp, int resourcetype);
int gc_GetSigInfo(long linedev, char* valuep, int info_id, METAEVENT* metaeventp);
int gc_GetUserInfo(int target_type, long target_id, GC_PARM_BLKP* infoparmblkpp);
int gc_GetUsrAttr(long linedev, void** usr_attrp);
int gc_GetVer(long linedev, unsigned int* releasenump, unsigned int* intnump, long relcode);
int gc_GetVoiceH(long linedev, int* voicehp);
int gc_GetXmitSlot(long linedev, SC_TSINFO* sctsinfop);
int gc_HoldACK(long crn);
int gc_HoldCall(long crn, unsigned long mode);
int gc_HoldRej(long crn, int cause);
int gc_LibInit();
int gc_Listen(long linedev, SC_TSINFO* sctsinfop, unsigned long mode);
int gc_LoadDxParm(long linedev, char* pathp, char* errmsgp, int err_length);
int gc_MakeCall(long linedev, long* crnp, char* numberstr, GC_MAKECALL_BLK* makecallp, int timeout, unsigned long mode);
int gc_Open(long* linedevp, char* devicename, int rfu);
int gc_OpenEx(long* linedevp, const char* devicename, int mode, void* pUsrAttr);
int gc_ReleaseCall(long crn);
int gc_ReleaseCallEx(long crn, unsigned long mode);
int gc_ReqANI(long crn, char* anibuf, int req_type, unsigned long mode);
int gc_ResetLineDev(long linedev, unsigned long mode);
int gc_ResultMsg(int cclibid, long result_code, char** msg);
int gc_ResultValue(METAEVENT* metaeventp, int* gc_result, int* cclibidp, long* cclib_resultp);
int gc_RetrieveAck(long crn);
int gc_RetrieveCall(long crn, unsigned long mode);
int gc_RetrieveRej(long crn, int cause);
int gc_SetBilling(long crn, int rate_type, void* ratep, unsigned long mode);
int gc_SetCallingNum(long linedev, char* calling_num);
int gc_SetChanState(long linedev, int chanstate, unsigned long mode);
int gc_SetConfigData(int target_type, long target_id, GC_PARM_BLKP target_datap, int time_out, int update_cond, long* request_idp, unsigned long mode);
int gc_SetDlgerrValue(long linedev, int dlgerr);
int gc_SetEvtMsk(long linedev, unsigned long mask, int action);
int gc_SetInfoElem(long linedev, GC_IE_BLK* iep);
// The union goes in by value here, while gc_GetParm fills one through a pointer.
int gc_SetParm(long linedev, int parm_id, GC_PARM value);
int gc_SetupTransfer(long crn, long* consultationcall, unsigned long mode);
int gc_SetUserInfo(int target_type, long target_id, GC_PARM_BLKP infoparmblkp, int duration);
int gc_SetUsrAttr(long linedev, void* usr_attr);
int gc_SndFrame(long linedev, GC_L2_BLK* l2_blkp);
int gc_SndMsg(long linedev, long crn, int msg_type, GC_IE_BLK* sndmsgp);
int gc_Start(void* startp);
int gc_StartTrace(long linedev, char* tracefilename);
int gc_Stop();
int gc_StopTrace(long linedev);
int gc_UnListen(long linedev, unsigned long mode);
// Frees a block built by the insert functions below, not one that the library delivered inside an
// event.
void gc_util_delete_parm_blk(GC_PARM_BLKP parm_blkp);
GC_PARM_DATAP gc_util_find_parm(GC_PARM_BLKP parm_blkp, unsigned short setID, unsigned short parmID);
// Takes the address of the block pointer because it creates the block when that pointer is null.
// Start with a null pointer; an uninitialised one would be taken for an existing block.
int gc_util_insert_parm_ref(GC_PARM_BLKP* parm_blkpp, unsigned short setID, unsigned short parmID, unsigned char data_size, void* datap);
int gc_util_insert_parm_val(GC_PARM_BLKP* parm_blkpp, unsigned short setID, unsigned short parmID, unsigned char data_size, unsigned long data);
// A null cur_parmp yields the first parameter, and a null return ends the walk. Pass the previous
// result to go on, which also reaches repeated ids that gc_util_find_parm, returning the first
// match, does not.
GC_PARM_DATAP gc_util_next_parm(GC_PARM_BLKP parm_blkp, GC_PARM_DATAP cur_parmp);
int gc_WaitCall(long linedev, long* crnp, GC_WAITCALL_BLK* waitcallp, int timeout, unsigned long mode);
int gc_AttachResource(long linedev, long resourceh, GC_PARM_BLKP resourceattrp, GC_PARM_BLKP* retblkp, int resourcetype, unsigned long mode);
int gc_ReqService(int target_type, long target_id, unsigned long* pServiceID, GC_PARM_BLKP reqparmblkp, GC_PARM_BLKP* retblkpp, unsigned long mode);
int gc_SwapHold(long activecall, long heldcall, unsigned long mode);
int gc_InvokeXfer(long crn, long extracrn, char* numberstr, GC_MAKECALL_BLK* makecallp, int timeout, unsigned long mode);
int gc_AcceptXfer(long crn, GC_PARM_BLKP parmblkp, unsigned long mode);
int gc_RejectXfer(long crn, unsigned long reason, GC_PARM_BLKP parmblkp, unsigned long mode);
int gc_InitXfer(long crn, GC_PARM_BLKP parmblkp, GC_REROUTING_INFO** ret_rerouting_infopp, unsigned long mode);
int gc_AcceptInitXfer(long crn, GC_REROUTING_INFO* reroutinginfop, unsigned long mode);
int gc_RejectInitXfer(long crn, unsigned long reason, GC_PARM_BLKP parmblkp, unsigned long mode);
}

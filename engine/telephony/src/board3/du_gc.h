// The driver adapter's call-control layer: one operation per call of the
// GlobalCall (board type 12, the gc_ functions) or ISDN (type 10, the cc_
// functions) library, chosen by the current call-control board type that the
// builtin sets before the call; every operation clears it. Results are the
// library's own (0 success, negative failure), -1 for a bad board type and
// kDuGcUnsupported for an operation the board type lacks. Engine thread only.
#pragma once
#include <cstdint>

#include "vendor/gc.h"
#include "vendor/isdn.h"

constexpr int kDuGcUnsupported = 37, kDuGcNoVoice = 9, kDuGcNoBoard = 168;
constexpr int kDuGcMaxIeBytes = 253;

int du_gc_SetEvtMsk(int board, unsigned long mask, int action);
int du_gc_ReleaseCall(long crn);
int du_gc_Attach(long linedev, int voiceLine);
int du_gc_Detach(long linedev, int voiceLine);
int du_gc_GetNetworkH(long linedev, int* out);
int du_gc_GetVoiceH(long linedev, int* out);
int du_gc_GetParm(long linedev, int parm, long* out);
int du_gc_SetParm(long linedev, int parm, long value);
int du_gc_SetInfoElem(long linedev, int length, const std::uint8_t* bytes);
int du_gc_SndMsg(long crn, int type, const std::uint8_t* bytes, int length);
int du_gc_SetChanState(long linedev, int state);
int du_gc_SetCallingNum(long linedev, const char* number);
int du_gc_CallState(long crn, int* out);
int du_gc_AcceptCall(long crn, int rings);
int du_gc_AnswerCall(long crn, int rings);
int du_gc_DropCall(long crn, int cause);
int du_gc_CallProgress(long crn, int indicator);
int du_gc_GetANI(long crn, char* out);
int du_gc_GetDNIS(long crn, char* out);
int du_gc_SetBilling(long crn, int rateType, long rate);
int du_gc_GetCallInfo(long crn, int item, void* out);
// 'block' is the slot's ISDN call block, or none.
int du_gc_MakeCall(long linedev, long* crn, const char* number, MAKECALL_BLK* block, int timeout);
int du_gc_WaitCall(long linedev, long* crn, int timeout);
int du_gc_StartTrace(int board, const char* file);
int du_gc_StopTrace();
int du_gc_CallAck(long crn, int type, int value);
int du_gc_GetMoreDigits(long crn, int count, int timeout);
int du_gc_GetBChanState(long linedev, int* out);
int du_gc_GetDChanState(long linedev, int* out);
int du_gc_Restart(long linedev);
int du_gc_HoldAck(long crn);
int du_gc_HoldCall(long crn);
int du_gc_HoldRej(long crn, int cause);
int du_gc_RetrieveCall(long crn);
int du_gc_RetrieveAck(long crn);
int du_gc_RetrieveRej(long crn, int cause);
int du_gc_GetNetCRV(long crn, int* out);
int du_gc_GetSigInfo(char* out, int item);
int du_gc_SetupTransfer(long crn, long* consultation);
int du_gc_CompleteTransfer(long crn, long consultation);
int du_gc_BlindTransfer(long crn, const char* number, int timeout);
// The time-slot rows: 0 or the R4 error number.
int du_gc_getxmitslot(long linedev, SC_TSINFO* ts);
int du_gc_listen(long linedev, SC_TSINFO* ts);
int du_gc_unlisten(long linedev);

// Boards of type 10 or 12 and their time slots; 0, or -1 without any.
int du_count_isdn_boards(int* boards, int* slots);
int du_count_gc_boards(int* boards, int* slots);
int du_gc_buffer_size_1();
int du_gc_buffer_size_2();

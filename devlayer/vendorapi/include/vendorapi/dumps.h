// Structure dumps: with structure tracing on, one "@S" line per field of a
// record a wrapper passed to or got from a vendor library. A record whose
// first bytes cannot be read gives only its "BadPtr" line; no dump faults.
#pragma once
#include <cstdint>

#include "vendorapi/trace.h"

struct CL_EVENTDATA;
struct CNF_ATTR_INFO;
struct CNF_DTMF_CONTROL_INFO;
struct CNF_ERROR_INFO;
struct CNF_EVENT_INFO;
struct CNF_PARTY_INFO;
struct DLINK;
struct GC_IE_BLK;
struct GC_INFO;
struct GC_MAKECALL_BLK;
struct GC_PARM_BLK;
struct GC_PARM_DATA;
struct GFQRECORD;
struct GRT_EVENT;
struct GRT_INFO_DATA;
struct GRT_RESPONSE;
struct L2_BLK;
struct MAKECALL_BLK;
struct MS_CDT;
struct NONCRN_BLK;
struct PARM_INFO;
struct TERM_BLK;
struct WAITCALL_BLK;
struct cp_record_s;
struct cp_status_header_s;
union GC_PARM;
struct CT_DEVINFO;
struct DEV_ERRINFO;
struct DF_IOTT;
struct DV_DIGIT;
struct DV_TPT;
struct DX_CAP;
struct DX_IOTT;
struct DX_STAT;
struct DX_SVCB;
struct DX_XPB;
struct FEATURE_TABLE;
struct NCM_NAME_NODE;
struct SC_TSINFO;
struct TN_GEN;
struct TN_GENCAD;

// Voice, board, tone, file, fax and call-logging records.
void dumpCT_DEVINFO(LOGWRITEF w, const CT_DEVINFO* p);
void dumpFEATURE_TABLE(LOGWRITEF w, const FEATURE_TABLE* p);
void dumpDV_DIGIT(LOGWRITEF w, const DV_DIGIT* p);
void dumpDV_TPT(LOGWRITEF w, const DV_TPT* p);
void dumpDX_IOTT(LOGWRITEF w, const DX_IOTT* p);
void dumpDX_CAP(LOGWRITEF w, const DX_CAP* p);
void dumpDX_SVCB(LOGWRITEF w, const DX_SVCB* p);
void dumpDX_XPB(LOGWRITEF w, const DX_XPB* p);
void dumpSC_TSINFO(LOGWRITEF w, const SC_TSINFO* p);
void dumpTN_GEN(LOGWRITEF w, const TN_GEN* p);
void dumpTN_GENCAD(LOGWRITEF w, const TN_GENCAD* p);
void dumpSTAT(LOGWRITEF w, const DX_STAT* p);
void dumpDF_IOTT(LOGWRITEF w, const DF_IOTT* p);
void dumpCL_EVENTDATA(LOGWRITEF w, const CL_EVENTDATA* p);

// Device-management error record and configuration-manager name lists (the
// latter written whatever the flag word says).
void dumpDevErrInfo(LOGWRITEF w, const DEV_ERRINFO* p);
void dumpNcmString(LOGWRITEF w, const NCM_NAME_NODE* p);

// ISDN records.
void dumpCC_PARM(LOGWRITEF w, const int32_t* p);
void dumpMAKECALL_BLK(LOGWRITEF w, const MAKECALL_BLK* p);
void dumpWAITCALL_BLK(LOGWRITEF w, const WAITCALL_BLK* p);
void dumpPARM_INFO(LOGWRITEF w, const PARM_INFO* p);
void dumpDLINK(LOGWRITEF w, const DLINK* p);
void dumpL2_BLK(LOGWRITEF w, const L2_BLK* p);
void dumpNONCRN_BLK(LOGWRITEF w, const NONCRN_BLK* p);
void dumpTERM_BLK(LOGWRITEF w, const TERM_BLK* p);

// Station-interface board conference members.
void dumpMS_CDT(LOGWRITEF w, const MS_CDT* p);
void dumpMS_CDTLts(LOGWRITEF w, const MS_CDT* p);

// GlobalCall records.
void dumpGC_PARM(LOGWRITEF w, const GC_PARM* p);
void dumpGC_PARM_BLKP(LOGWRITEF w, const GC_PARM_BLK* p);
void dumpGC_PARM_BLKPP(LOGWRITEF w, GC_PARM_BLK* const* pp);
void dumpGC_PARM_DATAP(LOGWRITEF w, const GC_PARM_DATA* p);
void dumpGC_IE_BLK(LOGWRITEF w, const GC_IE_BLK* p);
void dumpGC_MAKECALL_BLK(LOGWRITEF w, const GC_MAKECALL_BLK* p);
void dumpGcInfo(LOGWRITEF w, const GC_INFO* p);

// Conference records.
void dumpCnfPtyInfo(LOGWRITEF w, const CNF_PARTY_INFO* p);
void dumpCnfEventInfo(LOGWRITEF w, const CNF_EVENT_INFO* p);
void dumpCnfAttrInfo(LOGWRITEF w, const CNF_ATTR_INFO* p);
void dumpCnfErrorInfo(LOGWRITEF w, const CNF_ERROR_INFO* p);
void dumpCnfDTMFControl(LOGWRITEF w, const CNF_DTMF_CONTROL_INFO* p);

// GammaFax records.
void dumpGFQRECORD(LOGWRITEF w, const GFQRECORD* p);
void dumpGRT_EVENT(LOGWRITEF w, const GRT_EVENT* p);
void dumpGRT_INFO_DATA(LOGWRITEF w, const GRT_INFO_DATA* p);
void dumpGRT_RESPONSE(LOGWRITEF w, const GRT_RESPONSE* p);
void dumpcp_status_header_s(LOGWRITEF w, const cp_status_header_s* p);
void dumpcp_record_s(LOGWRITEF w, const cp_record_s* p);

// The texts of the format block's fields; unlisted values print into a
// per-thread buffer.
const char* FileFormatToStr(unsigned value);
const char* DataFormatToStr(unsigned value);
const char* SampleRateToStr(unsigned value);

// Structure dumps: with structure tracing on, one "@S" line per field of a
// record a wrapper passed to or got from a vendor library. A record whose
// first bytes cannot be read gives only its "BadPtr" line; no dump faults.
#pragma once
#include "vendorapi/trace.h"

struct CL_EVENTDATA;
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

// The texts of the format block's fields; unlisted values print into a
// per-thread buffer.
const char* FileFormatToStr(unsigned value);
const char* DataFormatToStr(unsigned value);
const char* SampleRateToStr(unsigned value);

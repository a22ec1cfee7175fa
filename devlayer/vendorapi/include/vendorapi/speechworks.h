// Trace texts of the SpeechWorks dialog-module and hardware-layer families:
// the names of their enumerations, the printers of their out-values, and the
// dumps of the objects their wrappers were given ("@S" lines, written only
// with structure dumps on).
#pragma once
#include <cstddef>

#include "vendorapi/trace.h"

struct ALThwData;
struct ALThwEventInfo;
struct ALTdmDialogFactory;
struct ALTdmDialogModule;
struct ALTdmDialogSession;
struct ALTdmDialogPrompt;
struct ALTdmParseCallbackSysData;
struct SWIsrResourceManager;

// Enumeration names; a value outside the table gives "[Unrecognized]"
// ("[Unrecognized value]" for the function results).
const char* ALTdmFuncResultToStr(int value);
const char* ALTdmExecuteResultToStr(int value);
const char* ALTdmParseCallbackResultToStr(int value);
const char* ALThwResultToStr(int value);
const char* ALTdmConfirmToStr(int value);
const char* ALTdmPromptTypeToStr(int value);
const char* ALTdmTrxResultToStr(int value);
const char* ALTdmFailureToStr(int value);
const char* ALThwDlgcEventToStr(int value);
// A truth value in a call line: "True" or "False".
const char* TrueFalseToStr(int value);

// The 32-bit value at p: "NULL", "BadPointer", else "TRUE" for 1 and "FALSE"
// for any other value, or the failure detail's name; copied into buf.
const char* BoolPtrToStr(const int* p, char* buf, std::size_t size);
const char* ALTdmFailurePtrToStr(const int* p, char* buf, std::size_t size);

void dumpALThwData(LOGWRITEF w, const ALThwData* p);
void dumpALThwEventInfo(LOGWRITEF w, const ALThwEventInfo* p);
void dumpALTdmDialogFactory(LOGWRITEF w, const ALTdmDialogFactory* p);
void dumpALTdmDialogModule(LOGWRITEF w, const ALTdmDialogModule* p);
void dumpALTdmDialogSession(LOGWRITEF w, const ALTdmDialogSession* p);
void dumpALTdmDialogPrompt(LOGWRITEF w, const ALTdmDialogPrompt* p);
void dumpALTdmParseCallbackSysData(LOGWRITEF w, const ALTdmParseCallbackSysData* p);
void dumpSWIsrResourceManager(LOGWRITEF w, const SWIsrResourceManager* p);

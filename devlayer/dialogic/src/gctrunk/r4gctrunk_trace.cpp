// The call-control library's trace data of a board: started and stopped on
// the board device, appended record by record to one trace file of the
// process, opened by the first start and kept open, under the GlobalCall lock.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "gcinternal.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "r4gctrunk.h"
#include "sharedboard.h"

namespace {

// Where the trace goes: Velim.INI [GlobalCall] TraceEventsFile, a relative
// path being below the Windows directory.
constexpr char kTraceDefault[] = "TraceEvt.dmt";
constexpr long kDataOverwritten = 0x54A;

FILE* g_traceFile = nullptr;
std::string g_tracePath;

std::string TracePath() {
  char path[1024] = {};
  GetPrivateProfileString("GlobalCall", "TraceEventsFile", kTraceDefault, path, sizeof path, "Velim.INI");
  return path[0] == '/' ? std::string(path) : plat::WindowsDirFile(path);
}

long OnTraceData() {
  CCritSecLock lock(g_globalCallLock);
  METAEVENT meta{};
  if (!g_traceFile || gc_GetMetaEvent(&meta) != 0) return 0;
  int gc = 0, lib = 0;
  long cc = 0;
  gc_ResultValue(&meta, &gc, &lib, &cc);
  if (gc == kDataOverwritten || cc == kDataOverwritten) GCERR(), Warn_(194, "GCRV_DATA_OVERWRITTEN");
  // The record is as long as the library made it, never a fixed size.
  if (!meta.extevtdatap || meta.evtlen <= 0) {
    GCERR(), Warn_(187, "Tracedata empty dev %ld, evt 0x%lx", meta.evtdev, meta.evttype);
    return 0;
  }
  std::fwrite(meta.extevtdatap, 1, static_cast<size_t>(meta.evtlen), g_traceFile);
  std::fflush(g_traceFile);
  return 0;
}

long OnConfigResult() {
  METAEVENT meta{};
  if (gc_GetMetaEvent(&meta) != 0) return 0;
  int gc = 0, lib = 0;
  long cc = 0;
  gc_ResultValue(&meta, &gc, &lib, &cc);
  return 0;
}

}  // namespace

bool CR4GcTrunk::TraceEvents(const char* option) {
  int board = -1;
  if (!BoardHandle(&board)) return false;
  const bool start = !strcasecmp(option, "Start");
  if (!start && strcasecmp(option, "Stop"))
    return GCGSERR(), Err(183, "Unrecognized option %s in R4GcTraceEvents, use Start or Stop", option);
  if ((start ? gc_StartTrace(board, nullptr) : gc_StopTrace(board)) != 0) return GCGSERR(), ApiErr(184);
  CCritSecLock lock(g_globalCallLock);
  // Kept open once started; a start after the setting changed moves to the new file.
  const std::string path = start ? TracePath() : g_tracePath;
  if (g_traceFile && path != g_tracePath) std::fclose(g_traceFile), g_traceFile = nullptr;
  if (start && !g_traceFile) {
    if (!(g_traceFile = std::fopen(path.c_str(), "ab")))
      return GCGSERR(), Err(186, "Cannot open %s, error %d", path.c_str(), errno);
    g_tracePath = path;
  }
  int r = 0;
  if (start) {
    r |= sr_enbhdlr(board, GCEV_TRACEDATA, &OnTraceData);
    r |= sr_enbhdlr(board, GCEV_SETCONFIGDATA, &OnConfigResult);
    r |= sr_enbhdlr(board, GCEV_SETCONFIGDATA_FAIL, &OnConfigResult);
  } else {
    r |= sr_dishdlr(board, GCEV_TRACEDATA, &OnTraceData);
    r |= sr_dishdlr(board, GCEV_SETCONFIGDATA, &OnConfigResult);
    r |= sr_dishdlr(board, GCEV_SETCONFIGDATA_FAIL, &OnConfigResult);
    if (g_traceFile) std::fflush(g_traceFile);
  }
  if (r < 0) return GCGSERR(), ApiErr(185);
  m_traceActive = start;
  return OperationComplete(true);
}

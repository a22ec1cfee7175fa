// The call-control library's trace data of a board: started and stopped on
// the board device, appended record by record to one trace file of the
// process, opened by the first start and kept open, under the GlobalCall lock.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <set>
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
// A new trace file's permissions before the umask, as fopen gives them.
constexpr unsigned kTraceFileMode = 0666;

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

// Fetches the results so the vendor trace shows them; their texts are not
// kept.
long OnConfigResult() {
  METAEVENT meta{};
  if (gc_GetMetaEvent(&meta) != 0) return 0;
  int gc = 0, lib = 0;
  long cc = 0;
  if (gc_ResultValue(&meta, &gc, &lib, &cc) != 0) return 0;
  char* text = nullptr;
  gc_ResultMsg(0, gc, &text);
  if (lib != 0 && cc != 0) gc_ResultMsg(lib, cc, &text);
  return 0;
}

// Boards whose configuration-result handler is installed.
std::set<int>& ConfigResultBoards() {
  static std::set<int> boards;
  return boards;
}

}  // namespace

long GcEnableConfigResult(int board) {
  CCritSecLock lock(g_globalCallLock);
  if (ConfigResultBoards().count(board)) return 0;
  for (long event : {GCEV_SETCONFIGDATA, GCEV_SETCONFIGDATA_FAIL}) {
    if (sr_enbhdlr(board, event, &OnConfigResult) < 0) {
      if (event == GCEV_SETCONFIGDATA_FAIL) sr_dishdlr(board, GCEV_SETCONFIGDATA, &OnConfigResult);
      return event;
    }
  }
  ConfigResultBoards().insert(board);
  return 0;
}

void GcForgetConfigResult() {
  CCritSecLock lock(g_globalCallLock);
  for (int board : ConfigResultBoards())
    for (long event : {GCEV_SETCONFIGDATA, GCEV_SETCONFIGDATA_FAIL}) sr_dishdlr(board, event, &OnConfigResult);
  ConfigResultBoards().clear();
}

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
    if (!(g_traceFile = plat::OpenFileCreating(path, "ab", kTraceFileMode)))
      return GCGSERR(), Err(186, "Cannot open %s, error %d", path.c_str(), errno);
    g_tracePath = path;
  }
  int r = 0;
  if (start) {
    r |= sr_enbhdlr(board, GCEV_TRACEDATA, &OnTraceData);
    if (GcEnableConfigResult(board) != 0) r = -1;
  } else {
    // The configuration-result handler stays: a manual-mode request may
    // share it.
    r |= sr_dishdlr(board, GCEV_TRACEDATA, &OnTraceData);
    if (g_traceFile) std::fflush(g_traceFile);
  }
  if (r < 0) return GCGSERR(), ApiErr(185);
  m_traceActive = start;
  return OperationComplete(true);
}

/*
 * Keeps one log client for the process, built on first use and not deleted, and writes start and
 * error events to syslog.
 */
#include "service_log.h"

#include <syslog.h>

namespace {
constexpr char kIdent[] = "IcrSvc";
}

CLogFile& ServiceLog() {
  static auto* log = new CLogFile;
  return *log;
}

void LogEvent(IcrEvent event) {
  bool error = event == IcrEvent::Error;
  openlog(kIdent, LOG_PID, LOG_DAEMON);
  syslog(error ? LOG_ERR : LOG_INFO, "%s",
         error ? "IcrSvc: an error occurred, see WYX.log for details" : "IcrSvc Loading, see WYX.log for details.");
  closelog();
}

// QEL.INI [Service]: what the service host reads, each time it needs it.
#pragma once
#include <string>

namespace svc {

std::string SettingsFile();
bool DebugEngine();              // Debug, 1 unless 0
std::string StartDir();          // "." unless set
std::string EngineLibrary(bool debug);   // DebugDLL or NonDebugDLL
const char* EngineLibraryKey(bool debug);
std::string GroupName();
std::string Dependencies();      // names separated by ';'
bool WantsGroupTag();            // GroupOrderTag other than -1
bool DialogsEnabled();
std::string TraceFile();         // LogFile

}  // namespace svc

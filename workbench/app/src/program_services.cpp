/*
 * Creates the debugger and the program editors and registers them with the shell until this object
 * is destroyed.
 */
#include "program_services.h"

#include "program_editors.h"
#include "workbench_debugger.h"

namespace wb {

CProgramServices::CProgramServices(CWorkbenchApp& app) {
  auto debugger = std::make_unique<CWorkbenchDebugger>(app);
  // Taken before the move below, which gives ownership away; debugger() depends on it.
  debugger_ = debugger.get();
  SetEditors(std::make_unique<CProgramEditors>(app));
  SetDebugger(std::move(debugger));
}

CProgramServices::~CProgramServices() {
  SetDebugger(nullptr);
  SetEditors(nullptr);
}

}  // namespace wb

/*
 * Holds the one program editor and the one debugger client the shell calls through, each in a
 * function-local static built on first use.
 */
#include "shell_services.h"

#include "text_viewer.h"

namespace wb {
namespace {

std::unique_ptr<ProgramEditors>& EditorSlot() {
  static std::unique_ptr<ProgramEditors> editors = std::make_unique<TextViewers>();
  return editors;
}

std::unique_ptr<DebuggerClient>& DebuggerSlot() {
  static std::unique_ptr<DebuggerClient> debugger;
  return debugger;
}

}  // namespace

ProgramEditors& Editors() { return *EditorSlot(); }

std::unique_ptr<ProgramEditors> SetEditors(std::unique_ptr<ProgramEditors> editors) {
  // Null puts the read-only viewer back, so the reference from Editors has an object behind it.
  if (!editors) editors = std::make_unique<TextViewers>();
  // The swap leaves the previous editor in the parameter, and the caller becomes its owner.
  std::swap(EditorSlot(), editors);
  return editors;
}

DebuggerClient* Debugger() { return DebuggerSlot().get(); }

std::unique_ptr<DebuggerClient> SetDebugger(std::unique_ptr<DebuggerClient> debugger) {
  std::swap(DebuggerSlot(), debugger);
  return debugger;
}

}  // namespace wb

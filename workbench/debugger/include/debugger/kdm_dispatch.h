// A KDM message on the user interface thread, to the window that acts on
// it: stops (types 4 and 6) and debug events (9) to the Tasks view, runtime
// error texts (7) and task lists (8) to the main frame. Without either of
// them (no run, or its windows gone) the message is dropped.
#pragma once
#include <cstdint>
#include <string>

#include "debugger/kdm_reader.h"
#include "debugwire/kdm.h"

class KdmTaskView {
 public:
  virtual ~KdmTaskView() = default;
  virtual void OnTaskStopped(std::uint32_t type, const kdm::StopRecord& stop) = 0;
  virtual void OnDebugEvent(const kdm::DebugEvent& event) = 0;
};

class KdmMainFrame {
 public:
  virtual ~KdmMainFrame() = default;
  virtual void OnRuntimeError(const std::u16string& text) = 0;
  virtual void OnTaskList(const kdm::TaskList& list) = 0;
};

void DispatchKdmMessage(const KdmMessage& message, KdmTaskView* view, KdmMainFrame* frame);

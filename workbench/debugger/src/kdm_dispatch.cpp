/*
 * Parses a message's body according to its type and hands the result to the Tasks view or the main
 * frame. The parsed record lives only until the handler returns, so a handler must copy what it
 * wants to keep.
 */
#include "debugger/kdm_dispatch.h"

void DispatchKdmMessage(const KdmMessage& message, KdmTaskView* view, KdmMainFrame* frame) {
  if (!view || !frame) return;
  // The reader checked every body it hands on.
  std::string why;
  switch (message.type) {
    case kdm::kTypeStop:
    case kdm::kTypeStepStop:
      if (auto stop = kdm::ParseStop(message.Body(), why)) view->OnTaskStopped(message.type, *stop);
      break;
    case kdm::kTypeDebugEvent:
      if (auto event = kdm::ParseDebugEvent(message.Body(), why)) view->OnDebugEvent(*event);
      break;
    case kdm::kTypeRuntimeError:
      if (auto text = kdm::ParseRuntimeError(message.Body(), why)) frame->OnRuntimeError(*text);
      break;
    case kdm::kTypeTaskList:
      if (auto list = kdm::ParseTaskList(message.Body(), why)) frame->OnTaskList(*list);
      break;
    default: break;
  }
}

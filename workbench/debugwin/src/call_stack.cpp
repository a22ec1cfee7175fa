/*
 * Turns a raw debug event into a call stack with names and source positions, then into the caption
 * and text a dialog shows. BuildCallStack must come first, as LookOfCallStack reads the task,
 * kind, number and text it copied. Frames that cannot be resolved stay in the stack without a
 * source position.
 */
#include "debugwin/call_stack.h"

#include "debugwire/dbg_types.h"
#include "platform/text.h"

namespace {

enum EventKind : std::uint32_t { kStack = 1, kBuiltinError = 2, kTruncated = 3, kChanged = 4, kIndexRange = 5 };

// A call offset of -1 marks the main program. Any other leads through the call record to the
// called function. If either lookup fails, the frame is left as it was.
void Resolve(CCallStackFrame& frame, const kdm::StackFrame& raw, CKxFile& kx) {
  if (raw.callOffset == -1) {
    frame.function = kx.FindFunc(u"program");
    frame.functionName = u"program";
  } else {
    kx::CallRecord call;
    kx::FuncSymbol func;
    if (!kx.GetCallInfo(raw.callOffset, call) || !kx.GetFuncInfo(call.func, func)) return;
    frame.function = call.func;
    frame.functionName = func.name;
  }
}

}  // namespace

std::u16string CCallStackFrame::PositionText() const {
  return hasSymbols ? plat::FormatW(u"%s(%d)", fileName.c_str(), line) : u"?(?)";
}

std::u16string CCallStackFrame::CallText() const {
  std::u16string text = functionName + u"(";
  for (std::size_t i = 0; i < args.size(); ++i) text += (i ? u"," : u"") + args[i];
  return text + u")";
}

CCallStack BuildCallStack(const kdm::DebugEvent& event, DebugRun& run, bool listed) {
  CCallStack stack{event.task, event.number, event.index, event.kind, event.text, {}};
  // An unlisted task gets no symbol file, so its frames carry their arguments but no source
  // position.
  CKxFile* kx = listed ? run.TaskKxFile(event.task) : nullptr;
  for (std::size_t i = 0; i < event.frames.size(); ++i) {
    const kdm::StackFrame& raw = event.frames[i];
    CCallStackFrame frame;
    frame.args = raw.args;
    // The innermost frame stands at the task's offset, each outer one at the
    // call that entered the frame inside it.
    const std::int64_t position = i == 0 ? event.offset : event.frames[i - 1].callOffset;
    // With event offset 120 and call offsets 80 and -1, the two positions are 120 and 80; the last
    // frame's -1 is not used as a position.
    int below = -1, above = -1, file = 0, line = 0;
    kx::FileSymbol info;
    if (kx) {
      Resolve(frame, raw, *kx);
      // The line comes from the mark below the position. Any step that fails leaves the frame
      // without symbols, and CallStackDialog then cannot go to it.
      if (frame.function != -1 && position >= 0 && kx->FindMark(position, below, above) && below != -1 &&
          kx->OffsetToSource(below, file, line) && kx->GetFileInfo(file, info)) {
        frame.hasSymbols = true;
        frame.file = file;
        frame.line = line;
        frame.fileName = info.name;
      }
    }
    stack.frames.push_back(std::move(frame));
  }
  return stack;
}

// The last member is the option the dialog can turn off, 0 where the event has none. Kinds outside
// the enum give no look, so ShowDebugEventDialog shows nothing.
std::optional<CallStackLook> LookOfCallStack(CCallStack& stack, DebugRun& run) {
  const int task = stack.task;
  switch (stack.kind) {
    case kStack: return CallStackLook{plat::FormatW(u"Task %3d: Call Stack", task), u"", 0};
    case kBuiltinError:
      return CallStackLook{plat::FormatW(u"Task %3d: Built-In Function Error", task), stack.text,
                           dbg::kDbgOptBreakOnBiFail};
    case kTruncated: {
      CWatchVar var = CWatchVar::Variable(task, stack.number);
      return CallStackLook{plat::FormatW(u"Task %3d: Variable Truncated", task),
                           plat::FormatW(u"Var %s length %d = \"%s\"", var.GetName(run).c_str(), var.GetLength(run),
                                         stack.text.c_str()),
                           dbg::kDbgOptBreakOnVarTruncate};
    }
    case kChanged: {
      CWatchVar var = CWatchVar::Variable(task, stack.number);
      return CallStackLook{plat::FormatW(u"Task %3d: Variable changed", task),
                           plat::FormatW(u"Var %s changed %s", var.GetName(run).c_str(), stack.text.c_str()), 0};
    }
    case kIndexRange: {
      // Element 0 serves only to reach the array's name and bounds; the failing index comes from
      // the event.
      CWatchVar element = CWatchVar::Element(task, stack.number, 0);
      std::int32_t first = 0, last = 0;
      element.GetBounds(run, first, last);
      return CallStackLook{plat::FormatW(u"Task %3d: Array Index Out Of Bounds", task),
                           plat::FormatW(u"Array %s[%d..%d] Index %d out of bounds", element.GetBaseName(run).c_str(),
                                         first, last, stack.index),
                           dbg::kDbgOptBreakOnIndexRange};
    }
    default: return std::nullopt;
  }
}

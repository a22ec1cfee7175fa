// Reading KDM bodies with every count, offset and text checked against the
// body's bounds.
#include <cstdio>

#include "debugwire/kdm.h"
#include "le.h"

namespace kdm {

using dbgwire::Get16;
using dbgwire::Get32;

namespace {

// Turns KDM bodies into records, or gives nothing and a reason in 'why' when a count, offset or
// text does not fit. Each Parse function checks the body's size against its fixed part before
// reading from it, then checks the counts before making room or stepping through entries. Texts go
// through TextAt, which needs a terminator before the given end. CheckBody runs the same parsers
// and keeps only whether they succeeded.
bool Fail(std::string& why, const char* text) {
  why = text;
  return false;
}

// The text at byte 'at', ended by a zero code unit before 'end'.
bool TextAt(Body body, std::size_t at, std::size_t end, std::u16string& out) {
  out.clear();
  // Needs both bytes of a unit before 'end', so an odd last byte is never read: with at 0 and end
  // 3 only the unit at 0 is looked at.
  for (std::size_t p = at; p + 1 < end; p += 2) {
    char16_t c = static_cast<char16_t>(Get16(body.data() + p));
    if (c == 0) return true;
    out.push_back(c);
  }
  return false;
}

bool OffsetText(Body body, std::uint32_t at, std::u16string& out, std::string& why) {
  // Offsets count from the start of the body, and several may name the same text, as the writer
  // does with its empty one.
  if (at >= body.size()) return Fail(why, "a text offset lies outside the message");
  if (!TextAt(body, at, body.size(), out)) return Fail(why, "a text runs past the end of the message");
  return true;
}

// The caller must already know that the frame's 134 bytes lie inside the body; only the argument
// count and the text offsets are checked here.
bool ReadFrame(Body body, std::size_t at, StackFrame& f, std::string& why) {
  const std::uint8_t* p = body.data() + at;
  f.callOffset = static_cast<std::int32_t>(Get32(p));
  auto args = static_cast<std::int16_t>(Get16(p + kFrameArgCount));
  // Read as signed, so 0xFFFF arrives as -1 and is refused. The check comes before the resize and
  // the loop, which would otherwise read offsets past the frame's 32 slots.
  if (args < 0 || args > kMaxFrameArgs) return Fail(why, "a stack frame's argument count is out of range");
  f.args.resize(static_cast<std::size_t>(args));
  for (int k = 0; k < args; ++k)
    if (!OffsetText(body, Get32(p + kFrameArgOffsets + 4 * k), f.args[static_cast<std::size_t>(k)], why))
      return false;
  return true;
}

}  // namespace

std::optional<StopRecord> ParseStop(Body body, std::string& why) {
  // Only a shorter body is refused; bytes after the tenth are ignored.
  if (body.size() < kStopRecordBytes) {
    Fail(why, "a stop record is shorter than 10 bytes");
    return std::nullopt;
  }
  return StopRecord{static_cast<std::int16_t>(Get16(body.data())), static_cast<std::int32_t>(Get32(body.data() + 2)),
                    static_cast<std::int32_t>(Get32(body.data() + 6))};
}

std::optional<std::u16string> ParseRuntimeError(Body body, std::string& why) {
  std::u16string text;
  // A body of length 0 is a valid error with no text, so it must not reach the search for a
  // terminator, which would fail.
  if (body.empty()) return text;
  if (!TextAt(body, 0, body.size(), text)) {
    Fail(why, "a runtime error text is not terminated");
    return std::nullopt;
  }
  return text;
}

std::optional<TaskList> ParseTaskList(Body body, std::string& why) {
  if (body.size() < kTaskListHead) {
    Fail(why, "a task list is shorter than its counts");
    return std::nullopt;
  }
  auto programs = static_cast<std::int16_t>(Get16(body.data()));
  auto tasks = static_cast<std::int16_t>(Get16(body.data() + 2));
  // Negative counts enter the sum as 0, since converted to size_t they would become huge; the next
  // test refuses them. For 2 programs and 3 tasks the need is 4 + 1044 + 30 = 1078 bytes.
  std::size_t need = kTaskListHead + kNameBytes * std::size_t(programs < 0 ? 0 : programs) +
                     kTaskEntryBytes * std::size_t(tasks < 0 ? 0 : tasks);
  if (programs < 0 || tasks < 0 || need > body.size()) {
    Fail(why, "a task list's counts do not fit the message");
    return std::nullopt;
  }
  TaskList list;
  list.programs.resize(static_cast<std::size_t>(programs));
  std::size_t at = kTaskListHead;
  for (auto& name : list.programs) {
    // The end is that of the name's own field, so a name without terminator is refused instead of
    // running on into the next one.
    if (!TextAt(body, at, at + kNameBytes, name)) {
      Fail(why, "a program name is not terminated in its field");
      return std::nullopt;
    }
    at += kNameBytes;
  }
  list.tasks.resize(static_cast<std::size_t>(tasks));
  for (auto& e : list.tasks) {
    e.program = static_cast<std::int16_t>(Get16(body.data() + at));
    e.state = static_cast<std::int32_t>(Get32(body.data() + at + 2));
    e.offset = static_cast<std::int32_t>(Get32(body.data() + at + 6));
    // -1 stands for a task that names no program and is the one negative value let through.
    if (e.program < -1 || e.program >= programs) {
      Fail(why, "a task names a program that is not in the list");
      return std::nullopt;
    }
    at += kTaskEntryBytes;
  }
  return list;
}

std::optional<DebugEvent> ParseDebugEvent(Body body, std::string& why) {
  if (body.size() < kEventFrames) {
    Fail(why, "a debug event is shorter than its fixed part");
    return std::nullopt;
  }
  const std::uint8_t* b = body.data();
  DebugEvent e;
  e.kind = Get32(b + kEventKind);
  e.task = static_cast<std::int16_t>(Get16(b + kEventTask));
  e.number = static_cast<std::int32_t>(Get32(b + kEventNumber));
  e.index = static_cast<std::int32_t>(Get32(b + kEventIndex));
  e.offset = static_cast<std::int32_t>(Get32(b + kEventOffset));
  auto frames = static_cast<std::int32_t>(Get32(b + kEventFrameCount));
  // Dividing the bytes left avoids multiplying an unchecked count: a body of 328 bytes holds (328
  // - 60) / 134 = 2 frames, so 3 is refused. The size check above keeps the subtraction from
  // wrapping.
  if (frames < 0 || std::size_t(frames) > (body.size() - kEventFrames) / kFrameBytes) {
    Fail(why, "a debug event's frame count does not fit the message");
    return std::nullopt;
  }
  // The event's text is required for every kind, so even an event with nothing to say needs an
  // offset to a terminated text.
  if (!OffsetText(body, Get32(b + kEventText), e.text, why)) return std::nullopt;
  e.frames.resize(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < e.frames.size(); ++i)
    if (!ReadFrame(body, kEventFrames + kFrameBytes * i, e.frames[i], why)) return std::nullopt;
  return e;
}

bool CheckBody(std::uint32_t type, Body body, std::string& why) {
  switch (type) {
    case kTypeStop:
    case kTypeStepStop: return ParseStop(body, why).has_value();
    case kTypeRuntimeError: return ParseRuntimeError(body, why).has_value();
    case kTypeTaskList: return ParseTaskList(body, why).has_value();
    case kTypeDebugEvent: return ParseDebugEvent(body, why).has_value();
    // Types not listed pass unchecked, as the reader drops their bodies; 'why' is left as it was.
    default: return true;
  }
}

}  // namespace kdm

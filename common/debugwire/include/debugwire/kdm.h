// KDM messages: what the engine's debugging build writes to the workbench
// over a pipe, each message written as one unit. All integers little-endian;
// texts UTF-16LE ended by a zero code unit.
//
// A message is a 12-byte header {u32 magic, u32 type, u32 body length n}
// followed by n body bytes. The bodies, by type:
//   4, 6  stop record: i16 task, i32 mark offset, i32 0 inside a function
//         (a step out is possible) / 1 in the program body.
//   7     runtime error text (terminator counted in n; n may be 0).
//   8     task list: i16 program count P, i16 task count T, P names in
//         fields of 261 code units (the full paths of the compiled programs
//         as the runtime loaded them), then T entries {i16 program index or
//         -1, i32 state (dbg::DbgTaskState), i32 for state 2 the stop mark's
//         offset plus 5}; a task's number is its entry's index.
//   9     debug event: u32 kind @0, u32 text offset @4, i16 task @10, i32
//         variable or array number @12, i32 index @16, i32 frame count F
//         @20, i32 the task's offset @24, frames from @60 of 134 bytes {i32
//         return offset of the call that entered the frame's function (-1
//         for the program body), i16 argument count A (at most 32), 32 u32
//         offsets of the argument texts}, innermost first; the texts after.
// Other types are read and dropped.
//
// The writer keeps every body within kKdmMaxBody; the reader refuses more,
// and refuses counts, offsets and texts that do not lie inside the body.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kdm {

inline constexpr std::uint32_t kMagic = 0x76554321;
inline constexpr std::size_t kHeaderBytes = 12;
inline constexpr std::uint32_t kMaxBody = 4u << 20;

enum MessageType : std::uint32_t {
  kTypeStop = 4,
  kTypeStepStop = 6,
  kTypeRuntimeError = 7,
  kTypeTaskList = 8,
  kTypeDebugEvent = 9,
};
bool IsKnownType(std::uint32_t type);

// Stop record.
inline constexpr std::size_t kStopRecordBytes = 10;
// Task list.
inline constexpr std::size_t kTaskListHead = 4;
inline constexpr std::size_t kNameUnits = 261;
inline constexpr std::size_t kNameBytes = 2 * kNameUnits;
inline constexpr std::size_t kTaskEntryBytes = 10;
inline constexpr std::int32_t kPausedOffsetBias = 5;  // a line mark's length
// Debug event.
inline constexpr std::size_t kEventKind = 0, kEventText = 4, kEventTask = 10, kEventNumber = 12,
                             kEventIndex = 16, kEventFrameCount = 20, kEventOffset = 24, kEventFrames = 60;
inline constexpr std::size_t kFrameBytes = 134;
inline constexpr std::size_t kFrameArgCount = 4, kFrameArgOffsets = 6;
inline constexpr int kMaxFrameArgs = 32;

struct Header {
  std::uint32_t magic = kMagic;
  std::uint32_t type = 0;
  std::uint32_t length = 0;
};
void WriteHeader(const Header& h, std::uint8_t* out12);
Header ReadHeader(const std::uint8_t* in12);

struct StopRecord {
  std::int16_t task = 0;
  std::int32_t offset = 0;
  std::int32_t inBody = 0;  // 0: inside a function
};

struct TaskEntry {
  std::int16_t program = -1;
  std::int32_t state = 0;
  std::int32_t offset = 0;  // as written: the stop offset plus 5 for state 2
};

struct TaskList {
  std::vector<std::u16string> programs;
  std::vector<TaskEntry> tasks;
};

struct StackFrame {
  std::int32_t callOffset = -1;
  std::vector<std::u16string> args;
};

struct DebugEvent {
  std::uint32_t kind = 0;
  std::u16string text;
  std::int16_t task = 0;
  std::int32_t number = 0;  // variable (kinds 3, 4) or array (kind 5)
  std::int32_t index = 0;   // kind 5
  std::int32_t offset = 0;
  std::vector<StackFrame> frames;
};

// Whole messages (header and body) as the writer sends them. A task list
// keeps to kMaxBody by naming fewer programs (their tasks then name none);
// an event by cutting its texts.
std::vector<std::uint8_t> BuildStop(MessageType type, const StopRecord& r);
std::vector<std::uint8_t> BuildRuntimeError(std::u16string_view text);
std::vector<std::uint8_t> BuildTaskList(const TaskList& list);
std::vector<std::uint8_t> BuildDebugEvent(const DebugEvent& event);

// Bodies as the reader takes them: the record, or nothing with 'why' set.
using Body = std::span<const std::uint8_t>;
std::optional<StopRecord> ParseStop(Body body, std::string& why);
std::optional<std::u16string> ParseRuntimeError(Body body, std::string& why);
std::optional<TaskList> ParseTaskList(Body body, std::string& why);
std::optional<DebugEvent> ParseDebugEvent(Body body, std::string& why);
// Whether a body of a known type is whole and in bounds ('why' otherwise).
bool CheckBody(std::uint32_t type, Body body, std::string& why);

}  // namespace kdm

// Building KDM messages, as the engine's debugging build writes them.
#include <algorithm>

#include "debugwire/kdm.h"
#include "le.h"

namespace kdm {

using dbgwire::Put16;
using dbgwire::Put32;

namespace {

// Builds complete KDM messages, header and body in one vector, ready to be written as a unit. Each
// Build function first works out how much fits into kMaxBody, shortening texts or dropping entries
// where needed, and then fills a zeroed body at fixed offsets. For a debug event the texts collect
// in a TextArea whose offsets count from the start of the body, so the number of frames must be
// settled before the first text is added.
std::vector<std::uint8_t> Message(std::uint32_t type, std::size_t bodyBytes) {
  std::vector<std::uint8_t> m(kHeaderBytes + bodyBytes);
  WriteHeader({kMagic, type, static_cast<std::uint32_t>(bodyBytes)}, m.data());
  return m;
}

// Writes 2 * size + 2 bytes with no check of its own; the caller must have made that room.
void PutText(std::uint8_t* p, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) Put16(p + 2 * i, text[i]);
  Put16(p + 2 * text.size(), 0);
}

// The texts of an event after its frames: each placed once, cut so that the
// body stays within kMaxBody; a text that finds no room at all shares the
// empty text at the start of the area.
class TextArea {
 public:
  // 'start' is the area's offset in the body. The two zero bytes put there first are the empty
  // text that other entries can share.
  explicit TextArea(std::size_t start) : start_(start) { bytes_.assign(2, 0); }
  std::uint32_t Add(std::u16string_view text) {
    if (text.empty()) return static_cast<std::uint32_t>(start_);
    // Cannot wrap as long as start_ + 2 is within kMaxBody, which BuildDebugEvent ensures by its
    // frame limit.
    std::size_t room = kMaxBody - start_ - bytes_.size();
    if (room < 4) return static_cast<std::uint32_t>(start_);
    // One unit is kept back for the terminator: room for 10 bytes gives 10 / 2 - 1 = 4 units, and
    // 4 * 2 + 2 fills it exactly. Below 4 bytes not even one unit and its terminator fit.
    std::size_t units = std::min(text.size(), room / 2 - 1);
    std::size_t at = bytes_.size();
    bytes_.resize(at + 2 * units + 2);
    PutText(bytes_.data() + at, text.substr(0, units));
    return static_cast<std::uint32_t>(start_ + at);
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::size_t start_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

bool IsKnownType(std::uint32_t type) {
  return type == kTypeStop || type == kTypeStepStop || type == kTypeRuntimeError || type == kTypeTaskList ||
         type == kTypeDebugEvent;
}

void WriteHeader(const Header& h, std::uint8_t* out) {
  Put32(out, h.magic);
  Put32(out + 4, h.type);
  Put32(out + 8, h.length);
}

Header ReadHeader(const std::uint8_t* in) {
  return {dbgwire::Get32(in), dbgwire::Get32(in + 4), dbgwire::Get32(in + 8)};
}

std::vector<std::uint8_t> BuildStop(MessageType type, const StopRecord& r) {
  auto m = Message(type, kStopRecordBytes);
  std::uint8_t* b = m.data() + kHeaderBytes;
  Put16(b, static_cast<std::uint16_t>(r.task));
  Put32(b + 2, static_cast<std::uint32_t>(r.offset));
  Put32(b + 6, static_cast<std::uint32_t>(r.inBody));
  return m;
}

std::vector<std::uint8_t> BuildRuntimeError(std::u16string_view text) {
  // At most 2097151 units, which with the terminator make exactly the 4194304 bytes of kMaxBody.
  std::size_t units = std::min<std::size_t>(text.size(), kMaxBody / 2 - 1);
  auto m = Message(kTypeRuntimeError, 2 * units + 2);
  PutText(m.data() + kHeaderBytes, text.substr(0, units));
  return m;
}

std::vector<std::uint8_t> BuildTaskList(const TaskList& list) {
  // Tasks are given their room before programs, and both counts must fit an i16. Even 32767 tasks
  // take only 327674 bytes, which leaves room for 7407 names.
  std::size_t tasks = std::min<std::size_t>(list.tasks.size(), INT16_MAX);
  std::size_t taskBytes = kTaskListHead + kTaskEntryBytes * tasks;
  std::size_t programs = std::min<std::size_t>(list.programs.size(), (kMaxBody - taskBytes) / kNameBytes);
  programs = std::min<std::size_t>(programs, INT16_MAX);
  auto m = Message(kTypeTaskList, taskBytes + kNameBytes * programs);
  std::uint8_t* b = m.data() + kHeaderBytes;
  Put16(b, static_cast<std::uint16_t>(programs));
  Put16(b + 2, static_cast<std::uint16_t>(tasks));
  std::uint8_t* p = b + kTaskListHead;
  for (std::size_t i = 0; i < programs; ++i, p += kNameBytes)
    PutText(p, std::u16string_view(list.programs[i]).substr(0, kNameUnits - 1));
  for (std::size_t i = 0; i < tasks; ++i, p += kTaskEntryBytes) {
    const TaskEntry& e = list.tasks[i];
    // An index whose name was left out becomes -1; ParseTaskList refuses the whole list if a task
    // points past the names.
    bool named = e.program >= 0 && static_cast<std::size_t>(e.program) < programs;
    Put16(p, static_cast<std::uint16_t>(named ? e.program : -1));
    Put32(p + 2, static_cast<std::uint32_t>(e.state));
    Put32(p + 6, static_cast<std::uint32_t>(e.offset));
  }
  return m;
}

std::vector<std::uint8_t> BuildDebugEvent(const DebugEvent& event) {
  // The 2 bytes taken off hold the shared empty text, so (4194304 - 60 - 2) / 134 allows 31300
  // frames.
  std::size_t maxFrames = (kMaxBody - kEventFrames - 2) / kFrameBytes;
  std::size_t frames = std::min(event.frames.size(), maxFrames);
  std::size_t textsAt = kEventFrames + kFrameBytes * frames;
  std::vector<std::uint8_t> fixed(textsAt, 0);
  std::uint8_t* b = fixed.data();
  TextArea texts(textsAt);
  Put32(b + kEventKind, event.kind);
  // Added before the frames' arguments, so when room runs short the event's own text is served
  // first and the later frames lose theirs.
  Put32(b + kEventText, texts.Add(event.text));
  Put16(b + kEventTask, static_cast<std::uint16_t>(event.task));
  Put32(b + kEventNumber, static_cast<std::uint32_t>(event.number));
  Put32(b + kEventIndex, static_cast<std::uint32_t>(event.index));
  Put32(b + kEventFrameCount, static_cast<std::uint32_t>(frames));
  Put32(b + kEventOffset, static_cast<std::uint32_t>(event.offset));
  for (std::size_t i = 0; i < frames; ++i) {
    const StackFrame& f = event.frames[i];
    std::uint8_t* fp = b + kEventFrames + kFrameBytes * i;
    // Arguments past 32 are dropped, since the frame has only that many slots: 6 + 4 * 32 = 134
    // bytes. Slots not used stay 0.
    std::size_t args = std::min<std::size_t>(f.args.size(), kMaxFrameArgs);
    Put32(fp, static_cast<std::uint32_t>(f.callOffset));
    Put16(fp + kFrameArgCount, static_cast<std::uint16_t>(args));
    for (std::size_t k = 0; k < args; ++k) Put32(fp + kFrameArgOffsets + 4 * k, texts.Add(f.args[k]));
  }
  auto m = Message(kTypeDebugEvent, textsAt + texts.Bytes().size());
  std::copy(fixed.begin(), fixed.end(), m.begin() + kHeaderBytes);
  std::copy(texts.Bytes().begin(), texts.Bytes().end(), m.begin() + kHeaderBytes + textsAt);
  return m;
}

}  // namespace kdm

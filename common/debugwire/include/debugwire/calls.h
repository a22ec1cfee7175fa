// The debugger server's call protocol over its socket pair (SOCK_SEQPACKET,
// one message per call and per reply). A request is {u32 method, the
// arguments in the method's order}; a reply {u32 method, i32 result, the
// method's out value}. Integers are little-endian 32-bit; a text is {u32
// length in UTF-16 code units, or kNull for none; the code units}; a text
// list is {u32 count, or kNull for none; the texts}. DebuggerStart carries
// the KDM pipe's write end as SCM_RIGHTS ancillary data. On start the server
// sends one unasked reply for method Create: result 0 when it made its
// object, else the failure with its text for the user, after which it exits.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dbgwire {

// The server's end of the socket pair, as the workbench gives it.
inline constexpr int kServerChannelFd = 3;
// The largest message either side sends or takes: a value text of
// dbg::kValueBufferUnits code units and room around it.
inline constexpr std::size_t kMaxCallBytes = 256 * 1024;
inline constexpr std::uint32_t kNull = 0xFFFFFFFF;

enum class Kind : std::uint8_t { Int, Text, TextList };

enum class Method : std::uint32_t {
  Create = 0,
  StartPymThread, DebuggerStart, DebuggerStop, StartTask, LoadTask, GetTaskInfo, SetBreakPoint,
  ClearBreakPoint, ResumeTask, ClearAllBreakpoints, GetVarValue, GetArrayValue, GetTaskState, StepNext,
  StepInto, StepOut, BreakAllTasks, BreakTask, GetNrTasks, GetStack, SetOption, GetOption, KillTask,
  RestartTask,
};

// A method's arguments and its out value (Int, Text or none), the one table
// both the client's encoding and the server's decoding follow.
struct MethodSpec {
  Method method;
  const char* name;
  std::vector<Kind> in;
  std::optional<Kind> out;
  bool takesFd = false;
};
const MethodSpec* FindMethod(std::uint32_t id);

using Text = std::optional<std::u16string>;
using TextList = std::optional<std::vector<std::u16string>>;
using Value = std::variant<std::int32_t, Text, TextList>;
Kind KindOf(const Value& v);

struct Request {
  Method method = Method::Create;
  std::vector<Value> args;
};

struct Reply {
  Method method = Method::Create;
  std::int32_t result = 0;
  std::optional<Value> out;
};

// Encoding checks the values against the method's table row; decoding
// refuses anything that does not match it or does not fit the bytes.
bool Encode(const Request& r, std::vector<std::uint8_t>& out);
bool Encode(const Reply& r, std::vector<std::uint8_t>& out);
std::optional<Request> DecodeRequest(std::span<const std::uint8_t> bytes);
std::optional<Reply> DecodeReply(std::span<const std::uint8_t> bytes);

}  // namespace dbgwire

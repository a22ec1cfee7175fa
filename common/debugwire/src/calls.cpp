// Encoding and decoding of the server's calls, checked against the method table.
#include "debugwire/calls.h"

#include "le.h"

namespace dbgwire {

namespace {

using K = Kind;

// Turns calls and replies into single messages and back, with one method table deciding what each
// may hold. The two Encode functions look up the method's row, compare the kinds of the given
// values with it and only then append through Writer. DecodeRequest and DecodeReply read the
// method number first and let the row tell Reader which kinds to expect. The table is indexed by
// method number, so its rows must stand in the order of enum Method: SetBreakPoint is number 7 and
// row 7. A method added to one must go to the same place in the other.
const std::vector<MethodSpec>& Methods() {
  static const std::vector<MethodSpec> kMethods = {
      {Method::Create, "Create", {}, Kind::Text},
      {Method::StartPymThread, "StartPymThread", {K::Text}, std::nullopt},
      {Method::DebuggerStart, "DebuggerStart", {K::Text, K::Int}, K::Int, true},
      {Method::DebuggerStop, "DebuggerStop", {}, std::nullopt},
      {Method::StartTask, "StartTask", {K::Text, K::TextList}, std::nullopt},
      {Method::LoadTask, "LoadTask", {K::Text, K::TextList, K::Int}, std::nullopt},
      {Method::GetTaskInfo, "GetTaskInfo", {}, std::nullopt},
      {Method::SetBreakPoint, "SetBreakPoint", {K::Int, K::Int, K::Int, K::Int}, std::nullopt},
      {Method::ClearBreakPoint, "ClearBreakPoint", {K::Int, K::Int, K::Int, K::Int}, std::nullopt},
      {Method::ResumeTask, "ResumeTask", {K::Int}, std::nullopt},
      {Method::ClearAllBreakpoints, "ClearAllBreakpoints", {}, std::nullopt},
      {Method::GetVarValue, "GetVarValue", {K::Int, K::Int}, K::Text},
      {Method::GetArrayValue, "GetArrayValue", {K::Int, K::Int, K::Int}, K::Text},
      {Method::GetTaskState, "GetTaskState", {K::Int}, std::nullopt},
      {Method::StepNext, "StepNext", {K::Int}, std::nullopt},
      {Method::StepInto, "StepInto", {K::Int}, std::nullopt},
      {Method::StepOut, "StepOut", {K::Int}, std::nullopt},
      {Method::BreakAllTasks, "BreakAllTasks", {}, std::nullopt},
      {Method::BreakTask, "BreakTask", {K::Int}, std::nullopt},
      {Method::GetNrTasks, "GetNrTasks", {}, std::nullopt},
      {Method::GetStack, "GetStack", {K::Int}, std::nullopt},
      {Method::SetOption, "SetOption", {K::Int, K::Int}, std::nullopt},
      {Method::GetOption, "GetOption", {K::Int}, K::Int},
      {Method::KillTask, "KillTask", {K::Int}, std::nullopt},
      {Method::RestartTask, "RestartTask", {K::Int}, std::nullopt},
  };
  return kMethods;
}

// Replaces whatever the target vector held, since the constructor clears it. Size is not limited
// while appending; the caller asks Fits once at the end, so an encoding that fails for size leaves
// the long message in the vector.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) { out_.clear(); }
  void U32(std::uint32_t v) {
    std::size_t at = out_.size();
    out_.resize(at + 4);
    Put32(out_.data() + at, v);
  }
  // An empty string is written as length 0, which stays distinct from the kNull of a text that is
  // none. A text of 3 units takes 4 + 6 = 10 bytes.
  void Str(const std::u16string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    std::size_t at = out_.size();
    out_.resize(at + 2 * s.size());
    for (std::size_t i = 0; i < s.size(); ++i) Put16(out_.data() + at + 2 * i, s[i]);
  }
  void Put(const Value& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return U32(static_cast<std::uint32_t>(*i));
    if (auto* t = std::get_if<Text>(&v)) return *t ? Str(**t) : U32(kNull);
    const TextList& l = std::get<TextList>(v);
    if (!l) return U32(kNull);
    U32(static_cast<std::uint32_t>(l->size()));
    for (const auto& s : *l) Str(s);
  }
  bool Fits() const { return out_.size() <= kMaxCallBytes; }

 private:
  std::vector<std::uint8_t>& out_;
};

// Keeps at_ at or below b_.size(): every read compares with the bytes left before it advances, so
// the subtractions of at_ cannot wrap.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool U32(std::uint32_t& v) {
    if (b_.size() - at_ < 4) return false;
    v = Get32(b_.data() + at_);
    at_ += 4;
    return true;
  }
  bool Units(std::uint32_t n, std::u16string& s) {
    // Halves the bytes left instead of doubling n, which could overflow 32 bits: with 7 bytes
    // left, 7 / 2 = 3, so a claimed 4 units is refused before s grows.
    if ((b_.size() - at_) / 2 < n) return false;
    s.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(Get16(b_.data() + at_ + 2 * i));
    at_ += 2 * std::size_t(n);
    return true;
  }
  bool Get(Kind k, Value& v) {
    std::uint32_t n;
    if (!U32(n)) return false;
    // Int has to be settled before the kNull tests, because an integer of -1 has the same 32 bits
    // as kNull.
    if (k == Kind::Int) {
      v = static_cast<std::int32_t>(n);
      return true;
    }
    if (k == Kind::Text) {
      if (n == kNull) {
        v = Text{};
        return true;
      }
      std::u16string s;
      if (!Units(n, s)) return false;
      v = Text{std::move(s)};
      return true;
    }
    if (n == kNull) {
      v = TextList{};
      return true;
    }
    // Each text takes at least its 4-byte length: a count the bytes cannot hold is refused before any room is made.
    if ((b_.size() - at_) / 4 < n) return false;
    std::vector<std::u16string> list(n);
    for (auto& s : list) {
      std::uint32_t len;
      // A none inside a list is refused, as the elements of TextList are plain strings that cannot
      // express it.
      if (!U32(len) || len == kNull || !Units(len, s)) return false;
    }
    v = TextList{std::move(list)};
    return true;
  }
  bool AtEnd() const { return at_ == b_.size(); }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t at_ = 0;
};

bool Matches(const MethodSpec& spec, const std::vector<Value>& args) {
  if (args.size() != spec.in.size()) return false;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (KindOf(args[i]) != spec.in[i]) return false;
  return true;
}

}  // namespace

const MethodSpec* FindMethod(std::uint32_t id) {
  const auto& all = Methods();
  // The pointer stays valid because the table is a static that does not change. With 25 rows, ids
  // 0 to 24 are found and 25 gives null.
  return id < all.size() ? &all[id] : nullptr;
}

// Relies on Kind listing Int, Text, TextList in the same order as the alternatives of Value;
// reordering one alone would make every kind check compare wrongly.
Kind KindOf(const Value& v) { return static_cast<Kind>(v.index()); }

bool Encode(const Request& r, std::vector<std::uint8_t>& out) {
  const MethodSpec* spec = FindMethod(static_cast<std::uint32_t>(r.method));
  if (!spec || !Matches(*spec, r.args)) return false;
  Writer w(out);
  w.U32(static_cast<std::uint32_t>(r.method));
  for (const Value& v : r.args) w.Put(v);
  return w.Fits();
}

bool Encode(const Reply& r, std::vector<std::uint8_t>& out) {
  const MethodSpec* spec = FindMethod(static_cast<std::uint32_t>(r.method));
  if (!spec) return false;
  bool hasOut = r.out.has_value();
  // The out value must be there exactly when the row has one, whatever the result code says: a
  // failed GetVarValue still needs a Text, which may be none.
  if (hasOut != spec->out.has_value() || (hasOut && KindOf(*r.out) != *spec->out)) return false;
  Writer w(out);
  w.U32(static_cast<std::uint32_t>(r.method));
  w.U32(static_cast<std::uint32_t>(r.result));
  if (hasOut) w.Put(*r.out);
  return w.Fits();
}

std::optional<Request> DecodeRequest(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxCallBytes) return std::nullopt;
  Reader rd(bytes);
  std::uint32_t id;
  if (!rd.U32(id)) return std::nullopt;
  const MethodSpec* spec = FindMethod(id);
  // Create has a row only for the server's unasked first reply, so as a request it is refused.
  if (!spec || spec->method == Method::Create) return std::nullopt;
  Request r{spec->method, {}};
  for (Kind k : spec->in) {
    Value v;
    if (!rd.Get(k, v)) return std::nullopt;
    r.args.push_back(std::move(v));
  }
  // Bytes left over after the last argument mean that the message does not follow the row, so it
  // is refused as a short one is.
  if (!rd.AtEnd()) return std::nullopt;
  return r;
}

std::optional<Reply> DecodeReply(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxCallBytes) return std::nullopt;
  Reader rd(bytes);
  std::uint32_t id, result;
  if (!rd.U32(id) || !rd.U32(result)) return std::nullopt;
  const MethodSpec* spec = FindMethod(id);
  if (!spec) return std::nullopt;
  Reply r{spec->method, static_cast<std::int32_t>(result), std::nullopt};
  // Read whatever the result is, matching Encode. A GetOption reply is therefore 12 bytes: method,
  // result, value.
  if (spec->out) {
    Value v;
    if (!rd.Get(*spec->out, v)) return std::nullopt;
    r.out = std::move(v);
  }
  if (!rd.AtEnd()) return std::nullopt;
  return r;
}

}  // namespace dbgwire

// The operations the worker runs for the script functions: each checks its
// arguments in order, calls the board switching object and gives the text
// the task is woken with.
#include "icrplug.h"

#include "com/bstr.h"
#include "com/variant.h"
#include "platform/text.h"

#include <cstdio>
#include <optional>

namespace icr {
namespace {

// A query whose call on the object fails answers with the empty text, which a script can tell
// apart from a count or state of 0; the switching operations answer with "1" or "0".
const std::u16string kEmpty, kFailed = u"0", kDone = u"1";

// One call of an operation: its task's arguments and the name it logs under.
struct Call {
  // Refers to the ThreadArgs that run_request frees once RunOperation has returned, so a Call must
  // not be kept beyond its operation.
  const ThreadArgs& args;
  const char* function;

  // Integers read as the C library's "%d" reads them.
  std::optional<LONG> integer(int i) const {
    // Leading blanks are skipped and whatever follows the digits is ignored, so "12abc" gives 12,
    // while a missing argument, an empty one or "abc" gives no value. The index is tested first
    // because argv holds just argc entries.
    int value = 0;
    if (i >= args.argc || std::sscanf(plat::U16ToUtf8(args.argv[i]).c_str(), "%d", &value) != 1) return std::nullopt;
    return value;
  }
  void refuse(const char* why) const { Log(plat::Format("@E icrplug: %s() %s", function, why)); }
  // Logs the refusal itself, so a caller has nothing left to do but return its failure text.
  bool count_is(int n) const {
    if (args.argc == n) return true;
    refuse("Invalid number of arguments");
    return false;
  }
};

std::u16string number(LONG n) { return plat::Utf8ToU16(plat::Format("%d", static_cast<int>(n))); }

// Takes over the BSTR: its text is copied before the string is freed, so the caller must neither
// use nor free it afterwards.
std::u16string text_of(BSTR s) {
  std::u16string t(com::BstrView(s));
  SysFreeString(s);
  return t;
}

// A member's outcome: 'success' when it worked, else the failure report
// and the operation's failure result.
std::u16string outcome(HRESULT hr, const char* callText, const std::u16string& success, const std::u16string& failure) {
  // ReportFailure reads the thread's current COM error information, so it has to run before
  // another COM call can replace that; callers hand over the HRESULT straight from the member.
  if (SUCCEEDED(hr)) return success;
  ReportFailure(hr, callText);
  return failure;
}

// Reads the integer arguments in order, each with its refusal text; the
// first that fails is logged and stops the reading.
template <std::size_t N>
bool integers(const Call& c, const char* const (&why)[N], LONG (&out)[N]) {
  // N is shared by both arrays, so a result array whose length differs from the number of refusal
  // texts does not compile. After a refusal the remaining entries of out are unset, and callers
  // use the array only when the result is true.
  for (std::size_t i = 0; i < N; ++i) {
    auto v = c.integer(static_cast<int>(i));
    if (!v) {
      c.refuse(why[i]);
      return false;
    }
    out[i] = *v;
  }
  return true;
}

// An optional board index: the omitted-argument marker without one.
std::optional<com::Variant> board_variant(const Call& c) {
  // The argument count decides whether an index was given: an empty argument is refused, not
  // treated as omitted. Arguments after the first are not looked at.
  if (c.args.argc == 0) return com::Variant::Missing();
  auto b = c.integer(0);
  if (!b) {
    c.refuse("Invalid board index");
    return std::nullopt;
  }
  return com::Variant::I4(*b);
}

// The worker sets the object before its message loop and clears it afterwards. Operations run from
// within that loop, which is why they use the pointer without a null check.
IIcrObj* obj() { return g_worker.object; }

std::u16string get_count(const Call&) {
  // Initialised because number(n) is built before outcome looks at hr; after a failure that text
  // is thrown away.
  LONG n = 0;
  HRESULT hr = obj()->GetCount(&n);
  return outcome(hr, "GetCount(&lRet)", number(n), kEmpty);
}

std::u16string get_log_level(const Call&) {
  LOG_LEVEL level{};
  HRESULT hr = obj()->GetLogLevel(&level);
  return outcome(hr, "GetLogLevel(&Ret)", number(level), kEmpty);
}

// An unreadable index ends the query before the object is called. The two call texts matter for
// the failure log alone, where they show whether the index was passed or omitted.
std::u16string get_state(const Call& c) {
  auto board = board_variant(c);
  if (!board) return kEmpty;
  DEV_STATE state{};
  HRESULT hr = obj()->GetState(*board, &state);
  return outcome(hr, c.args.argc ? "GetState(vBoardIndex, &Ret)" : "GetState(vtMissing, &Ret)", number(state), kEmpty);
}

std::u16string get_state_name(const Call& c) {
  auto board = board_variant(c);
  if (!board) return kEmpty;
  // Converted and freed only after success; after a failure the pointer is left alone and the
  // answer is the empty text.
  BSTR name = nullptr;
  HRESULT hr = obj()->GetStateName(*board, &name);
  return outcome(hr, c.args.argc ? "GetStateName(vBoardIndex, &Ret)" : "GetStateName(vtMissing, &Ret)",
                 SUCCEEDED(hr) ? text_of(name) : kEmpty, kEmpty);
}

std::u16string log_write(const Call& c) {
  if (!c.count_is(1)) return kFailed;
  com::Bstr line(c.args.argv[0]);
  return outcome(obj()->LogWrite(line.Get()), "LogWrite((BSTR) btTextLine)", kDone, kFailed);
}

// As an action it answers "0" for an unreadable index, where get_state gives the empty text for
// the same mistake.
std::u16string reset(const Call& c) {
  auto board = board_variant(c);
  if (!board) return kFailed;
  return outcome(obj()->Reset(*board), c.args.argc ? "Reset(vBoardIndex)" : "Reset()", kDone, kFailed);
}

// The flag is a number, not a word: "0" forbids overwriting and any other integer, such as "2" or
// "-1", becomes VARIANT_TRUE. It is checked before the object is called.
std::u16string save_log_file(const Call& c) {
  if (!c.count_is(2)) return kFailed;
  auto overwrite = c.integer(1);
  if (!overwrite) {
    c.refuse("Second argument is invalid");
    return kFailed;
  }
  com::Bstr name(c.args.argv[0]);
  HRESULT hr = obj()->SaveLogFile(name.Get(), *overwrite ? VARIANT_TRUE : VARIANT_FALSE);
  return outcome(hr, "SaveLogFile((BSTR) btFileName, vOKToOverwrite)", kDone, kFailed);
}

// The number is cast without a range check; which levels are accepted is left to the object.
std::u16string set_log_level(const Call& c) {
  LONG v[1];
  if (!c.count_is(1) || !integers(c, {"Invalid log level"}, v)) return kFailed;
  return outcome(obj()->SetLogLevel(static_cast<LOG_LEVEL>(v[0])), "SetLogLevel(LogLevel)", kDone, kFailed);
}

// A board query: a number of the board, or its version text.
template <class Member>
std::u16string board_query(const Call& c, Member member, const char* callText) {
  // A wrong number of arguments gives "0", whereas an unreadable index or a failed call gives the
  // empty text. The member gets callText as well because it passes its own HRESULT to outcome.
  LONG b[1];
  if (!c.count_is(1)) return kFailed;
  if (!integers(c, {"Invalid board index"}, b)) return kEmpty;
  return member(b[0], callText);
}

std::u16string get_sc_bus_base(const Call& c) {
  return board_query(c, [](LONG b, const char* t) {
    LONG n = 0;
    HRESULT hr = obj()->GetScBusBase(b, &n);
    return outcome(hr, t, number(n), kEmpty);
  }, "GetScBusBase(iBoardIndex, &lRet)");
}

std::u16string get_sc_bus_count(const Call& c) {
  return board_query(c, [](LONG b, const char* t) {
    LONG n = 0;
    HRESULT hr = obj()->GetScBusCount(b, &n);
    return outcome(hr, t, number(n), kEmpty);
  }, "GetScBusCount(iBoardIndex, &lRet)");
}

std::u16string get_version(const Call& c) {
  return board_query(c, [](LONG b, const char* t) {
    BSTR v = nullptr;
    HRESULT hr = obj()->GetVersion(b, &v);
    return outcome(hr, t, SUCCEEDED(hr) ? text_of(v) : kEmpty, kEmpty);
  }, "GetVersion(iBoardIndex, &Ret)");
}

// A switching operation: exactly N integers, then the member.
template <std::size_t N, class Member>
std::u16string switching(const Call& c, const char* const (&why)[N], Member member, const char* callText) {
  // The list of refusal texts alone fixes how many arguments are demanded: the three texts of
  // listen_to require argc 3 and fill v[0] to v[2]. A wrong count leaves the arguments unread, and
  // the member is called only when all N were parsed.
  LONG v[N];
  if (!c.count_is(static_cast<int>(N)) || !integers(c, why, v)) return kFailed;
  return outcome(member(v), callText, kDone, kFailed);
}

std::u16string listen_to(const Call& c) {
  return switching(c, {"Invalid board index", "Invalid H100 port", "Invalid rcv timeslot"},
                   [](const LONG* v) { return obj()->ListenTo(v[0], v[1], v[2]); },
                   "ListenTo(iBoardIndex, iH100Port, iRcvTimeslot)");
}

std::u16string route(const Call& c) {
  // The refusal texts have to stand in the order of the script's arguments, which is also the
  // order Route takes them in: v[2] is refused as the H100 rcv timeslot and passed as the third
  // argument.
  return switching(c,
                   {"Invalid board index", "Invalid MC3 xmt timeslot", "Invalid H100 rcv timeslot",
                    "Invalid MC3 rcv timeslot", "Invalid H100 port"},
                   [](const LONG* v) { return obj()->Route(v[0], v[1], v[2], v[3], v[4]); },
                   "Route(iBoardIndex, iMC3XmtTimeslot, iH100RcvTimeslot, iMC3RcvTimeslot, iH100Port)");
}

std::u16string transmit_pattern_to_h100(const Call& c) {
  return switching(c, {"Invalid board index", "Invalid H100 xmt timeslot", "Invalid pattern"},
                   [](const LONG* v) { return obj()->TransmitPatternToH100(v[0], v[1], v[2]); },
                   "TransmitPatternToH100(iBoardIndex, iH100XmtTimeslot, iPattern)");
}

std::u16string transmit_pattern_to_mc3(const Call& c) {
  return switching(c, {"Invalid board index", "Invalid MC3 xmt timeslot", "Invalid pattern"},
                   [](const LONG* v) { return obj()->TransmitPatternToMC3(v[0], v[1], v[2]); },
                   "TransmitPatternToMC3(iBoardIndex, iMC3XmtTimeslot, iPattern)");
}

std::u16string transmit_to(const Call& c) {
  return switching(c, {"Invalid board index", "Invalid MC3 xmt timeslot", "Invalid H100 rcv timeslot"},
                   [](const LONG* v) { return obj()->TransmitTo(v[0], v[1], v[2]); },
                   "TransmitTo(iBoardIndex, iMC3XmtTimeslot, iH100RcvTimeslot)");
}

std::u16string un_listen(const Call& c) {
  return switching(c, {"Invalid board index", "Invalid H100 port"},
                   [](const LONG* v) { return obj()->UnListen(v[0], v[1]); }, "UnListen(iBoardIndex, iH100Port)");
}

std::u16string un_transmit(const Call& c) {
  return switching(c, {"Invalid board index", "Invalid MC3 xmt timeslot"},
                   [](const LONG* v) { return obj()->UnTransmit(v[0], v[1]); },
                   "UnTransmit(iBoardIndex, iMC3XmtTimeslot)");
}

std::u16string set_ct_clock_mode(const Call& c) {
  // One text for each position of the longest form. The number of arguments varies from three to
  // six, which the fixed N of switching cannot express.
  static const char* const why[] = {"Invalid board index", "Invalid mode", "Invalid submode",
                                    "Invalid optional argument #1", "Invalid optional argument #2",
                                    "Invalid optional argument #3"};
  if (c.args.argc < 3 || c.args.argc > 6) {
    c.refuse("Invalid number of arguments");
    return kFailed;
  }
  // Zero-filled so that omitted optional arguments have a value: with argc 4, v[3] comes from the
  // script while v[4] and v[5] stay 0.
  LONG v[6] = {};
  for (int i = 0; i < c.args.argc; ++i) {
    auto n = c.integer(i);
    if (!n) {
      c.refuse(why[i]);
      return kFailed;
    }
    v[i] = *n;
  }
  // Omitted arguments reach the object as the integer 0, unlike the omitted-argument marker that
  // board_variant gives.
  com::Variant a1 = com::Variant::I4(v[3]), a2 = com::Variant::I4(v[4]), a3 = com::Variant::I4(v[5]);
  LONG unused = 0;
  HRESULT hr = obj()->SetCTClockMode(v[0], v[1], v[2], a1, a2, a3, &unused);
  return outcome(hr, "SetCTClockMode(iBoardIndex, iMode, iSubMode, vArg1, vArg2, vArg3, &lUnused)", kDone, kFailed);
}

// The oldest queued ring-status event, read by 'field'.
template <class Field>
std::u16string read_event(Field field) {
  // The event is looked at, not removed, so the board, ring and status functions describe the same
  // event until release_event drops it or newer events push it out of the full queue. The field's
  // text is built while the pointer into the queue is still valid.
  try {
    const RingStatusEvent* e = g_worker.rings.Oldest();
    if (!e) {
      Log("@E icrplug: There is no event available");
      return kEmpty;
    }
    return field(*e);
  } catch (...) {
    Log("@E icrplug: Exception checking for RingStatus event");
    return kEmpty;
  }
}

std::u16string get_board_index(const Call&) {
  return read_event([](const RingStatusEvent& e) { return number(e.board); });
}

std::u16string get_ring_number(const Call&) {
  return read_event([](const RingStatusEvent& e) { return number(e.ring); });
}

// Here "1" and "0" are the event's status, not success and failure; without an event the answer is
// the empty text.
std::u16string get_status(const Call&) {
  return read_event([](const RingStatusEvent& e) { return e.status ? kDone : kFailed; });
}

// Moves the three reading functions on to the next event. On an empty queue it gives "0" and
// changes nothing.
std::u16string release_event(const Call&) {
  try {
    if (g_worker.rings.Release()) return kDone;
    Log("@E icrplug: There is no event available");
    return kFailed;
  } catch (...) {
    Log("@E icrplug: Exception checking for RingStatus event");
    return kEmpty;
  }
}

struct OperationRow {
  const char* function;
  std::u16string (*run)(const Call&);   // null: the ring-status wait
};

// Built from the same list as the Request enumeration, so the row at index i belongs to request i
// and RunOperation can index the table directly.
const OperationRow kOperations[] = {
#define ICR_FUNCTION(name, kind, operation) {#name, operation},
#include "icr_functions.inc"
#undef ICR_FUNCTION
};
static_assert(std::size(kOperations) == kRequestCount);

}  // namespace

bool RunOperation(Request request, const ThreadArgs& args, std::u16string& result) {
  const OperationRow& row = kOperations[request];
  if (row.run) {
    result = row.run(Call{args, row.function});
    return true;
  }
  try {
    // Wait records the task without looking at the queue, so events already stored do not wake it;
    // on_ring_status does that when the next one arrives. No result is set because run_request
    // does not use it after false.
    g_worker.rings.Wait(args.task);
    return false;
  } catch (...) {
    Log("@E icrplug: Exception adding task to RingStatus event wait set");
    // The task may not be registered, so no event can be relied on to wake it; returning true
    // makes run_request wake it at once.
    result = kFailed;
    return true;
  }
}

}  // namespace icr

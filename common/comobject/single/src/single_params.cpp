// The members that read and write the device's parameters by REGID:
// truth values, integers and texts with and without a parameter list, and
// binary values as hexadecimal text.
#include "comobject/hex_text.h"
#include "comobject/single_resource.h"

#include "platform/text.h"
#include "velim/dev.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

using Kind = CObjectFramework::MemberKind;

// Counts the terminating zero that StrGet forces into the last byte, so a text read from the
// device holds at most 1023 bytes.
constexpr int kParamStringBytes = 1024;
// TraceParams names its four values one by one, so raising this limit means extending that method
// as well.
constexpr int kMaxParamCount = 4;

// Texts go to the device in the ANSI code page; StrGet converts the other way with AnsiToU16.
std::string ParamAnsi(BSTR b) { return plat::U16ToAnsi(com::BstrView(b)); }

}  // namespace

// Traces the register first, then the value if there is one, then the count and all four
// parameters. A count of 2 with the stem "iParam" still shows iParam1 to iParam4. ParamCall checks
// the count only after this, so a refused count can be seen in the trace.
void CSingleResourceObject::TraceParams(const char* name, const char* regName, long regId, const ParamList& params,
                                        const TraceArg* value) {
  if (!params.listed) {
    if (value) Trace().Method(name, {{regName, regId}, *value});
    else Trace().Method(name, {{regName, regId}});
    return;
  }
  const std::string p = params.paramNames;
  // These strings must be locals that outlive the trace calls below, because the arguments are
  // built from their c_str() pointers.
  const std::string n1 = p + "1", n2 = p + "2", n3 = p + "3", n4 = p + "4";
  const LONG* v = params.values;
  TraceArg count{params.countName, static_cast<long>(params.count)};
  TraceArg a1{n1.c_str(), static_cast<long>(v[0])}, a2{n2.c_str(), static_cast<long>(v[1])};
  TraceArg a3{n3.c_str(), static_cast<long>(v[2])}, a4{n4.c_str(), static_cast<long>(v[3])};
  if (value) Trace().Method(name, {{regName, regId}, *value, count, a1, a2, a3, a4});
  else Trace().Method(name, {{regName, regId}, count, a1, a2, a3, a4});
}

// The device reads as many integers as the count says: never past the four.
template <class Call>
bool CSingleResourceObject::ParamCall(const ParamList& params, Call&& call) {
  // The checks here record their own error, so a caller that gets false has only to return without
  // touching its result.
  if (!CheckAssigned()) return false;
  // Counts 0 to 4 pass; -1 and 5 are refused before the device is called.
  if (params.count < 0 || params.count > kMaxParamCount) {
    Errors().Set(Cse::InvalidArg, "NrParams = %ld must be from 0 to %d", static_cast<long>(params.count),
                 kMaxParamCount);
    return false;
  }
  int list[kMaxParamCount];
  // All four values are converted from LONG to int whatever the count is; the count handed to the
  // call tells how many of them matter.
  for (int i = 0; i < kMaxParamCount; ++i) list[i] = static_cast<int>(params.values[i]);
  bool done = false;
  // A call that returns false leaves done false. One that succeeds with pending still false is
  // finished at once; one that sets pending counts as done only if WaitOperationComplete succeeds.
  // The wait ends inside this method, so the values and buffers that the callers' lambdas hold by
  // reference are still alive while the operation runs.
  WhileBusy([&] {
    bool pending = false;
    if (!call(*m_pDev, list, static_cast<int>(params.count), &pending)) return;
    done = !pending || WaitOperationComplete();
  });
  return done;
}

// The result is set to VARIANT_FALSE before Member runs, so each early return in the body leaves
// the caller a defined value.
HRESULT CSingleResourceObject::BoolGet(const char* name, const char* regName, LONG regId, const ParamList& params,
                                       VARIANT_BOOL* result) {
  *result = VARIANT_FALSE;
  return Member(name, Kind::Method, [&] {
    TraceParams(name, regName, regId, params, nullptr);
    bool value = false;
    // The device writes into value through its address, perhaps only when a pending operation
    // completes. It is therefore read only after ParamCall has returned true.
    if (!ParamCall(params, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.GetBool(static_cast<REGID>(regId), list, count, &value, pending);
        }))
      return;
    *result = value ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Result(name, value);
  });
}

// The value arrives twice: shown carries it for the trace under the name the public member uses,
// bValue or Value, and value is what the device receives.
HRESULT CSingleResourceObject::BoolSet(const char* name, const char* regName, LONG regId, const TraceArg& shown,
                                       bool value, const ParamList& params) {
  return Member(name, Kind::Method, [&] {
    TraceParams(name, regName, regId, params, &shown);
    if (!ParamCall(params, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.SetBool(static_cast<REGID>(regId), list, count, value, pending);
        }))
      return;
    Trace().Result(name);
  });
}

// A failed read leaves 0 in the result, which is also a possible register value, so the number
// alone does not tell the two apart.
HRESULT CSingleResourceObject::IntGet(const char* name, const char* regName, LONG regId, const ParamList& params,
                                      LONG* result) {
  *result = 0;
  return Member(name, Kind::Method, [&] {
    TraceParams(name, regName, regId, params, nullptr);
    int value = 0;
    if (!ParamCall(params, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.GetInt(static_cast<REGID>(regId), list, count, &value, pending);
        }))
      return;
    *result = value;
    Trace().Result(name, static_cast<long>(value));
  });
}

// As in BoolSet, shown only feeds the trace, and the closing result trace is written only when
// ParamCall succeeds.
HRESULT CSingleResourceObject::IntSet(const char* name, const char* regName, LONG regId, const TraceArg& shown,
                                      LONG value, const ParamList& params) {
  return Member(name, Kind::Method, [&] {
    TraceParams(name, regName, regId, params, &shown);
    if (!ParamCall(params, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.SetInt(static_cast<REGID>(regId), list, count, static_cast<int>(value), pending);
        }))
      return;
    Trace().Result(name);
  });
}

HRESULT CSingleResourceObject::StrGet(const char* name, const char* regName, LONG regId, const ParamList& params,
                                      BSTR* result) {
  *result = nullptr;
  return Member(name, Kind::Method, [&] {
    TraceParams(name, regName, regId, params, nullptr);
    // Declared outside the lambda and zero-filled, so it survives a pending read and ends in a
    // zero even if the device writes nothing.
    std::vector<char> buffer(kParamStringBytes, '\0');
    int length = 0;
    bool read = ParamCall(params, [&](CDev& dev, const int* list, int count, bool* pending) {
      return dev.GetStr(static_cast<REGID>(regId), list, count, buffer.data(), kParamStringBytes, &length, pending);
    });
    // If the device fills all 1024 bytes without a terminator, the conversion below would run past
    // the end; this gives up the last byte to stop it.
    buffer.back() = '\0';
    // A failed read may leave part of a text behind; emptying the buffer means the caller gets an
    // empty text, not a fragment.
    if (!read) buffer[0] = '\0';
    *result = com::BstrFromU16(plat::AnsiToU16(buffer.data()));
    if (read) Trace().Result(name, buffer.data());
  });
}

HRESULT CSingleResourceObject::StrSet(const char* name, const char* regName, LONG regId, const char* valueName,
                                      BSTR value, const ParamList& params) {
  return Member(name, Kind::Method, [&] {
    // The converted text has to live for the whole body: the trace argument is built from it, and
    // the device is given a pointer into it.
    std::string text = ParamAnsi(value);
    TraceArg shown{valueName, text};
    TraceParams(name, regName, regId, params, &shown);
    if (!ParamCall(params, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.SetStr(static_cast<REGID>(regId), list, count, text.c_str(), pending);
        }))
      return;
    Trace().Result(name);
  });
}

// ---- the plain members: iRegId and no list ----

HRESULT CSingleResourceObject::GetBoolMember(LONG iRegId, VARIANT_BOOL* result) {
  return BoolGet("GetBool", "iRegId", iRegId, {}, result);
}

// Any nonzero VARIANT_BOOL counts as true, so VARIANT_TRUE, which is -1, and a plain 1 both reach
// the device as true.
HRESULT CSingleResourceObject::SetBoolMember(LONG iRegId, VARIANT_BOOL bValue) {
  return BoolSet("SetBool", "iRegId", iRegId, {"bValue", bValue != 0}, bValue != 0, {});
}

// The braces fill a ParamList in order: listed, the traced name of the count, the stem of the
// parameter names, the count and the four values. The plain members pass empty braces instead, and
// TraceParams then shows no list.
HRESULT CSingleResourceObject::GetIntsMember(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3,
                                             LONG iParam4, LONG* result) {
  return IntGet("GetInts", "iRegId", iRegId, {true, "iNrParams", "iParam", iNrParams, {iParam1, iParam2, iParam3, iParam4}},
                result);
}

HRESULT CSingleResourceObject::SetIntsMember(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2,
                                             LONG iParam3, LONG iParam4) {
  return IntSet("SetInts", "iRegId", iRegId, {"iIntValue", static_cast<long>(iIntValue)}, iIntValue,
                {true, "iNrParams", "iParam", iNrParams, {iParam1, iParam2, iParam3, iParam4}});
}

HRESULT CSingleResourceObject::GetStringMember(LONG iRegId, BSTR* result) {
  return StrGet("GetString", "iRegId", iRegId, {}, result);
}

HRESULT CSingleResourceObject::SetStringMember(LONG iRegId, BSTR szValue) {
  return StrSet("SetString", "iRegId", iRegId, "szValue", szValue, {});
}

// ---- the Ex members: RegId and a list ----

HRESULT CSingleResourceObject::GetBoolExMember(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                               LONG Param4, VARIANT_BOOL* result) {
  // Takes the same path as GetBool but with a list. The name strings serve the trace only, and
  // follow this member's own spelling: RegId, NrParams and Param1 to Param4.
  return BoolGet("GetBoolEx", "RegId", RegId, {true, "NrParams", "Param", NrParams, {Param1, Param2, Param3, Param4}},
                 result);
}

HRESULT CSingleResourceObject::GetIntExMember(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                              LONG Param4, LONG* result) {
  return IntGet("GetIntEx", "RegId", RegId, {true, "NrParams", "Param", NrParams, {Param1, Param2, Param3, Param4}},
                result);
}

HRESULT CSingleResourceObject::GetStringExMember(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                                 LONG Param4, BSTR* result) {
  return StrGet("GetStringEx", "RegId", RegId, {true, "NrParams", "Param", NrParams, {Param1, Param2, Param3, Param4}},
                result);
}

HRESULT CSingleResourceObject::SetBoolExMember(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2,
                                               LONG Param3, LONG Param4) {
  return BoolSet("SetBoolEx", "RegId", RegId, {"Value", Value != 0}, Value != 0,
                 {true, "NrParams", "Param", NrParams, {Param1, Param2, Param3, Param4}});
}

HRESULT CSingleResourceObject::SetIntExMember(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2,
                                              LONG Param3, LONG Param4) {
  // Value is passed once as a trace argument and once as the number to write; the two must stay
  // the same for the trace to be true.
  return IntSet("SetIntEx", "RegId", RegId, {"Value", static_cast<long>(Value)}, Value,
                {true, "NrParams", "Param", NrParams, {Param1, Param2, Param3, Param4}});
}

HRESULT CSingleResourceObject::SetStringExMember(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2,
                                                 LONG Param3, LONG Param4) {
  return StrSet("SetStringEx", "RegId", RegId, "Value", Value,
                {true, "NrParams", "Param", NrParams, {Param1, Param2, Param3, Param4}});
}

// ---- binary values ----

// Only the bytes the device filled become text: a shorter value never shows
// memory it did not write.
HRESULT CSingleResourceObject::GetBinaryStringMember(LONG RegId, LONG ByteCount, BSTR* result) {
  *result = nullptr;
  return Member("GetBinaryString", Kind::Method, [&] {
    Trace().Method("GetBinaryString", {{"RegId", static_cast<long>(RegId)}, {"ByteCount", static_cast<long>(ByteCount)}});
    // ParamCall makes this check again, but here it comes before the allocation, so an unassigned
    // object reports that and not a lack of memory.
    if (!CheckAssigned()) return;
    std::vector<unsigned char> buffer;
    try {
      // Cast to size_t, a negative count would become an enormous size. Throwing here sends it
      // through the same handler as a real allocation failure, so a ByteCount of -1 is reported as
      // OutOfMemory.
      if (ByteCount < 0) throw std::bad_alloc();
      buffer.assign(static_cast<std::size_t>(ByteCount), 0);
    } catch (const std::bad_alloc&) {
      Errors().Set(Cse::OutOfMemory, "DoGetBinaryString");
      return;
    }
    int length = 0;
    if (!ParamCall({}, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.GetBin(static_cast<REGID>(RegId), list, count, buffer.data(), static_cast<int>(ByteCount), &length,
                            pending);
        }))
      return;
    // The length reported by the device is bounded on both sides. With a ByteCount of 8, a length
    // of 5 gives 5 bytes, 12 gives 8 and -1 gives 0.
    std::size_t filled = std::min(buffer.size(), static_cast<std::size_t>(std::max(length, 0)));
    std::string text = HexFromBytes(buffer.data(), filled);
    *result = com::BstrFromUtf8(text);
    Trace().Result("GetBinaryString", text);
  });
}

HRESULT CSingleResourceObject::SetBinaryStringMember(LONG RegId, BSTR BinaryData) {
  return Member("SetBinaryString", Kind::Method, [&] {
    std::string text = ParamAnsi(BinaryData);
    Trace().Method("SetBinaryString", {{"RegId", static_cast<long>(RegId)}, {"BinaryData", text}});
    // An empty text ends the member without a write and without an error; an unassigned object has
    // had its error recorded by CheckAssigned.
    if (!CheckAssigned() || text.empty()) return;
    // Tested before the text is parsed, so a busy object reports Busy even when the text is bad as
    // well.
    if (waits_.busy) {
      Errors().Set(Cse::Busy, "Another operation complete method is already in process.");
      return;
    }
    // BytesFromHex refuses an odd length too; testing it first gives that case its own message.
    // "ABC" stops here, while "AG" has an even length and stops at the parse below.
    if (text.size() % 2 != 0) {
      Errors().Set(Cse::InvalidArg, "Invalid hex string passed to SetBinaryString");
      return;
    }
    std::vector<unsigned char> bytes;
    if (!BytesFromHex(text, &bytes)) {
      Errors().Set(Cse::InvalidArg, "Invalid hex string passed");
      return;
    }
    if (!ParamCall({}, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.SetBin(static_cast<REGID>(RegId), list, count, bytes.data(), static_cast<int>(bytes.size()),
                            pending);
        }))
      return;
    Trace().Result("SetBinaryString");
  });
}

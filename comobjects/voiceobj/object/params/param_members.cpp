// The members that read and write device parameters of the trunk and the
// media resource by REGID: integers, truth values, texts and binary values
// as hexadecimal text, each with and without a parameter list.
#include "comobject/hex_text.h"
#include "voice_object.h"

#include "platform/text.h"
#include "velim/dev.h"

#include <vector>

namespace {

using Kind = CObjectFramework::MemberKind;

// Size of the buffer for a text parameter, terminator included, so a text of at most 1023 bytes
// can be returned.
constexpr int kStringBytes = 1024;

bool IsTrunk(int kind) { return kind == VoiceDevice::kTrunk; }

// Marks the arguments as a list even when the count is 0, so the trace shows the parameters for
// the list members and leaves them out for the plain ones.
ParamArgs Listed(LONG count, LONG p1, LONG p2, LONG p3, LONG p4) { return ParamArgs{true, count, {p1, p2, p3, p4}}; }

std::string ParamText(BSTR b) { return plat::U16ToAnsi(com::BstrView(b)); }

}  // namespace

// Logs the call of a parameter member in one of four shapes, depending on whether it takes a list
// and whether it writes a value. The value is null for the getters. A list is logged with all four
// integers whatever the count says, so a count that ParamCall later refuses still shows in the
// trace as given.
void CVoiceObj::TraceParamMember(const char* name, long regId, const ParamArgs& args, const TraceArg* value) {
  const long* p = args.values;
  if (args.listed && value)
    Trace().Method(name, {{"RegId", regId}, *value, {"NrParams", args.count}, {"Param1", p[0]}, {"Param2", p[1]},
                          {"Param3", p[2]}, {"Param4", p[3]}});
  else if (args.listed)
    Trace().Method(name, {{"RegId", regId}, {"NrParams", args.count}, {"Param1", p[0]}, {"Param2", p[1]},
                          {"Param3", p[2]}, {"Param4", p[3]}});
  else if (value)
    Trace().Method(name, {{"RegId", regId}, *value});
  else
    Trace().Method(name, {{"RegId", regId}});
}

// The path every device access in these members takes: check the resource, check the count, make
// the call inside WhileBusy and wait if the device answers pending. It returns true only when the
// operation has finished successfully, so callers may read their output variables only after true.
bool CVoiceObj::ParamCall(int kind, const ParamArgs& args, const ParamDeviceCall& call) {
  if (IsTrunk(kind) ? !CheckTrunk() : !CheckMedia()) return false;
  // The device reads as many integers as the count says: never past the four.
  if (args.count < 0 || args.count > ParamArgs::kMaxParams) {
    Errors().Set(Cse::InvalidArg, "NrParams = %ld must be from 0 to %d", args.count, ParamArgs::kMaxParams);
    return false;
  }
  // The device takes int while the interface gives long, so the values are copied. All four are
  // filled even when fewer count: with a count of 2 and the values 7, 8, 0, 0 the device gets the
  // whole array but is told 2.
  int list[ParamArgs::kMaxParams];
  for (int i = 0; i < ParamArgs::kMaxParams; ++i) list[i] = static_cast<int>(args.values[i]);
  // Bound by reference so that the call and the wait below use the device and the signals of the
  // same resource.
  VoiceDevice& device = IsTrunk(kind) ? trunk_ : media_;
  // Stays false if the call fails, the wait fails or the body is not run at all.
  bool done = false;
  WhileBusy([&] {
    bool pending = false;
    if (!call(*device.dev, list, static_cast<int>(args.count), &pending)) return;
    // A finished call skips the wait. A pending one counts as done only if its completion arrives
    // without error, and the text names the side that failed.
    done = !pending || waits_.WaitOperationComplete(device.signals, IsTrunk(kind) ? "Trunk Operation Complete error"
                                                                                  : "Media Operation Complete error");
  });
  return done;
}

// The getters follow one pattern: preset the result, log the call, let ParamCall run the device
// function, and copy the value out only on success. A refused or failed read therefore returns 0
// here.
HRESULT CVoiceObj::IntParamGet(const char* name, int kind, LONG regId, const ParamArgs& args, LONG* result) {
  *result = 0;
  return Member(name, Kind::Method, [&] {
    TraceParamMember(name, regId, args, nullptr);
    // Declared outside the device lambda, so it is still alive while ParamCall waits for a pending
    // operation. The -1 is only a starting value; a failed read returns the 0 set above.
    int value = -1;
    if (!ParamCall(kind, args, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.GetInt(static_cast<REGID>(regId), list, count, &value, pending);
        }))
      return;
    *result = value;
    Trace().Result(name, static_cast<long>(value));
  });
}

// The setters log the value before any check, so a refused write still appears in the trace. Only
// a successful one adds the result entry.
HRESULT CVoiceObj::IntParamSet(const char* name, int kind, LONG regId, LONG value, const ParamArgs& args) {
  return Member(name, Kind::Method, [&] {
    // Passed on by address, so it has to be a named local that lives until the trace call returns.
    TraceArg shown{"Value", value};
    TraceParamMember(name, regId, args, &shown);
    if (!ParamCall(kind, args, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.SetInt(static_cast<REGID>(regId), list, count, static_cast<int>(value), pending);
        }))
      return;
    Trace().Result(name);
  });
}

HRESULT CVoiceObj::BoolParamGet(const char* name, int kind, LONG regId, const ParamArgs& args, VARIANT_BOOL* result) {
  *result = VARIANT_FALSE;
  return Member(name, Kind::Method, [&] {
    TraceParamMember(name, regId, args, nullptr);
    // The device works with a C++ bool; the result is translated to VARIANT_TRUE, which is -1 and
    // not 1.
    bool value = false;
    if (!ParamCall(kind, args, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.GetBool(static_cast<REGID>(regId), list, count, &value, pending);
        }))
      return;
    *result = value ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Result(name, value);
  });
}

// Any nonzero value counts as true, so a caller passing 1 gets the same effect as one passing
// VARIANT_TRUE. The trace and the device both see the normalized truth value.
HRESULT CVoiceObj::BoolParamSet(const char* name, int kind, LONG regId, VARIANT_BOOL value, const ParamArgs& args) {
  return Member(name, Kind::Method, [&] {
    TraceArg shown{"Value", value != 0};
    TraceParamMember(name, regId, args, &shown);
    if (!ParamCall(kind, args, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.SetBool(static_cast<REGID>(regId), list, count, value != 0, pending);
        }))
      return;
    Trace().Result(name);
  });
}

// The result is null until a text has been read, so a failed call leaves the caller no string to
// free.
HRESULT CVoiceObj::StrParamGet(const char* name, int kind, LONG regId, const ParamArgs& args, BSTR* result) {
  *result = nullptr;
  return Member(name, Kind::Method, [&] {
    TraceParamMember(name, regId, args, nullptr);
    // Zero-filled, so a value shorter than the buffer is terminated even if the device writes only
    // its characters.
    std::vector<char> buffer(kStringBytes, '\0');
    int length = 0;
    if (!ParamCall(kind, args, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.GetStr(static_cast<REGID>(regId), list, count, buffer.data(), kStringBytes, &length, pending);
        }))
      return;
    // If the device fills all 1024 bytes without a terminator, the last byte is given up for one
    // and 1023 remain. The conversion below reads up to the first zero byte and does not use the
    // reported length.
    buffer.back() = '\0';
    *result = com::BstrFromU16(plat::AnsiToU16(buffer.data()));
    Trace().Result(name, buffer.data());
  });
}

HRESULT CVoiceObj::StrParamSet(const char* name, int kind, LONG regId, BSTR value, const ParamArgs& args) {
  return Member(name, Kind::Method, [&] {
    // Converted once and kept in a local: the trace and the device use the same text, and the
    // pointer from c_str stays valid throughout ParamCall, including its wait.
    std::string text = ParamText(value);
    TraceArg shown{"Value", text};
    TraceParamMember(name, regId, args, &shown);
    if (!ParamCall(kind, args, [&](CDev& dev, const int* list, int count, bool* pending) {
          return dev.SetStr(static_cast<REGID>(regId), list, count, text.c_str(), pending);
        }))
      return;
    Trace().Result(name);
  });
}

// Only the bytes the device filled become text: a shorter value never shows
// memory it did not write.
HRESULT CVoiceObj::BinParamGet(const char* name, int kind, LONG regId, LONG byteCount, BSTR* result) {
  *result = nullptr;
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, {{"RegId", regId}, {"ByteCount", byteCount}});
    // ParamCall repeats this check, but it has to come first here so that a failed resource check
    // takes precedence over a bad byte count and no buffer is allocated for it.
    if (IsTrunk(kind) ? !CheckTrunk() : !CheckMedia()) return;
    // A negative count would turn into a huge size in the cast below, so it is refused before the
    // allocation. Zero is allowed and gives an empty buffer.
    if (byteCount < 0) {
      Errors().Set(CSE_OUTOFMEMORY, "%s", IsTrunk(kind) ? "DoGetTrunkBinaryString" : "DoGetMediaBinaryString");
      return;
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(byteCount), 0);
    int length = 0;
    // Binary parameters take no list: the empty braces give a count of 0, and the lambda ignores
    // the list arguments.
    if (!ParamCall(kind, {}, [&](CDev& dev, const int*, int, bool* pending) {
          return dev.GetBin(static_cast<REGID>(regId), buffer.data(), static_cast<int>(byteCount), &length, pending);
        }))
      return;
    // Limits the reported length to the range from 0 to the buffer size. With 8 bytes requested, a
    // length of 3 uses 3 bytes, a length of 20 uses 8 and a length of -1 uses none.
    std::size_t filled = std::min(buffer.size(), static_cast<std::size_t>(std::max(length, 0)));
    std::string text = HexFromBytes(buffer.data(), filled);
    *result = com::BstrFromUtf8(text);
    Trace().Result(name, text);
  });
}

// The order of the tests decides what the caller sees: resource first, then empty text, then a
// busy object, then malformed hex. The device is called only after the whole text has been
// converted, so a bad digit near the end does not cause a partial write.
HRESULT CVoiceObj::BinParamSet(const char* name, int kind, LONG regId, BSTR hexText) {
  return Member(name, Kind::Method, [&] {
    std::string text = ParamText(hexText);
    Trace().Method(name, {{"RegId", regId}, {"BinaryData", text}});
    if (IsTrunk(kind) ? !CheckTrunk() : !CheckMedia()) return;
    // An empty text ends the member without an error and without a device call, even while another
    // operation is in process.
    if (text.empty()) return;
    // Tested before the text is parsed, so a busy object reports Busy even when the hex text is
    // invalid too.
    if (waits_.busy) {
      Errors().Set(Cse::Busy, "Another operation complete method is already in process.");
      return;
    }
    // Holds the converted bytes until ParamCall returns; the device gets a pointer into this
    // vector and its size.
    std::vector<unsigned char> bytes;
    if (!BytesFromHex(text, &bytes)) {
      Errors().Set(Cse::InvalidArg, "Invalid hex string passed to %s", name);
      return;
    }
    if (!ParamCall(kind, {}, [&](CDev& dev, const int*, int, bool* pending) {
          return dev.SetBin(static_cast<REGID>(regId), bytes.data(), static_cast<int>(bytes.size()), pending);
        }))
      return;
    Trace().Result(name);
  });
}

// ---- the members ----

namespace {

// Short names for the resource kinds. The members below only fix the name for the trace, the side
// and the presence of a list; the work is done in the shared functions above.
constexpr int kTrunkSide = VoiceDevice::kTrunk;
constexpr int kMediaSide = VoiceDevice::kMedia;

}  // namespace

// The empty braces are a default ParamArgs: not listed, count 0. The device is then told there are
// no parameters, and none are logged.
HRESULT CVoiceObj::GetTrunkInt(LONG RegId, LONG* result) { return IntParamGet("GetTrunkInt", kTrunkSide, RegId, {}, result); }
HRESULT CVoiceObj::GetMediaInt(LONG RegId, LONG* result) { return IntParamGet("GetMediaInt", kMediaSide, RegId, {}, result); }
HRESULT CVoiceObj::GetTrunkInts(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                                LONG* result) {
  return IntParamGet("GetTrunkInts", kTrunkSide, RegId, Listed(NrParams, Param1, Param2, Param3, Param4), result);
}
// Behaves like GetTrunkInts except for the name in the trace; the Ints and IntEx forms share one
// path on both sides, for reading and for writing.
HRESULT CVoiceObj::GetTrunkIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                                 LONG* result) {
  return IntParamGet("GetTrunkIntEx", kTrunkSide, RegId, Listed(NrParams, Param1, Param2, Param3, Param4), result);
}
HRESULT CVoiceObj::GetMediaInts(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                                LONG* result) {
  return IntParamGet("GetMediaInts", kMediaSide, RegId, Listed(NrParams, Param1, Param2, Param3, Param4), result);
}
HRESULT CVoiceObj::GetMediaIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                                 LONG* result) {
  return IntParamGet("GetMediaIntEx", kMediaSide, RegId, Listed(NrParams, Param1, Param2, Param3, Param4), result);
}

HRESULT CVoiceObj::SetTrunkInt(LONG RegId, LONG Value) { return IntParamSet("SetTrunkInt", kTrunkSide, RegId, Value, {}); }
HRESULT CVoiceObj::SetMediaInt(LONG RegId, LONG Value) { return IntParamSet("SetMediaInt", kMediaSide, RegId, Value, {}); }
// In the list setters the value comes before the count, and the parameters follow it. The count
// says how many of the four the device should use; anything outside 0 to 4 is refused.
HRESULT CVoiceObj::SetTrunkInts(LONG RegId, LONG IntValue, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                LONG Param4) {
  return IntParamSet("SetTrunkInts", kTrunkSide, RegId, IntValue, Listed(NrParams, Param1, Param2, Param3, Param4));
}
HRESULT CVoiceObj::SetTrunkIntEx(LONG RegId, LONG IntValue, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                 LONG Param4) {
  return IntParamSet("SetTrunkIntEx", kTrunkSide, RegId, IntValue, Listed(NrParams, Param1, Param2, Param3, Param4));
}
HRESULT CVoiceObj::SetMediaInts(LONG RegId, LONG IntValue, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                LONG Param4) {
  return IntParamSet("SetMediaInts", kMediaSide, RegId, IntValue, Listed(NrParams, Param1, Param2, Param3, Param4));
}
HRESULT CVoiceObj::SetMediaIntEx(LONG RegId, LONG IntValue, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                 LONG Param4) {
  return IntParamSet("SetMediaIntEx", kMediaSide, RegId, IntValue, Listed(NrParams, Param1, Param2, Param3, Param4));
}

HRESULT CVoiceObj::GetTrunkBool(LONG RegId, VARIANT_BOOL* result) {
  return BoolParamGet("GetTrunkBool", kTrunkSide, RegId, {}, result);
}
HRESULT CVoiceObj::GetMediaBool(LONG RegId, VARIANT_BOOL* result) {
  return BoolParamGet("GetMediaBool", kMediaSide, RegId, {}, result);
}
// Passes the list on unchecked; the range test on NrParams happens in ParamCall, after the call
// has been logged.
HRESULT CVoiceObj::GetTrunkBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                                  VARIANT_BOOL* result) {
  return BoolParamGet("GetTrunkBoolEx", kTrunkSide, RegId, Listed(NrParams, Param1, Param2, Param3, Param4), result);
}
HRESULT CVoiceObj::GetMediaBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                                  VARIANT_BOOL* result) {
  return BoolParamGet("GetMediaBoolEx", kMediaSide, RegId, Listed(NrParams, Param1, Param2, Param3, Param4), result);
}
HRESULT CVoiceObj::SetTrunkBool(LONG RegId, VARIANT_BOOL Value) {
  return BoolParamSet("SetTrunkBool", kTrunkSide, RegId, Value, {});
}
HRESULT CVoiceObj::SetMediaBool(LONG RegId, VARIANT_BOOL Value) {
  return BoolParamSet("SetMediaBool", kMediaSide, RegId, Value, {});
}
// The truth value is passed on as the caller gave it and is reduced to true or false in
// BoolParamSet.
HRESULT CVoiceObj::SetTrunkBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2,
                                  LONG Param3, LONG Param4) {
  return BoolParamSet("SetTrunkBoolEx", kTrunkSide, RegId, Value, Listed(NrParams, Param1, Param2, Param3, Param4));
}
HRESULT CVoiceObj::SetMediaBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2,
                                  LONG Param3, LONG Param4) {
  return BoolParamSet("SetMediaBoolEx", kMediaSide, RegId, Value, Listed(NrParams, Param1, Param2, Param3, Param4));
}

// The Str and String forms run the same code and differ only in the name they log.
HRESULT CVoiceObj::GetTrunkStr(LONG RegId, BSTR* result) { return StrParamGet("GetTrunkStr", kTrunkSide, RegId, {}, result); }
HRESULT CVoiceObj::GetTrunkString(LONG RegId, BSTR* result) {
  return StrParamGet("GetTrunkString", kTrunkSide, RegId, {}, result);
}
HRESULT CVoiceObj::GetMediaStr(LONG RegId, BSTR* result) { return StrParamGet("GetMediaStr", kMediaSide, RegId, {}, result); }
HRESULT CVoiceObj::GetMediaString(LONG RegId, BSTR* result) {
  return StrParamGet("GetMediaString", kMediaSide, RegId, {}, result);
}
// A list narrows down which value is read but does not change the text limit: the buffer size is
// the same as for the plain form.
HRESULT CVoiceObj::GetTrunkStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                                    BSTR* result) {
  return StrParamGet("GetTrunkStringEx", kTrunkSide, RegId, Listed(NrParams, Param1, Param2, Param3, Param4), result);
}
HRESULT CVoiceObj::GetMediaStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                                    BSTR* result) {
  return StrParamGet("GetMediaStringEx", kMediaSide, RegId, Listed(NrParams, Param1, Param2, Param3, Param4), result);
}
HRESULT CVoiceObj::SetTrunkStr(LONG RegId, BSTR Value) { return StrParamSet("SetTrunkStr", kTrunkSide, RegId, Value, {}); }
HRESULT CVoiceObj::SetTrunkString(LONG RegId, BSTR Value) {
  return StrParamSet("SetTrunkString", kTrunkSide, RegId, Value, {});
}
HRESULT CVoiceObj::SetMediaStr(LONG RegId, BSTR Value) { return StrParamSet("SetMediaStr", kMediaSide, RegId, Value, {}); }
HRESULT CVoiceObj::SetMediaString(LONG RegId, BSTR Value) {
  return StrParamSet("SetMediaString", kMediaSide, RegId, Value, {});
}
// Value is converted to ANSI text in StrParamSet before it is logged and handed to the device.
HRESULT CVoiceObj::SetTrunkStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                    LONG Param4) {
  return StrParamSet("SetTrunkStringEx", kTrunkSide, RegId, Value, Listed(NrParams, Param1, Param2, Param3, Param4));
}
HRESULT CVoiceObj::SetMediaStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                                    LONG Param4) {
  return StrParamSet("SetMediaStringEx", kMediaSide, RegId, Value, Listed(NrParams, Param1, Param2, Param3, Param4));
}

// The byte count is an upper limit: the text covers fewer bytes when the device reports a shorter
// value.
HRESULT CVoiceObj::GetTrunkBinaryString(LONG iRegID, LONG iBytes, BSTR* result) {
  return BinParamGet("GetTrunkBinaryString", kTrunkSide, iRegID, iBytes, result);
}
HRESULT CVoiceObj::GetMediaBinaryString(LONG RegId, LONG ByteCount, BSTR* result) {
  return BinParamGet("GetMediaBinaryString", kMediaSide, RegId, ByteCount, result);
}
// Takes hexadecimal text without a byte count; the number of bytes written follows from the
// converted text.
HRESULT CVoiceObj::SetTrunkBinaryString(LONG iRegID, BSTR String) {
  return BinParamSet("SetTrunkBinaryString", kTrunkSide, iRegID, String);
}
HRESULT CVoiceObj::SetMediaBinaryString(LONG RegId, BSTR BinaryData) {
  return BinParamSet("SetMediaBinaryString", kMediaSide, RegId, BinaryData);
}

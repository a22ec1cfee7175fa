// The waits for a call, a hang-up or a state change, abort and reset of the
// trunk, TriggerHangup, and the call hand-off members that are no more.
#include "voice_object.h"

#include "platform/text.h"
#include "velim/dev.h"

#include <limits>

namespace {

using Kind = CObjectFramework::MemberKind;

constexpr long kMsPerSecond = 1000;

// Seconds as the pump's limit; 0 (and anything below) is none.
DWORD LimitMs(long seconds) {
  // The largest whole number of seconds whose milliseconds still fit a DWORD: 4294967295 / 1000
  // gives 4294967.
  constexpr long kMaxSeconds = static_cast<long>(std::numeric_limits<DWORD>::max() / kMsPerSecond);
  if (seconds <= 0) return 0;
  // Clamping comes before the multiplication, so a huge value such as 5000000 becomes 4294967000
  // ms instead of wrapping round to a much shorter limit.
  return static_cast<DWORD>(std::min(seconds, kMaxSeconds)) * kMsPerSecond;
}

}  // namespace

// Blocks until the device's signals report a change or the limit passes, and returns false only
// for the time-out. A true result does not say which state was reached, nor that the device is
// still assigned, so callers look at both again. timedOut must not be null, since it is
// dereferenced here.
bool CVoiceObj::WaitDeviceChange(VoiceDevice& device, long seconds, bool* timedOut) {
  waits_.WaitStateChange(device.signals, LimitMs(seconds), timedOut);
  return !*timedOut;
}

// A trunk already in InboundRinging succeeds at once; from Idle the member waits for one state
// change, and any other starting state is refused without waiting. Only the first change counts:
// if it leads anywhere but InboundRinging, the member fails instead of using up the rest of the
// Timeout.
HRESULT CVoiceObj::WaitForIncomingCall(VARIANT Timeout) {
  return Member("WaitForIncomingCall", Kind::Method, [&] {
    long seconds = 0;
    if (!CheckOptionalIntArg(Timeout, 0, &seconds)) return;
    Trace().Method("WaitForIncomingCall", {{"Timeout", seconds}});
    if (!CheckTrunk()) return;
    // Cleared once the argument and the trunk have passed their checks, so a call that fails those
    // keeps the earlier value, while one refused for its state has already lost it.
    glareDetected_ = false;
    DEVSTATE state = trunk_.dev->GetState();
    if (state != DEVSTATE_InboundRinging) {
      if (state != DEVSTATE_Idle) {
        Errors().Set(Cse::InvalidState, "Trunk state is %s, must be Idle to wait for Incoming Calls.",
                     TrunkStateNameOf(state));
        return;
      }
      bool timedOut = false;
      if (!WaitDeviceChange(trunk_, seconds, &timedOut)) {
        Errors().Set(Cse::Timeout, "WaitForIncomingCall timed out.");
        return;
      }
      // The trunk may have been given up by the time the wait ends, so dev is tested again before
      // use; a missing device counts as Undefined and ends in the error below.
      state = trunk_.dev ? trunk_.dev->GetState() : DEVSTATE_Undefined;
      if (state != DEVSTATE_InboundRinging) {
        Errors().Set(Cse::InvalidState, "Trunk state has changed to %s, InboundRinging was expected.",
                     TrunkStateNameOf(state));
        return;
      }
    }
    Trace().Result("WaitForIncomingCall");
  });
}

// Follows the same steps as WaitForIncomingCall with other states: RemoteDisconnected succeeds at
// once, and Connected is the one state it waits from.
HRESULT CVoiceObj::WaitForHangup(VARIANT Timeout) {
  return Member("WaitForHangup", Kind::Method, [&] {
    long seconds = 0;
    if (!CheckOptionalIntArg(Timeout, 0, &seconds)) return;
    Trace().Method("WaitForHangup", {{"Timeout", seconds}});
    if (!CheckTrunk()) return;
    DEVSTATE state = trunk_.dev->GetState();
    if (state != DEVSTATE_RemoteDisconnected) {
      if (state != DEVSTATE_Connected) {
        Errors().Set(Cse::InvalidState, "Trunk state is %s, must be connected to wait for hangup.",
                     TrunkStateNameOf(state));
        return;
      }
      bool timedOut = false;
      if (!WaitDeviceChange(trunk_, seconds, &timedOut)) {
        Errors().Set(Cse::Timeout, "WaitForHangup timed out.");
        return;
      }
      state = trunk_.dev ? trunk_.dev->GetState() : DEVSTATE_Undefined;
      if (state != DEVSTATE_RemoteDisconnected) {
        Errors().Set(Cse::InvalidState, "Trunk state has changed to %s, RemoteDisconnect was expected.",
                     TrunkStateNameOf(state));
        return;
      }
    }
    Trace().Result("WaitForHangup");
  });
}

// Accepts whatever state comes next and makes no demand on the one it starts from. The result is
// zeroed before anything can fail, and a trunk that is gone after the wait gives Undefined as a
// success, not as an error.
HRESULT CVoiceObj::WaitForTrunkStateChange(VARIANT Timeout, DEV_STATE* result) {
  *result = static_cast<DEV_STATE>(0);
  return Member("WaitForTrunkStateChange", Kind::Method, [&] {
    long seconds = 0;
    if (!CheckOptionalIntArg(Timeout, 0, &seconds)) return;
    Trace().Method("WaitForTrunkStateChange", {{"Timeout", seconds}});
    if (!CheckTrunk()) return;
    bool timedOut = false;
    if (!WaitDeviceChange(trunk_, seconds, &timedOut)) {
      Errors().Set(Cse::Timeout, "WaitForTrunkStateChange timed out.");
      return;
    }
    *result = static_cast<DEV_STATE>(trunk_.dev ? trunk_.dev->GetState() : DEVSTATE_Undefined);
    Trace().Result("WaitForTrunkStateChange", static_cast<long>(*result));
  });
}

// Needs an assigned trunk but no running operation: on an idle trunk it still succeeds.
HRESULT CVoiceObj::AbortTrunk() {
  return Member("AbortTrunk", Kind::Method, [&] {
    Trace().Method("AbortTrunk");
    if (!CheckTrunk()) return;
    waits_.AbortDevice(*trunk_.dev, VoiceDevice::kTrunk);
    Trace().Result("AbortTrunk");
  });
}

// One body for two members that differ only in name. The name passed in goes to Member and to the
// log, so a call shows up under the name the caller used.
HRESULT CVoiceObj::ResetMember(const char* name) {
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    if (!CheckTrunk()) return;
    waits_.ResetDevice(*trunk_.dev, VoiceDevice::kTrunk);
    Trace().Result(name);
  });
}

HRESULT CVoiceObj::ResetTrunk() { return ResetMember("ResetTrunk"); }
HRESULT CVoiceObj::TrunkReset() { return ResetMember("TrunkReset"); }

// Makes no trunk check, unlike the members above, so it also runs on an object without an assigned
// trunk.
HRESULT CVoiceObj::TriggerHangup() {
  return Member("TriggerHangup", Kind::Method, [&] {
    Trace().Method("TriggerHangup");
    HandleHangup();
    Trace().Result("TriggerHangup");
  });
}

// The call hand-off members only log their arguments and refuse.
void CVoiceObj::HandOffRefused(const char* name, std::initializer_list<TraceArg> args) {
  Trace().Method(name, args);
  Errors().Set(CSE_NOTSUPPORTED, "CT Media is no longer supported as a Velim technology.\n");
}

HRESULT CVoiceObj::CTMediaHandOff(BSTR ASI, VARIANT_BOOL Wait) {
  // VARIANT_TRUE is -1, hence the comparison with 0: any non-zero Wait is logged as true.
  return Member("CTMediaHandOff", Kind::Method,
                [&] { HandOffRefused("CTMediaHandOff", {{"ASI", com::BstrToUtf8(ASI)}, {"Wait", Wait != 0}}); });
}

HRESULT CVoiceObj::CTMediaHandOffWithTag(BSTR ASI, BSTR CatchTag, VARIANT_BOOL Wait) {
  return Member("CTMediaHandOffWithTag", Kind::Method, [&] {
    HandOffRefused("CTMediaHandOffWithTag",
                   {{"ASI", com::BstrToUtf8(ASI)}, {"CatchTag", com::BstrToUtf8(CatchTag)}, {"Wait", Wait != 0}});
  });
}

HRESULT CVoiceObj::CTMediaRetrieveGroup(VARIANT Cause) {
  return Member("CTMediaRetrieveGroup", Kind::Method, [&] {
    long cause = 0;
    // A Cause that is not an integer stops at the check, so the caller gets the argument error and
    // not the refusal, and no arguments are logged.
    if (CheckOptionalIntArg(Cause, 0, &cause)) HandOffRefused("CTMediaRetrieveGroup", {{"Cause", cause}});
  });
}

HRESULT CVoiceObj::CTMediaReturnGroup(VARIANT CatchTag) {
  return Member("CTMediaReturnGroup", Kind::Method, [&] {
    std::u16string tag;
    if (CheckOptionalStringArg(CatchTag, {}, &tag))
      HandOffRefused("CTMediaReturnGroup", {{"CatchTag", plat::U16ToUtf8(tag)}});
  });
}

HRESULT CVoiceObj::CTMediaWaitForGroupReturn() {
  return Member("CTMediaWaitForGroupReturn", Kind::Method, [&] { HandOffRefused("CTMediaWaitForGroupReturn", {}); });
}

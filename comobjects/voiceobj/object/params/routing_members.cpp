// The members that route one resource to listen to another (half-duplex:
// the resource named first hears the other) and end a listen.
#include "voice_object.h"

#include "velim/dev.h"
#include "velim/devmgr.h"

namespace {

using Kind = CObjectFramework::MemberKind;

}  // namespace

// 'listener' is told to listen; its operation-complete wait follows a
// pending answer.
HRESULT CVoiceObj::ListenMember(const char* name, std::initializer_list<TraceArg> args, bool needTrunk,
                                bool needMedia, int listener, const std::function<bool(CDev&, bool*)>& call) {
  // The guards report their own error, so a refused call ends here without a Result trace. The
  // lambda passed as call does the device work and says through pending whether an answer is still
  // to come.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    // The trunk is checked first, so with both devices missing the caller gets the trunk error and
    // CheckMedia is not run. A member must ask for each device its lambda touches, because the
    // lambdas use the pointers unchecked.
    if ((needTrunk && !CheckTrunk()) || (needMedia && !CheckMedia())) return;
    VoiceDevice& device = listener == VoiceDevice::kTrunk ? trunk_ : media_;
    bool done = false;
    WhileBusy([&] {
      bool pending = false;
      if (!call(*device.dev, &pending)) return;
      // True only when the call succeeded and either needed no answer or its wait succeeded. With
      // pending false the wait is skipped altogether.
      done = !pending || waits_.WaitOperationComplete(device.signals, listener == VoiceDevice::kTrunk
                                                                          ? "Trunk Operation Complete error"
                                                                          : "Media Operation Complete error");
    });
    // A failed call or wait leaves the trace without a result line.
    if (done) Trace().Result(name);
  });
}

HRESULT CVoiceObj::MediaListenTo(RES_TYPE ResourceType, LONG ChannelNumber) {
  return ListenMember("MediaListenTo",
                      {{"ResourceType", static_cast<long>(ResourceType)}, {"ChannelNumber", ChannelNumber}}, false,
                      true, VoiceDevice::kMedia, [&](CDev& dev, bool* pending) {
                        TECHTYPE tech = TECHTYPE_Undefined;
                        int index = -1;
                        // The caller's resource type and channel must become a technology and an
                        // index before ListenTo can use them. If that fails, the && keeps the
                        // device from being called with an undefined technology and index -1.
                        return CDevMgr::ResToTech(static_cast<RESTYPE>(ResourceType), ChannelNumber, &tech, &index) &&
                               dev.ListenTo(tech, index, pending);
                      });
}

HRESULT CVoiceObj::TrunkListenTo(RES_TYPE ResourceType, LONG ChannelNumber) {
  return ListenMember("TrunkListenTo",
                      {{"ResourceType", static_cast<long>(ResourceType)}, {"ChannelNumber", ChannelNumber}}, true,
                      false, VoiceDevice::kTrunk, [&](CDev& dev, bool* pending) {
                        TECHTYPE tech = TECHTYPE_Undefined;
                        int index = -1;
                        return CDevMgr::ResToTech(static_cast<RESTYPE>(ResourceType), ChannelNumber, &tech, &index) &&
                               dev.ListenTo(tech, index, pending);
                      });
}

HRESULT CVoiceObj::MediaListenToTrunk() {
  // Both checks are asked for although only the media listens: the lambda reads the trunk's
  // technology and index through trunk_.dev.
  return ListenMember("MediaListenToTrunk", {}, true, true, VoiceDevice::kMedia, [&](CDev& dev, bool* pending) {
    return dev.ListenTo(trunk_.dev->GetTechType(), trunk_.dev->GetTechIndex(), pending);
  });
}

HRESULT CVoiceObj::TrunkListenToMedia() {
  // The mirror case: the trunk listens, and media_.dev supplies the address, so it too must have
  // passed its check.
  return ListenMember("TrunkListenToMedia", {}, true, true, VoiceDevice::kTrunk, [&](CDev& dev, bool* pending) {
    return dev.ListenTo(media_.dev->GetTechType(), media_.dev->GetTechIndex(), pending);
  });
}

HRESULT CVoiceObj::MediaUnListen() {
  // Ending a listen involves the listener alone, so the other device may be missing.
  return ListenMember("MediaUnListen", {}, false, true, VoiceDevice::kMedia,
                      [](CDev& dev, bool* pending) { return dev.Unlisten(pending); });
}

HRESULT CVoiceObj::TrunkUnListen() {
  return ListenMember("TrunkUnListen", {}, true, false, VoiceDevice::kTrunk,
                      [](CDev& dev, bool* pending) { return dev.Unlisten(pending); });
}

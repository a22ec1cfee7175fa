// The members that record the caller into a file, collect and report the
// caller's keys, and switch the digit and user-tone notifications.
#include "media/sound_file_types.h"
#include "voice_object.h"

#include "platform/text.h"
#include "velim/mediadev.h"
#include "velim/streammgr.h"

#include <vector>

namespace {

using Kind = CObjectFramework::MemberKind;

std::string AnsiText(BSTR b) { return plat::U16ToAnsi(com::BstrView(b)); }

BSTR AnsiBstr(const std::string& text) { return com::BstrFromU16(plat::AnsiToU16(text)); }

}  // namespace

// The sound file is opened before the device is involved, and this method closes the stream on
// every path after a successful open, whether or not recording started. MaxSeconds and MaxSilence
// go to the device unchanged.
HRESULT CVoiceObj::RecordFile(BSTR FileName, SOUNDFILE_TYPE SoundFileType, LONG MaxSeconds, LONG MaxSilence,
                              BSTR StopTones, VARIANT_BOOL Append) {
  return Member("RecordFile", Kind::Method, [&] {
    std::string stopTones = AnsiText(StopTones);
    Trace().Method("RecordFile", {{"FileName", com::BstrToUtf8(FileName)},
                                  {"SoundFileType", static_cast<long>(SoundFileType)},
                                  {"MaxSeconds", MaxSeconds},
                                  {"MaxSilence", MaxSilence},
                                  {"StopTones", stopTones},
                                  {"Append", Append != 0}});
    // Both checks run before OpenSoundFile, so a refused call never gets as far as opening the
    // target for writing.
    if (!CheckMedia() || !CheckNotAsyncBusy()) return;
    CStream* stream = OpenSoundFile(FileName, SoundFileType, true);
    if (!stream) return;
    if (Append) {
      // Checked before anything touches the file, so a refused append leaves it as it was.
      if (!stream->IsRawFile()) {
        Errors().Set(CSE_NOTSUPPORTED, "Media technology+file type does not support append option for RecordFile");
        CStreamMgr::Close(stream);
        return;
      }
      // Append mode has to be set before Record receives the stream. If the stream refuses it, the
      // member ends here instead of recording without append.
      if (!stream->SetAppend(true)) {
        CStreamMgr::Close(stream);
        return;
      }
    }
    CMediaDev* media = MediaDevice();
    // MediaDevice gives null when there is no device or it is not a CMediaDev; started is then
    // false and nothing is waited for.
    bool started = media && media->Record(*stream, MaxSeconds, MaxSilence, DeviceStopTones(stopTones).c_str());
    CStreamMgr::Close(stream);
    if (!started) return;
    waits_.AsyncWaitStateChange(VoiceDevice::kMedia, "Media");
    Trace().Result("RecordFile");
  });
}

// Starts the collection, waits for the media state change, then copies the collected keys out of
// the device's digit buffer. In async mode the buffer is not read and the result is an empty
// string.
HRESULT CVoiceObj::GetDigits(LONG MaxDigits, LONG MaxSeconds, LONG MaxSilence, BSTR StopTones, BSTR* result) {
  return Member("GetDigits", Kind::Method, [&] {
    std::string stopTones = AnsiText(StopTones);
    Trace().Method("GetDigits", {{"MaxDigits", MaxDigits},
                                 {"MaxSeconds", MaxSeconds},
                                 {"MaxSilence", MaxSilence},
                                 {"StopTones", stopTones}});
    if (!CheckMedia() || !CheckNotAsyncBusy()) return;
    CMediaDev* media = MediaDevice();
    if (!media || !media->GetDigits(MaxDigits, MaxSeconds, MaxSilence, DeviceStopTones(stopTones).c_str())) return;
    waits_.AsyncWaitStateChange(VoiceDevice::kMedia, "Media");
    // The outcome of the wait is not tested directly; an error left pending by then ends the
    // member before any digits are read.
    if (Errors().Pending()) return;
    std::string digits;
    // The device is looked up again after the wait, so the read does not rely on a pointer taken
    // before it.
    media = MediaDevice();
    if (!waits_.asyncMode && media && MaxDigits >= 0) {
      // The extra byte leaves room for the terminating zero: MaxDigits 4 gives 5 bytes, all zero
      // to begin with. A negative MaxDigits never gets here, where the cast would turn it into a
      // huge size.
      std::vector<char> buffer(static_cast<std::size_t>(MaxDigits) + 1, '\0');
      int length = 0;
      if (!media->GetDigitBuffer(buffer.data(), static_cast<int>(buffer.size()), &length)) return;
      digits = buffer.data();
    }
    *result = AnsiBstr(digits);
    Trace().Result("GetDigits", digits);
  });
}

// Reads in two steps: a call with a null buffer and size 0 asks for the length, then a second call
// fills a buffer of that length plus one. A length of 3 allocates 4 bytes, the last one for the
// terminator.
HRESULT CVoiceObj::get_DigitBuffer(BSTR* value) {
  return Member("get_DigitBuffer", Kind::PropGet, [&] {
    Trace().GetEntry("DigitBuffer");
    if (!CheckMedia()) return;
    // Cleared first, so that a missing device, a failed read or an empty buffer yields an empty
    // text and not the digits of an earlier call.
    digitBuffer_.clear();
    CMediaDev* media = MediaDevice();
    int length = 0;
    if (media && media->GetDigitBuffer(nullptr, 0, &length) && length > 0) {
      std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
      if (media->GetDigitBuffer(buffer.data(), static_cast<int>(buffer.size()), &length)) digitBuffer_ = buffer.data();
    }
    *value = AnsiBstr(digitBuffer_);
    Trace().Get("DigitBuffer", digitBuffer_);
  });
}

HRESULT CVoiceObj::put_DigitBuffer(BSTR) { return ReadOnlyProperty("put_DigitBuffer"); }

HRESULT CVoiceObj::get_NrDigits(LONG* value) {
  return Member("get_NrDigits", Kind::PropGet, [&] {
    Trace().GetEntry("NrDigits");
    if (!CheckMedia()) return;
    int count = 0;
    CMediaDev* media = MediaDevice();
    // The conditional applies to the whole && expression: without a device, or when the query
    // fails, the count is 0 whatever the call may have written.
    nrDigits_ = media && media->GetDigitCount(&count) ? count : 0;
    *value = static_cast<LONG>(nrDigits_);
    Trace().Get("NrDigits", nrDigits_);
  });
}

HRESULT CVoiceObj::put_NrDigits(LONG) { return ReadOnlyProperty("put_NrDigits"); }

HRESULT CVoiceObj::ClearDigits() {
  return Member("ClearDigits", Kind::Method, [&] {
    Trace().Method("ClearDigits");
    if (!CheckMedia()) return;
    if (CMediaDev* media = MediaDevice()) media->ClearDigitBuffer();
    Trace().Result("ClearDigits");
  });
}

// A notification switch: the busy check, the device call and, when the
// device answers pending, the wait for its completion.
bool CVoiceObj::NotifySwitch(const std::function<bool(CMediaDev&, bool*)>& call) {
  // Stays false unless the device accepts the call and any pending operation completes, so callers
  // can treat every other way out as a failure.
  bool done = false;
  WhileBusy([&] {
    CMediaDev* media = MediaDevice();
    bool pending = false;
    if (!media || !call(*media, &pending)) return;
    // When the device is not pending the switch is already finished and the wait is skipped, as
    // there is no completion to wait for.
    done = !pending || waits_.WaitOperationComplete(media_.signals, "Media Operation Complete error");
  });
  return done;
}

HRESULT CVoiceObj::get_EnableDigitDetected(VARIANT_BOOL* value) {
  return BoolProperty("EnableDigitDetected", &enableDigitDetected_, value);
}

HRESULT CVoiceObj::put_EnableDigitDetected(VARIANT_BOOL value) {
  return Member("put_EnableDigitDetected", Kind::PropPut, [&] {
    Trace().SetEntry("EnableDigitDetected");
    bool enable = value != 0;
    // In run mode the device is switched first and the field follows only on success, so the
    // property keeps its old value after a refusal. Outside run mode the value is just stored.
    if (RunMode()) {
      if (!CheckMedia()) return;
      if (!NotifySwitch([&](CMediaDev& media, bool* pending) { return media.EnableDigitNotify(enable, pending); }))
        return;
    }
    enableDigitDetected_ = enable;
    Trace().Set("EnableDigitDetected", enableDigitDetected_);
  });
}

HRESULT CVoiceObj::EnableTone(BSTR Char, VARIANT_BOOL Enable) {
  return Member("EnableTone", Kind::Method, [&] {
    std::string text = AnsiText(Char);
    Trace().Method("EnableTone", {{"Char", text}, {"Enable", Enable != 0}});
    if (!CheckMedia()) return;
    // Only the first character counts: "12" switches the notification for '1'. An empty text
    // passes a zero character to the device.
    char tone = text.empty() ? '\0' : text[0];
    if (!NotifySwitch([&](CMediaDev& media, bool* pending) {
          return media.EnableToneNotify(tone, Enable != 0, pending);
        }))
      return;
    Trace().Result("EnableTone");
  });
}

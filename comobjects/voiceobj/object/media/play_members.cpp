// The members that play on the media resource: files, prompts, spoken
// values, digits, tones and the play list, and the properties they read.
#include "media/sound_file_types.h"
#include "voice_object.h"

#include "platform/text.h"
#include "velim/mediadev.h"
#include "velim/prompt.h"
#include "velim/streammgr.h"
#include "velim/tonemgr.h"

#include <cstdio>

namespace {

using Kind = CObjectFramework::MemberKind;

// The prompt builder's value types.
constexpr int kValueInteger = 1;
constexpr int kValueOrdinal = 2;
constexpr int kValueDate = 3;
constexpr int kValueTime = 4;
constexpr int kValueMoney = 5;
constexpr int kValueString = 6;

// Tone times are the tone manager's hundredths of a second.
constexpr bool kHundredths = true;

// Text bound for the device layer is converted to ANSI here, while file names and similar values
// are traced as UTF-8.
std::string Ansi(BSTR b) { return plat::U16ToAnsi(com::BstrView(b)); }

std::string Printed(const char* fmt, long a, long b = 0, long c = 0) {
  // The buffer is large enough for three plain numbers: a 64-bit long takes at most 20 characters
  // with its sign, so three take 60 and the terminator makes 61. Callers with a single value leave
  // the other two at 0, and the format ignores them.
  char text[64];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  return text;
}

}  // namespace

HRESULT CVoiceObj::PlayFile(BSTR FileName, SOUNDFILE_TYPE SoundFileType, BSTR StopTones, LONG SkipSecs,
                            LONG LengthSecs) {
  return Member("PlayFile", Kind::Method, [&] {
    std::string stopTones = Ansi(StopTones);
    Trace().Method("PlayFile", {{"FileName", com::BstrToUtf8(FileName)},
                                {"SoundFileType", static_cast<long>(SoundFileType)},
                                {"StopTones", stopTones},
                                {"SkipSecs", SkipSecs},
                                {"LengthSecs", LengthSecs}});
    // FileItem does the work for both PlayFile and PlayError; neither of them checks the media
    // resource itself.
    FileItem(FileName, SoundFileType, stopTones, SkipSecs, LengthSecs);
    Trace().Result("PlayFile");
  });
}

HRESULT CVoiceObj::PlayError(BSTR FileName, SOUNDFILE_TYPE SoundFileType) {
  return Member("PlayError", Kind::Method, [&] {
    Trace().Method("PlayError",
                   {{"FileName", com::BstrToUtf8(FileName)}, {"SoundFileType", static_cast<long>(SoundFileType)}});
    // The caller has no arguments for stop tones, skip or length here, so fixed values are passed
    // in their place.
    FileItem(FileName, SoundFileType, "", 0, 0);
    Trace().Result("PlayError");
  });
}

HRESULT CVoiceObj::PlayIPFPrompt(BSTR IPFName, LONG PromptNumber, SOUNDFILE_TYPE SoundFileType, BSTR StopTones) {
  return Member("PlayIPFPrompt", Kind::Method, [&] {
    std::string stopTones = Ansi(StopTones);
    Trace().Method("PlayIPFPrompt", {{"IPFName", com::BstrToUtf8(IPFName)},
                                     {"PromptNumber", PromptNumber},
                                     {"SoundFileType", static_cast<long>(SoundFileType)},
                                     {"StopTones", stopTones}});
    if (!CheckMedia() || !CheckNotAsyncBusy()) return;
    CPrompt prompt;
    CStream* stream = nullptr;
    // The steps are chained, so no stream is opened unless the prompt was set. An opened stream is
    // handed on to QueueItem and is not closed here.
    if (!prompt.Set(Ansi(IPFName).c_str(), PromptNumber) || !CStreamMgr::OpenPrompt(&stream, prompt)) return;
    QueueItem(stream, stopTones);
    Trace().Result("PlayIPFPrompt");
  });
}

HRESULT CVoiceObj::PhraseMember(const char* name, std::initializer_list<TraceArg> args, BSTR stopTones,
                                const std::function<bool(std::string*)>& value, int valueType) {
  // The members that speak a value share this body. The callback builds the text and returns false
  // when it has refused the arguments and set the error, in which case nothing is played.
  // Otherwise the text and its value type go to Phrase together.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    std::string text;
    if (!value(&text)) return;
    Phrase(text, valueType, Ansi(stopTones));
    Trace().Result(name);
  });
}

HRESULT CVoiceObj::PlayInteger(LONG IntValue, BSTR StopTones) {
  // The comma expression in the callback stores the text and then yields true, since a plain
  // integer needs no range check. An IntValue of 42 becomes "42".
  return PhraseMember("PlayInteger", {{"IntValue", IntValue}, {"StopTones", Ansi(StopTones)}}, StopTones,
                      [&](std::string* text) { return *text = Printed("%ld", IntValue), true; }, kValueInteger);
}

HRESULT CVoiceObj::PlayOrdinal(LONG IntValue, BSTR StopTones) {
  // The text is the same as for PlayInteger; only the value type makes the difference between a
  // number and an ordinal.
  return PhraseMember("PlayOrdinal", {{"IntValue", IntValue}, {"StopTones", Ansi(StopTones)}}, StopTones,
                      [&](std::string* text) { return *text = Printed("%ld", IntValue), true; }, kValueOrdinal);
}

HRESULT CVoiceObj::PlayDate(LONG Month, LONG Day, LONG Year, BSTR StopTones) {
  return PhraseMember(
      "PlayDate", {{"Month", Month}, {"Day", Day}, {"Year", Year}, {"StopTones", Ansi(StopTones)}}, StopTones,
      [&](std::string* text) {
        // The limits keep the text at exactly eight digits, because %04ld and %02ld set only a
        // minimum width and a larger value would shift the fields after it. Each field is checked
        // on its own. The text puts the year first although the arguments start with the month: 7,
        // 4, 2024 gives "20240704".
        if (Month < 1 || Month > 12 || Day < 1 || Day > 31 || Year < 0 || Year > 9999) {
          Errors().Set(CSE_INVALIDPARAMETER, "Bad date %02ld/%02ld/%04ld", static_cast<long>(Month),
                       static_cast<long>(Day), static_cast<long>(Year));
          return false;
        }
        *text = Printed("%04ld%02ld%02ld", Year, Month, Day);
        return true;
      },
      kValueDate);
}

HRESULT CVoiceObj::PlayTime(LONG Hour, LONG Minute, LONG Second, BSTR StopTones) {
  return PhraseMember(
      "PlayTime", {{"Hour", Hour}, {"Minute", Minute}, {"Second", Second}, {"StopTones", Ansi(StopTones)}},
      StopTones,
      [&](std::string* text) {
        // The same rule keeps this text at six digits: 9, 5, 0 gives "090500". Hour 0 is accepted
        // and hour 24 is refused.
        if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59) {
          Errors().Set(CSE_INVALIDPARAMETER, "Bad time %02ld:%02ld:%02ld", static_cast<long>(Hour),
                       static_cast<long>(Minute), static_cast<long>(Second));
          return false;
        }
        *text = Printed("%02ld%02ld%02ld", Hour, Minute, Second);
        return true;
      },
      kValueTime);
}

HRESULT CVoiceObj::PlayMoney(LONG Dollars, LONG Cents, BSTR StopTones) {
  return PhraseMember("PlayMoney", {{"Dollars", Dollars}, {"Cents", Cents}, {"StopTones", Ansi(StopTones)}},
                      StopTones, [&](std::string* text) { return *text = Printed("%ld%04ld", Dollars, Cents), true; },
                      kValueMoney);
}

HRESULT CVoiceObj::PlayString(BSTR StrValue, BSTR StopTones) {
  // The caller's text is only converted to ANSI, and its content is not checked here.
  return PhraseMember("PlayString", {{"StrValue", com::BstrToUtf8(StrValue)}, {"StopTones", Ansi(StopTones)}},
                      StopTones, [&](std::string* text) { return *text = Ansi(StrValue), true; }, kValueString);
}

HRESULT CVoiceObj::PlayValue(BSTR Value, LONG ValueType, BSTR StopTones) {
  // The caller picks the value type, and the number is passed on as given. For the date and time
  // types the text has to follow the layouts that PlayDate and PlayTime build, for example
  // "20240704".
  return PhraseMember("PlayValue",
                      {{"Value", com::BstrToUtf8(Value)}, {"ValueType", ValueType}, {"StopTones", Ansi(StopTones)}},
                      StopTones, [&](std::string* text) { return *text = Ansi(Value), true; }, ValueType);
}

HRESULT CVoiceObj::PlayDigits(BSTR Digits) {
  return Member("PlayDigits", Kind::Method, [&] {
    std::string digits = Ansi(Digits);
    Trace().Method("PlayDigits", {{"Digits", digits}});
    // Digits go straight to the media device, so they are played at once even in list mode and
    // never join the play list.
    if (!CheckMedia() || !CheckNotAsyncBusy()) return;
    CMediaDev* media = MediaDevice();
    if (!media || !media->PlayDigits(digits.c_str())) return;
    waits_.AsyncWaitStateChange(VoiceDevice::kMedia, "Media");
    Trace().Result("PlayDigits");
  });
}

// Tones are played on their own, never queued on the play list.
HRESULT CVoiceObj::ToneMember(const char* name, std::initializer_list<TraceArg> args, BSTR stopTones,
                              const std::function<bool(CTone**)>& open) {
  // The tone members share this body and pass a callback that opens their kind of tone. The media
  // check runs before the callback, so without media no tone is opened at all.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    if (!CheckMedia()) return;
    CTone* tone = nullptr;
    // When opening fails there is nothing to close, so this is the last point where the member may
    // return early.
    if (!open(&tone) || !tone) return;
    CMediaDev* media = MediaDevice();
    // These conditions are nested and do not return early, because once a tone is open every path
    // has to reach the Close below. A busy object, a missing device and a refused play therefore
    // all release the tone. The wait starts only when the play was accepted.
    if (CheckNotAsyncBusy() && media && media->PlayTone(*tone, DeviceStopTones(Ansi(stopTones)).c_str()))
      waits_.AsyncWaitStateChange(VoiceDevice::kMedia, "Media");
    CToneMgr::Close(*tone);
    Trace().Result(name);
  });
}

HRESULT CVoiceObj::PlaySingleTone(LONG Frequency, LONG Amplitude, LONG Duration, BSTR StopTones) {
  return ToneMember("PlaySingleTone",
                    {{"Frequency", Frequency}, {"Amplitude", Amplitude}, {"Duration", Duration},
                     {"StopTones", Ansi(StopTones)}},
                    StopTones, [&](CTone** tone) {
                      // The last argument marks the duration as hundredths of a second, so a
                      // Duration of 50 is half a second.
                      return CToneMgr::OpenSingleContinuous(Frequency, Amplitude, Duration, tone, kHundredths);
                    });
}

HRESULT CVoiceObj::PlaySingleToneCadence(LONG Frequency, LONG Amplitude, LONG Repeat, LONG OnTime, LONG OffTime,
                                         BSTR StopTones) {
  return ToneMember("PlaySingleToneCadence",
                    {{"Frequency", Frequency}, {"Amplitude", Amplitude}, {"Repeat", Repeat}, {"OnTime", OnTime},
                     {"OffTime", OffTime}, {"StopTones", Ansi(StopTones)}},
                    StopTones, [&](CTone** tone) {
                      // The tone manager takes the on and off times before the repeat count, while
                      // the member receives the repeat count first. All of them are plain
                      // integers, so a swapped pair would still compile.
                      return CToneMgr::OpenSingleCadence(Frequency, Amplitude, OnTime, OffTime, Repeat, tone,
                                                         kHundredths);
                    });
}

HRESULT CVoiceObj::PlayDualTone(LONG Frequency1, LONG Amplitude1, LONG Frequency2, LONG Amplitude2, LONG Duration,
                                BSTR StopTones) {
  return ToneMember("PlayDualTone",
                    {{"Frequency1", Frequency1}, {"Amplitude1", Amplitude1}, {"Frequency2", Frequency2},
                     {"Amplitude2", Amplitude2}, {"Duration", Duration}, {"StopTones", Ansi(StopTones)}},
                    StopTones, [&](CTone** tone) {
                      return CToneMgr::OpenDualContinuous(Frequency1, Amplitude1, Frequency2, Amplitude2, Duration,
                                                          tone, kHundredths);
                    });
}

HRESULT CVoiceObj::PlayDualToneCadence(LONG Frequency1, LONG Amplitude1, LONG Frequency2, LONG Amplitude2,
                                       LONG Repeat, LONG OnTime, LONG OffTime, BSTR StopTones) {
  return ToneMember("PlayDualToneCadence",
                    {{"Frequency1", Frequency1}, {"Amplitude1", Amplitude1}, {"Frequency2", Frequency2},
                     {"Amplitude2", Amplitude2}, {"Repeat", Repeat}, {"OnTime", OnTime}, {"OffTime", OffTime},
                     {"StopTones", Ansi(StopTones)}},
                    StopTones, [&](CTone** tone) {
                      // The order changes here as well: on time, off time and repeat count go to
                      // the manager, although the member takes the repeat count first.
                      return CToneMgr::OpenDualCadence(Frequency1, Amplitude1, Frequency2, Amplitude2, OnTime,
                                                       OffTime, Repeat, tone, kHundredths);
                    });
}

HRESULT CVoiceObj::PlayTone(BSTR szToneName, BSTR StopTones) {
  // The tone is looked up by its name, so there are no times to pass and no unit flag is given.
  return ToneMember("PlayTone", {{"szToneName", com::BstrToUtf8(szToneName)}, {"StopTones", Ansi(StopTones)}},
                    StopTones, [&](CTone** tone) { return CToneMgr::Open(Ansi(szToneName).c_str(), tone); });
}

HRESULT CVoiceObj::PlayList(BSTR StopTones, LONG StartPos, LONG Duration) {
  return Member("PlayList", Kind::Method, [&] {
    std::string stopTones = Ansi(StopTones);
    Trace().Method("PlayList", {{"StopTones", stopTones}, {"StartPos", StartPos}, {"Duration", Duration}});
    CStream* list = playList_.Stream();
    // With nothing queued the member simply ends, and no error is set here.
    if (!list) return;
    // The arguments are in seconds and the stream is positioned in tenths, so a StartPos of 3
    // becomes 30. A Duration of 0 skips SetLength and leaves the list's length as it is. If either
    // setting fails, nothing is played.
    if (!list->SetStartPos(StartPos * kTenthsPerSecond, UNITS_Tenths) ||
        (Duration != 0 && !list->SetLength(Duration * kTenthsPerSecond, UNITS_Tenths)))
      return;
    PlayQueued(stopTones);
    Trace().Result("PlayList");
  });
}

HRESULT CVoiceObj::ListSwitch(const char* name, bool clear, bool listMode) {
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    // The busy check keeps the list from being released, or its mode from changing, while an
    // asynchronous operation is pending.
    if (!CheckMedia() || !CheckNotAsyncBusy()) return;
    if (clear) playList_.Release();
    playList_.listMode = listMode;
    Trace().Result(name);
  });
}

// The current mode is passed back in, so clearing the list does not switch list mode on or off.
HRESULT CVoiceObj::PlayListClear() { return ListSwitch("PlayListClear", true, playList_.listMode); }
// Switching the mode on also drops whatever was queued before, so every new list starts empty.
HRESULT CVoiceObj::PlayListModeOn() { return ListSwitch("PlayListModeOn", true, true); }
// Switching the mode off keeps the queued items, and PlayList can still play them because it looks
// at the list and not at the mode.
HRESULT CVoiceObj::PlayListModeOff() { return ListSwitch("PlayListModeOff", false, false); }

HRESULT CVoiceObj::SoundFileTypeToString(SOUNDFILE_TYPE SoundFileType, BSTR* result) {
  return Member("SoundFileTypeToString", Kind::Method, [&] {
    Trace().Method("SoundFileTypeToString", {{"SoundFileType", static_cast<long>(SoundFileType)}});
    const char* text = SoundFileFormatText(SoundFileType);
    // A null text means the type is not a known one. That is reported as an invalid argument, and
    // the result is not written.
    if (!text) {
      Errors().Set(Cse::InvalidArg, "Invalid Sound File Type.\n");
      return;
    }
    *result = com::BstrFromUtf8(text);
    Trace().Result("SoundFileTypeToString", text);
  });
}

HRESULT CVoiceObj::get_ElapsedSecs(LONG* value) {
  return Member("get_ElapsedSecs", Kind::PropGet, [&] {
    Trace().GetEntry("ElapsedSecs");
    if (!CheckMedia()) return;
    // The device reports tenths of a second, and adding half a second before the division rounds
    // to the nearest whole one: 74 tenths give 7 and 75 give 8.
    long tenths = 0;
    CMediaDev* media = MediaDevice();
    if (!media || !media->GetPlayRecordDuration(&tenths)) return;
    *value = static_cast<LONG>((tenths + kTenthsPerSecond / 2) / kTenthsPerSecond);
    Trace().Get("ElapsedSecs", static_cast<long>(*value));
  });
}

HRESULT CVoiceObj::put_ElapsedSecs(LONG) { return ReadOnlyProperty("put_ElapsedSecs"); }

HRESULT CVoiceObj::get_Gender(LONG* value) {
  return Member("get_Gender", Kind::PropGet, [&] {
    Trace().GetEntry("Gender");
    *value = static_cast<LONG>(gender_);
    Trace().Get("Gender", gender_);
  });
}

HRESULT CVoiceObj::put_Gender(LONG value) {
  return Member("put_Gender", Kind::PropPut, [&] {
    Trace().SetEntry("Gender");
    // Any number is accepted and only stored; nothing is sent to the device at this point.
    gender_ = value;
    Trace().Set("Gender", gender_);
  });
}

HRESULT CVoiceObj::get_Language(BSTR* value) {
  return Member("get_Language", Kind::PropGet, [&] {
    Trace().GetEntry("Language");
    *value = com::BstrFromU16(plat::AnsiToU16(language_));
    Trace().Get("Language", language_);
  });
}

HRESULT CVoiceObj::put_Language(BSTR value) {
  return Member("put_Language", Kind::PropPut, [&] {
    Trace().SetEntry("Language");
    // The name is kept in ANSI, the form the device layer's texts use, and get_Language converts
    // it back to UTF-16 for the caller. It is not checked here.
    language_ = Ansi(value);
    Trace().Set("Language", language_);
  });
}

// Choosing the voice, speaking a text or a file from a start offset with
// stop tones, and the speed, volume and progress of the speech.
#include "tts_object.h"

#include "comobject/file_names.h"
#include "comobject/sound_file_formats.h"
#include "platform/text.h"
#include "velim/dataformat.h"
#include "velim/fileformatstrategy.h"
#include "velim/stream.h"
#include "velim/streammgr.h"
#include "velim/ttsdev.h"

namespace {

using Kind = CObjectFramework::MemberKind;

// Used when the caller omits the argument, so by default all twelve keys stop the speech.
constexpr const char16_t* kDefaultStopTones = u"0123456789#*";
constexpr int kBitsPerByte = 8;

std::string SpeakAnsi(BSTR b) { return plat::U16ToAnsi(com::BstrView(b)); }

}  // namespace

// Use the outputs only after true: a good offset may already be stored when the stop tones are
// then refused.
bool CTtsObj::SpeakOptions(const VARIANT& iOffset, const VARIANT& szStopTones, long* offset, std::string* stopTones) {
  std::u16string tones;
  if (!CheckOptionalIntArg(iOffset, 0, offset) || !CheckOptionalStringArg(szStopTones, kDefaultStopTones, &tones))
    return false;
  *stopTones = plat::U16ToAnsi(tones);
  return true;
}

// Owns the stream from here and closes it on every path, even when there is no speaker or the
// start position is refused. It returns nothing, so callers look at Errors().Pending() to learn
// whether the speech went through.
void CTtsObj::SpeakStream(CStream* stream, long startByte, const std::string& stopTones) {
  CTTSDev* speaker = Speaker();
  if (speaker && stream->SetStartPos(startByte, UNITS_Bytes) &&
      speaker->Speak(*stream, DeviceStopTones(stopTones).c_str()))
    WaitStateChangeOrAsync();
  CStreamMgr::Close(stream);
}

HRESULT CTtsObj::SpeakString(BSTR szString, VARIANT iOffset, VARIANT szStopTones) {
  return Member("SpeakString", Kind::Method, [&] {
    long offset = 0;
    std::string stopTones;
    if (!SpeakOptions(iOffset, szStopTones, &offset, &stopTones)) return;
    std::string text = SpeakAnsi(szString);
    Trace().Method("SpeakString", {{"szString", text}, {"iOffset", offset}, {"szStopTones", stopTones}});
    if (!CheckAssigned() || !CheckNotAsyncBusy()) return;
    // A null BSTR usually means an empty string in COM, but here it is an error, while the empty
    // text just below succeeds without speaking.
    if (!szString) {
      Errors().Set(Cse::InvalidArg, "Internal error. Attempting to speak a NULL string.\n");
      return;
    }
    if (text.empty()) return;
    CStream* stream = nullptr;
    if (!CStreamMgr::OpenStringStream(&stream, text.c_str())) return;
    if (!stream) {
      Errors().Set(Cse::Orvel, "Internal error. Opened string stream is NULL.\n");
      return;
    }
    // The offset counts bytes of the ANSI text: 5 in "Hello world" starts at the space and speaks
    // " world".
    SpeakStream(stream, offset, stopTones);
    if (!Errors().Pending()) Trace().Result("SpeakString");
  });
}

// The offset counts samples of the file's format; below 8 bits a sample it
// rounds to the start of the file.
HRESULT CTtsObj::SpeakFile(BSTR szFileName, VARIANT iOffset, VARIANT szStopTones) {
  return Member("SpeakFile", Kind::Method, [&] {
    long offset = 0;
    std::string stopTones;
    if (!SpeakOptions(iOffset, szStopTones, &offset, &stopTones)) return;
    const std::string name = com::BstrToUtf8(szFileName);
    Trace().Method("SpeakFile", {{"szFileName", name}, {"iOffset", offset}, {"szStopTones", stopTones}});
    if (!CheckAssigned() || !CheckNotAsyncBusy()) return;
    if (!szFileName) {
      Errors().Set(Cse::InvalidArg, "Internal error. Attempting to access a NULL filename.\n");
      return;
    }
    CFFSStd strategy;
    CStream* stream = nullptr;
    if (!CStreamMgr::OpenFile(&stream, ObjectFilePath(szFileName, false).c_str(), strategy, false) || !stream) return;
    CDataFormat format;
    if (!stream->GetFormat(&format)) {
      // SpeakStream has not taken over the stream yet, so it is closed here.
      CStreamMgr::Close(stream);
      return;
    }
    // Whole bytes per sample turn samples into bytes: at 16 bits offset 100 becomes 100 * 2 = 200,
    // at 8 bits it stays 100, at 4 bits 4 / 8 is 0.
    SpeakStream(stream, offset * (format.GetBitsPerSample() / kBitsPerByte), stopTones);
    if (!Errors().Pending()) Trace().Result("SpeakFile");
  });
}

// Must succeed before the first SpeakString, which the device otherwise refuses. It is followed by
// the same wait as speech, or in asynchronous mode by a command left pending for WaitAsync.
HRESULT CTtsObj::SetPersonality(BSTR szPersonality) {
  return Member("SetPersonality", Kind::Method, [&] {
    std::string name = SpeakAnsi(szPersonality);
    Trace().Method("SetPersonality", {{"szPersonality", name}});
    if (!CheckAssigned() || !CheckNotAsyncBusy()) return;
    if (!szPersonality) {
      Errors().Set(Cse::InvalidArg, "Internal error.  Attempting to set personality with NULL.\n");
      return;
    }
    CTTSDev* speaker = Speaker();
    if (!speaker || !speaker->SetPersonality(name.c_str())) return;
    WaitStateChangeOrAsync();
    if (!Errors().Pending()) Trace().Result("SetPersonality");
  });
}

HRESULT CTtsObj::Setting(const char* name, std::initializer_list<TraceArg> args,
                         const std::function<bool(CTTSDev&)>& call) {
  // Unlike the speaking members this neither checks for a running command nor waits, so a setting
  // can reach the device during asynchronous speech. Speaker() is asked only once the object is
  // known to be assigned; a false from the device leaves out the result trace.
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    CTTSDev* speaker = CheckAssigned() ? Speaker() : nullptr;
    if (speaker && call(*speaker)) Trace().Result(name);
  });
}

// Stores 0 first and the device's value only on success, so a failed read gives 0.
HRESULT CTtsObj::Reading(const char* name, const std::function<bool(CTTSDev&, long*)>& call, LONG* result) {
  *result = 0;
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    CTTSDev* speaker = CheckAssigned() ? Speaker() : nullptr;
    long value = 0;
    if (!speaker || !call(*speaker, &value)) return;
    *result = static_cast<LONG>(value);
    Trace().Result(name, value);
  });
}

HRESULT CTtsObj::SetSpeed(LONG iSpeed) {
  return Setting("SetSpeed", {{"iSpeed", static_cast<long>(iSpeed)}},
                 [&](CTTSDev& d) { return d.SetSpeed(static_cast<int>(iSpeed)); });
}

HRESULT CTtsObj::SetVolume(LONG iVolume) {
  return Setting("SetVolume", {{"iVolume", static_cast<long>(iVolume)}},
                 [&](CTTSDev& d) { return d.SetVolume(static_cast<int>(iVolume)); });
}

HRESULT CTtsObj::GetSpeed(LONG* result) {
  // The device fills an int while Reading expects a long, hence the local. It is copied on failure
  // too, but Reading then drops it.
  return Reading("GetSpeed", [](CTTSDev& d, long* v) {
    int speed = 0;
    bool ok = d.GetSpeed(&speed);
    *v = speed;
    return ok;
  }, result);
}

HRESULT CTtsObj::GetVolume(LONG* result) {
  return Reading("GetVolume", [](CTTSDev& d, long* v) {
    int volume = 0;
    bool ok = d.GetVolume(&volume);
    *v = volume;
    return ok;
  }, result);
}

HRESULT CTtsObj::GetDuration(LONG* result) {
  // Gives the device's count of elapsed characters, not a time.
  return Reading("GetDuration", [](CTTSDev& d, long* v) { return d.GetSpeakElapsedChars(v); }, result);
}

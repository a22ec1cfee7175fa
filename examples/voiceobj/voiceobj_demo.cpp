// voiceobj-demo [--register <path of libvoiceobj.so>] <greeting.wav> <recording.wav>
// A customer's program on the voice object: creates it by its ProgID,
// listens to its events, assigns trunk 0 (its voice channel comes with it),
// waits up to ten seconds for a call, answers it through IDispatch::Invoke
// as a late-bound client would and prints the caller's number; then plays
// the greeting, collects up to four keys ended by "#", speaks them back as
// touch tones, records the caller for three seconds and hangs up.
// --register first registers the object library, as an installer does.
#include "voiceobj.h"

#include "com/classreg.h"
#include "com/errorinfo.h"
#include "platform/text.h"
#include "platform/window.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Prints the call's events as they fire.
class CallEvents final : public _IVoiceObjEventsSink {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__IVoiceObjEvents) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT IncomingCall() override { return Say("IncomingCall"); }
  HRESULT CallerHangUp() override { return Say("CallerHangUp"); }
  HRESULT TrunkStateChange(LONG from, LONG to) override {
    return Say("TrunkStateChange " + std::to_string(from) + " -> " + std::to_string(to));
  }

 private:
  static HRESULT Say(const std::string& line) {
    PrintLine(line);
    return S_OK;
  }
};

// The description of the member's failure, for the message.
std::string Why() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "no description";
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string out = com::BstrToUtf8(text);
  SysFreeString(text);
  info->Release();
  return out;
}

int Fail(const char* step, HRESULT hr) {
  std::fprintf(stderr, "voiceobj-demo: %s failed (0x%08x): %s\n", step, static_cast<unsigned>(hr), Why().c_str());
  return 1;
}

// The object's events fire from this thread's messages: a program with a
// message loop of its own handles them there.
void HandleEvents() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// AnswerCall by name, as a script host would call it.
HRESULT AnswerByName(IVoiceObj* voice) {
  std::u16string name = u"AnswerCall";
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = voice->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return voice->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
}

}  // namespace

// The media part of the call: greeting, keys, the keys spoken back, the
// caller's message.
int MediaCall(IVoiceObj* voice, const char* greeting, const char* recording) {
  com::Bstr greetingFile(plat::Utf8ToU16(greeting)), recordingFile(plat::Utf8ToU16(recording)), anyKey(u"0123456789#*"), hash(u"#"), none(u"");
  if (HRESULT hr = voice->PlayFile(greetingFile.Get(), SOUNDFILE_TYPE_PlayAny, anyKey.Get(), 0, 0); FAILED(hr))
    return Fail("PlayFile", hr);
  PrintLine("greeting played, waiting for keys");
  com::Bstr digits;
  if (HRESULT hr = voice->GetDigits(4, 6, 3, hash.Get(), digits.Put()); FAILED(hr)) return Fail("GetDigits", hr);
  PrintLine("digits " + digits.Utf8());
  if (HRESULT hr = voice->PlayDigits(digits.Get()); FAILED(hr)) return Fail("PlayDigits", hr);
  if (HRESULT hr = voice->RecordFile(recordingFile.Get(), SOUNDFILE_TYPE_PlayAny, 3, 0, none.Get(), VARIANT_FALSE);
      FAILED(hr))
    return Fail("RecordFile", hr);
  LONG seconds = 0;
  voice->get_ElapsedSecs(&seconds);
  PrintLine("recorded " + std::to_string(seconds) + " s into " + recording);
  return 0;
}

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--register") == 0) {
    if (HRESULT hr = com::RegisterServerLibrary(argv[2]); FAILED(hr)) return Fail("registration", hr);
    first = 3;
  }
  if (argc != first + 2) {
    std::fprintf(stderr, "usage: voiceobj-demo [--register <path of libvoiceobj.so>] <greeting.wav> <recording.wav>\n");
    return 2;
  }
  CLSID clsid{};
  com::ComPtr<IVoiceObj> voice;
  if (HRESULT hr = CLSIDFromProgID(u"Halvern.VoiceObj", &clsid); FAILED(hr)) return Fail("CLSIDFromProgID", hr);
  if (HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceObj, voice.PutVoid()); FAILED(hr))
    return Fail("CoCreateInstance", hr);

  CallEvents events;
  com::ComPtr<IConnectionPointContainer> points;
  com::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  if (FAILED(voice->QueryInterface(IID_IConnectionPointContainer, points.PutVoid())) ||
      FAILED(points->FindConnectionPoint(DIID__IVoiceObjEvents, point.Put())) ||
      FAILED(point->Advise(&events, &cookie)))
    return Fail("Advise", E_FAIL);

  voice->put_ErrorPopup(VARIANT_FALSE);
  if (HRESULT hr = voice->TrunkAssign(0); FAILED(hr)) return Fail("TrunkAssign", hr);
  LONG trunk = -1, media = -1;
  voice->get_TrunkChannel(&trunk);
  voice->get_MediaChannel(&media);
  std::printf("trunk %d with voice channel %d, waiting for a call\n", static_cast<int>(trunk), static_cast<int>(media));
  std::fflush(stdout);

  com::Variant tenSeconds = com::Variant::I4(10);
  if (HRESULT hr = voice->WaitForIncomingCall(tenSeconds); FAILED(hr)) return Fail("WaitForIncomingCall", hr);
  if (HRESULT hr = AnswerByName(voice.Get()); FAILED(hr)) return Fail("AnswerCall", hr);
  // The answer returns with the trunk's first state change (Accepting).
  DEV_STATE state = DEV_STATE_Accepting;
  voice->GetTrunkState(&state);
  while (state == DEV_STATE_Accepting)
    if (HRESULT hr = voice->WaitForTrunkStateChange(com::Variant::I4(5), &state); FAILED(hr))
      return Fail("WaitForTrunkStateChange", hr);
  HandleEvents();
  com::Bstr ani;
  if (HRESULT hr = voice->get_ANI(ani.Put()); FAILED(hr)) return Fail("ANI", hr);
  std::printf("caller %s\n", ani.Utf8().c_str());
  std::fflush(stdout);

  int rc = MediaCall(voice.Get(), argv[first], argv[first + 1]);
  HandleEvents();
  voice->put_HangupIsRuntimeError(VARIANT_FALSE);
  voice->DisconnectCall();
  point->Unadvise(cookie);
  return rc;
}

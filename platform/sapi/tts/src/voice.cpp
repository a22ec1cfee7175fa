// The voice: speaks on the engine thread into the output stream, converted
// to the stream's format, and tells the end of each input on the thread that
// registered the notification, through a hidden window of its own there.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <sstream>

#include "object.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/window.h"
#include "sapi/tts/engine.h"
#include "sapi/tts/sapi5.h"
#include "voicetokens.h"

namespace sapitts {

HRESULT CreateToken(REFIID iid, void** out);

namespace {

using sapi::tts::Engine;
using sapi::tts::Job;

constexpr UINT kMsgEndOfInput = 0x400 + 0x51;
constexpr long kMaxRate = 10;

// Rate -10..10 is a third to three times the normal speed.
int WordsPerMinute(long rate) {
  // Three to the power of rate / 10 turns equal steps into equal ratios: rate 0 gives the factor
  // 1, 5 about 1.73, 10 gives 3 and -10 a third. The clamp then keeps the result within the
  // engine's limits.
  const double wpm = Engine::kNormalWordsPerMinute * std::pow(3.0, rate / 10.0);
  return std::clamp(static_cast<int>(std::lround(wpm)), Engine::kMinWordsPerMinute,
                    Engine::kMaxWordsPerMinute);
}

// A text file: UTF-16 with its mark, else UTF-8 (ANSI when it is not).
HRESULT ReadTextFile(const std::u16string& name, std::u16string* text) {
  // The bytes are read in full before text is touched, so Speak may pass the same string as the
  // name and as the result.
  std::string bytes;
  if (!plat::ReadWholeFile(plat::U16ToUtf8(name), bytes)) return STG_E_FILENOTFOUND;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // The two mark bytes are skipped, and the integer division drops an odd last byte: 7 bytes
    // give (7 - 2) / 2 = 2 characters.
    text->assign(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    return S_OK;
  }
  *text = plat::Utf8ToU16(bytes);
  return S_OK;
}

class SpVoice final : public ISpVoice {
 public:
  ~SpVoice() {
    // The purge comes first because the callbacks given to the engine use this object and post to
    // window_.
    Purge();
    if (window_) DestroyWindow(window_);
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, out, this,
                  {{&IID_IUnknown, this}, {&IID_ISpEventSource, this}, {&IID_ISpVoice, this}});
  }
  SAPITTS_REFCOUNT

  HRESULT SetNotifyCallbackFunction(SPNOTIFYCALLBACK* callback, WPARAM wParam, LPARAM lParam) override {
    // Created once, on the first registration, and bound to the calling thread, which must pump
    // messages for the callback to run. A later registration replaces the callback but keeps the
    // window and its thread.
    if (!window_) window_ = plat::CreateHiddenWindow("SapiTtsVoiceNotify", "", &NotifyProc);
    if (!window_) return E_FAIL;
    std::lock_guard guard(lock_);
    callback_ = callback;
    wParam_ = wParam;
    lParam_ = lParam;
    return S_OK;
  }
  HRESULT SetInterest(ULONGLONG interest, ULONGLONG) override {
    interest_ = interest;
    return S_OK;
  }

  HRESULT SetOutput(IUnknown* output, BOOL) override {
    com::ComPtr<ISpStreamFormat> stream;
    // A null output clears the stream, after which Speak answers SPERR_UNINITIALIZED for any text.
    if (output && FAILED(output->QueryInterface(IID_ISpStreamFormat, stream.PutVoid())))
      return E_INVALIDARG;
    std::lock_guard guard(lock_);
    output_ = stream;
    return S_OK;
  }

  HRESULT Speak(LPCWSTR text, DWORD flags, ULONG* streamNumber) override {
    if (streamNumber) *streamNumber = 0;
    // The purge comes before the text is looked at, so Speak with empty text and this flag serves
    // as a plain stop.
    if (flags & SPF_PURGEBEFORESPEAK) Purge();
    std::u16string words = text ? text : u"";
    if (flags & SPF_IS_FILENAME) {
      const HRESULT hr = ReadTextFile(words, &words);
      if (FAILED(hr)) return hr;
    }
    if (words.empty()) return S_OK;
    std::unique_ptr<sapi::AudioConverter> converter;
    // The converter is made before there is a job, so a missing stream or an unsupported format is
    // reported to the caller and nothing is queued.
    if (const HRESULT hr = MakeOutputConverter(&converter); FAILED(hr)) return hr;
    std::shared_ptr<Job> job = Start(std::move(words), std::move(converter));
    if (!(flags & SPF_ASYNC)) Engine::Wait(job);
    return S_OK;
  }

  HRESULT GetStatus(SPVOICESTATUS* status, LPWSTR* bookmark) override {
    if (bookmark) *bookmark = nullptr;
    if (!status) return E_POINTER;
    *status = SPVOICESTATUS{};
    status->ulInputWordPos = static_cast<ULONG>(wordPos_.load());
    return S_OK;
  }
  HRESULT SetRate(long rate) override {
    if (rate < -kMaxRate || rate > kMaxRate) return E_INVALIDARG;
    rate_ = rate;
    return S_OK;
  }
  HRESULT GetRate(long* rate) override {
    if (!rate) return E_POINTER;
    *rate = rate_;
    return S_OK;
  }
  HRESULT SetVolume(uint16_t volume) override {
    if (volume > 100) return E_INVALIDARG;
    volume_ = volume;
    return S_OK;
  }
  HRESULT GetVolume(uint16_t* volume) override {
    if (!volume) return E_POINTER;
    *volume = volume_;
    return S_OK;
  }
  HRESULT SetVoice(ISpObjectToken* token) override {
    std::u16string id;
    if (token) {
      LPWSTR text = nullptr;
      if (FAILED(token->GetId(&text)) || !text) return E_INVALIDARG;
      id = text;
      CoTaskMemFree(text);
      // The id is checked before it is stored, so an unknown token leaves the voice in use as it
      // was. A null token stores an empty id, and Start then leaves voiceFile at the settings'
      // default.
      if (!VoiceOfTokenId(id)) return SPERR_NOT_FOUND;
    }
    std::lock_guard guard(lock_);
    tokenId_ = id;
    return S_OK;
  }
  HRESULT GetVoice(ISpObjectToken** token) override {
    if (!token) return E_POINTER;
    *token = nullptr;
    std::u16string id;
    {
      std::lock_guard guard(lock_);
      id = tokenId_;
    }
    // With no voice chosen, the first installed one is reported; with none installed the id stays
    // empty and SetId below answers SPERR_NOT_FOUND.
    if (id.empty() && !InstalledVoices().empty()) id = TokenIdOf(InstalledVoices().front());
    com::ComPtr<ISpObjectToken> t;
    HRESULT hr = CreateToken(IID_ISpObjectToken, t.PutVoid());
    if (SUCCEEDED(hr)) hr = t->SetId(nullptr, id.c_str(), FALSE);
    if (SUCCEEDED(hr)) *token = t.Detach();
    return hr;
  }

 private:
  HRESULT MakeOutputConverter(std::unique_ptr<sapi::AudioConverter>* converter) {
    com::ComPtr<ISpStreamFormat> output;
    {
      std::lock_guard guard(lock_);
      output = output_;
    }
    if (!output) return SPERR_UNINITIALIZED;
    GUID id{};
    WaveFormatEx* format = nullptr;
    const HRESULT hr = output->GetFormat(&id, &format);
    if (FAILED(hr)) return hr;
    if (id == SPDFID_WaveFormatEx && format)
      *converter = sapi::MakeConverter(Engine::Instance().SampleRate(), *format);
    CoTaskMemFree(format);
    return *converter ? S_OK : SPERR_UNSUPPORTED_FORMAT;
  }

  std::shared_ptr<Job> Start(std::u16string text, std::unique_ptr<sapi::AudioConverter> converter) {
    sapi::tts::SpeechSettings settings;
    {
      std::lock_guard guard(lock_);
      if (const auto* v = VoiceOfTokenId(tokenId_)) settings.voiceFile = v->file;
    }
    // Rate and volume are copied into the job's settings here, so a later SetRate or SetVolume
    // affects only the next Speak.
    settings.wordsPerMinute = WordsPerMinute(rate_);
    settings.volume = volume_;
    wordPos_ = 0;
    // A lambda that captures a unique_ptr cannot be copied. The shared_ptr keeps the audio
    // callback copyable and the converter alive as long as the callback.
    std::shared_ptr<sapi::AudioConverter> shared(std::move(converter));
    com::ComPtr<ISpStreamFormat> output = output_;
    sapi::tts::JobSink sink;
    sink.audio = [shared, output](const int16_t* samples, std::size_t count) {
      std::vector<uint8_t> bytes;
      if (!shared->Convert(samples, count, &bytes)) return false;
      ULONG written = 0;
      // A conversion may yield no bytes; that counts as success and skips the write.
      return bytes.empty() ||
             SUCCEEDED(output->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
    };
    sink.word = [this](long offset) { wordPos_ = offset; };
    // Only a completed job notifies, and only when SetInterest asked for the end of the input
    // stream. It posts instead of calling back directly, because the callback belongs on the
    // window's thread, not the engine's.
    sink.done = [this](bool completed) {
      if (completed && (interest_ & SPFEI(SPEI_END_INPUT_STREAM)) == SPFEI(SPEI_END_INPUT_STREAM) &&
          window_)
        PostMessage(window_, kMsgEndOfInput, 0, reinterpret_cast<LPARAM>(this));
    };
    std::lock_guard guard(lock_);
    job_ = Engine::Instance().Submit(std::move(text), settings, std::move(sink));
    return job_;
  }

  // Stops what is spoken and waits until the engine lets go of it.
  void Purge() {
    std::shared_ptr<Job> job;
    {
      std::lock_guard guard(lock_);
      // The job is taken out under the lock but waited for outside it, so calls that need lock_
      // are not held up while the engine finishes.
      job = std::move(job_);
    }
    Engine::Stop(job);
    Engine::Wait(job);
  }

  void DeliverEndOfInput() {
    // The callback is copied out and run without the lock: it may call into the voice again, for
    // example SetVoice, which takes lock_, and a std::mutex cannot be taken twice by one thread.
    SPNOTIFYCALLBACK* callback = nullptr;
    WPARAM w = 0;
    LPARAM l = 0;
    {
      std::lock_guard guard(lock_);
      callback = callback_;
      w = wParam_;
      l = lParam_;
    }
    if (callback) callback(w, l);
  }

  static LRESULT NotifyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kMsgEndOfInput) return DefWindowProc(hwnd, msg, wp, lp);
    reinterpret_cast<SpVoice*>(lp)->DeliverEndOfInput();
    return 0;
  }

  std::mutex lock_;
  HWND window_ = 0;
  SPNOTIFYCALLBACK* callback_ = nullptr;
  WPARAM wParam_ = 0;
  LPARAM lParam_ = 0;
  std::atomic<ULONGLONG> interest_{0};
  com::ComPtr<ISpStreamFormat> output_;
  std::u16string tokenId_;
  std::atomic<long> rate_{0};
  std::atomic<uint16_t> volume_{100};
  std::atomic<long> wordPos_{0};
  std::shared_ptr<Job> job_;
};

}  // namespace

HRESULT CreateVoice(REFIID iid, void** out) {
  if (!Engine::Instance().Ready()) return E_FAIL;
  auto v = com::ComPtr<IUnknown>::Attach(static_cast<ISpVoice*>(new SpVoice));
  return v->QueryInterface(iid, out);
}

}  // namespace sapitts

// The recogniser: while active, a reader thread takes audio from the input
// stream, converts it to the engine's format and queues it for the engine
// thread, which decodes it against the grammar of the enabled context and
// reports the phrase start and the result or its absence.
#include <pocketsphinx.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>

#include "com/classreg.h"
#include "engine.h"
#include "objects.h"

namespace spasr {
namespace {

// An activation lives in one Listening object, which the reader thread and the jobs it posts to
// the engine share. SetRecoState builds it through StartListening, which picks the grammar,
// converter and decoder and then starts the reader. Raw bytes become samples on the reader, and
// the posted jobs turn samples into events for the chosen context. One activation yields at most
// one phrase, after which audio is still read but dropped until the state is set active again.
// lock_ guards the input, the context list and the link from a listening to its context.
SpConverterMaker g_maker = nullptr;

constexpr std::uint16_t kWavePcm = 1;

bool IsEngineFormat(const SpWaveFormatEx& f) {
  return f.wFormatTag == kWavePcm && f.nChannels == 1 && f.nSamplesPerSec == 16000 && f.wBitsPerSample == 16;
}

class PassThrough : public SpAudioConverter {
 public:
  // Two bytes make one sample, so 3200 bytes give 1600 samples. The copy takes the size from out,
  // so a last odd byte is not copied.
  bool Convert(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& out) override {
    out.resize(bytes / 2);
    std::memcpy(out.data(), data, out.size() * 2);
    return true;
  }
};

// The engine's posterior as the three confidence levels.
signed char ConfidenceOf(double posterior) {
  // Both bounds are inclusive: 0.8 is high, 0.79 and 0.4 are normal, 0.39 is low.
  if (posterior >= 0.8) return SP_HIGH_CONFIDENCE;
  if (posterior >= 0.4) return SP_NORMAL_CONFIDENCE;
  return SP_LOW_CONFIDENCE;
}

}  // namespace

// The maker is read when a listening starts, so a change reaches the next activation and not a
// running one.
void SetConverterMakerImpl(SpConverterMaker maker) { g_maker = maker; }

// Made anew for each start, so a job left over from an earlier activation sees its own stop flag
// and cannot touch the next one. The shared pointers held by the reader and the jobs keep it
// alive.
struct Recognizer::Listening {
  std::atomic<bool> stop{false};
  // Borrowed: input_ holds the reference, which is why SetInput ends the listening before it
  // replaces the stream.
  ISpStreamFormat* input = nullptr;
  std::unique_ptr<SpAudioConverter> converter;
  // A tenth of a second in the engine's format: 16000 samples of 2 bytes are 32000 bytes a second.
  // StartListening sets it again from the real format.
  std::size_t chunkBytes = 3200;
  RecoContext* context = nullptr;
  std::shared_ptr<const JsgfGrammar> grammar;
  // Engine thread only.
  ps_decoder_t* decoder = nullptr;
  bool inSpeech = false;
  bool done = false;
};

Recognizer::Recognizer() = default;

// A std::thread destroyed while joinable ends the process, so the reader is joined before the
// members go.
Recognizer::~Recognizer() { StopListening(); }

HRESULT Recognizer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown) return *out = static_cast<IUnknown*>(this), AddRef(), S_OK;
  return *out = nullptr, E_NOINTERFACE;
}

ULONG Recognizer::Release() {
  const ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

// Checks that the token's id names an installed recogniser and keeps nothing of it. The id string
// is the caller's to free, hence the CoTaskMemFree.
HRESULT Recognizer::SetRecognizer(ISpObjectToken* token) {
  if (!token) return E_INVALIDARG;
  char16_t* id = nullptr;
  if (FAILED(token->GetId(&id))) return E_FAIL;
  com::ComPtr<ISpObjectToken> known;
  const HRESULT hr = GetTokenFromId(id, known.Put());
  CoTaskMemFree(id);
  return hr;
}

HRESULT Recognizer::SetInput(IUnknown* input, BOOL) {
  com::ComPtr<ISpStreamFormat> stream;
  // Tested before anything is stopped, so a refused object leaves the current listening running. A
  // null input passes and clears the stream, after which StartListening reports
  // SPERR_UNINITIALIZED.
  if (input && FAILED(input->QueryInterface(IID_ISpStreamFormat, stream.PutVoid()))) return E_INVALIDARG;
  // Called before lock_ is taken, because StopListening locks the same non-recursive mutex.
  StopListening();
  std::lock_guard l(lock_);
  input_ = stream;
  return S_OK;
}

HRESULT Recognizer::CreateRecoContext(ISpRecoContext** out) {
  if (!out) return E_POINTER;
  auto* c = new RecoContext(this);
  std::lock_guard l(lock_);
  // The list holds plain pointers without references, so a context has to leave it through Forget
  // before it is destroyed.
  contexts_.push_back(c);
  *out = c;
  return S_OK;
}

void Recognizer::Forget(RecoContext* context) {
  std::lock_guard l(lock_);
  std::erase(contexts_, context);
  // Events are fired under the same lock, so once this returns the engine thread no longer reaches
  // the context. Decoding may go on, but its events go nowhere.
  if (listening_ && listening_->context == context) listening_->context = nullptr;
}

HRESULT Recognizer::SetPropertyNum(const char16_t* name, LONG value) {
  if (!name) return E_INVALIDARG;
  const std::u16string n(name);
  if (n == u"ResponseSpeed") responseSpeedMs_ = value;
  else if (n == u"ComplexResponseSpeed") complexResponseSpeedMs_ = value;
  else return S_FALSE;
  return S_OK;
}

HRESULT Recognizer::SetRecoState(SPRECOSTATE state) {
  if (state == SPRST_ACTIVE || state == SPRST_ACTIVE_ALWAYS) return StartListening();
  StopListening();
  return S_OK;
}

// Any earlier listening ends first, so setting the active state twice restarts with a fresh
// utterance, and a failed start leaves the recogniser idle.
HRESULT Recognizer::StartListening() {
  StopListening();
  auto l = std::make_shared<Listening>();
  {
    std::lock_guard g(lock_);
    if (!input_) return SPERR_UNINITIALIZED;
    l->input = input_.Get();
    // The first enabled context with a ready grammar wins, in order of creation. With none, the
    // grammar stays null and no decoder is taken, yet the reader still drains the input.
    for (RecoContext* c : contexts_)
      if (c->Enabled() && (l->grammar = c->ActiveGrammar())) {
        l->context = c;
        break;
      }
  }
  GUID id{};
  SpWaveFormatEx* format = nullptr;
  if (FAILED(l->input->GetFormat(&id, &format)) || !format) return SPERR_UNSUPPORTED_FORMAT;
  const SpWaveFormatEx f = *format;
  CoTaskMemFree(format);
  if (IsEngineFormat(f)) l->converter = std::make_unique<PassThrough>();
  else if (g_maker) l->converter = g_maker(f);
  if (!l->converter || f.nAvgBytesPerSec == 0) return SPERR_UNSUPPORTED_FORMAT;
  // A tenth of a second per read: the phrase start is seen that soon.
  l->chunkBytes = std::max<std::size_t>(f.nAvgBytesPerSec / 10, f.nBlockAlign ? f.nBlockAlign : 1);
  if (l->grammar) {
    bool ready = false;
    // Run has to finish before ready is read below. The grammar is registered under a name, that
    // name is selected, then the utterance is opened; a failing step skips the later ones.
    Engine::Get().Run([&] {
      l->decoder = Engine::Get().Take();
      ready = l->decoder && ps_set_jsgf_string(l->decoder, "qel", l->grammar->text.c_str()) == 0 &&
              ps_set_search(l->decoder, "qel") == 0 && ps_start_utt(l->decoder) == 0;
    });
    if (!ready) {
      Engine::Get().Run([&] { Engine::Get().Give(l->decoder); });
      return E_FAIL;
    }
  }
  {
    std::lock_guard g(lock_);
    listening_ = l;
  }
  reader_ = std::thread([this, l] {
    std::vector<std::uint8_t> buffer(l->chunkBytes);
    while (!l->stop) {
      ULONG got = 0;
      if (FAILED(l->input->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got))) break;
      // No data yet is not the end of the stream; the short sleep keeps the loop from spinning.
      if (got == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      // A new vector for each chunk, because the job runs later, when the buffer may already hold
      // the next read.
      auto samples = std::make_shared<std::vector<std::int16_t>>();
      if (!l->converter->Convert(buffer.data(), got, *samples)) break;
      Engine::Get().Post([this, l, samples] {
        if (l->stop || l->done || !l->decoder) return;
        ps_process_raw(l->decoder, samples->data(), samples->size(), FALSE, FALSE);
        const bool inSpeech = ps_get_in_speech(l->decoder);
        // Comparing with the previous state makes the start fire once, on the change from silence
        // to speech. The change back ends the utterance.
        if (inSpeech && !l->inSpeech) {
          l->inSpeech = true;
          SPEVENT e;
          e.eEventId = SPEI_PHRASE_START;
          std::lock_guard g(lock_);
          if (l->context) l->context->Fire(e);
        } else if (!inSpeech && l->inSpeech) {
          l->done = true;
          ps_end_utt(l->decoder);
          int32 score = 0;
          const char* hyp = ps_get_hyp(l->decoder, &score);
          // Copied because the text belongs to the decoder, which is given back below.
          const std::string words = hyp ? hyp : "";
          const double posterior = logmath_exp(ps_get_logmath(l->decoder), ps_get_prob(l->decoder));
          Engine::Get().Give(l->decoder);
          // Cleared so that StopListening does not end the utterance and return the decoder a
          // second time.
          l->decoder = nullptr;
          SPEVENT e;
          if (words.empty()) {
            e.eEventId = SPEI_FALSE_RECOGNITION;
          } else {
            e.eEventId = SPEI_RECOGNITION;
            e.elParamType = SPET_LPARAM_IS_OBJECT;
            e.lParam = reinterpret_cast<LPARAM>(static_cast<IUnknown*>(new RecoResult(
                words, DisplayText(*l->grammar, words), ConfidenceOf(posterior), static_cast<float>(posterior))));
          }
          std::lock_guard g(lock_);
          if (l->context) l->context->Fire(e);
          // Drops the creator's reference. Fire took its own if the event was queued; otherwise
          // the result is freed here.
          if (e.elParamType == SPET_LPARAM_IS_OBJECT) reinterpret_cast<IUnknown*>(e.lParam)->Release();
        }
      });
    }
  });
  return S_OK;
}

// Takes the listening out under the lock and does the waiting without it: a job on the engine
// thread may need lock_ to fire an event, and Run would then never return. A second call finds
// nothing and returns at once.
void Recognizer::StopListening() {
  std::shared_ptr<Listening> l;
  {
    std::lock_guard g(lock_);
    l = std::move(listening_);
  }
  if (!l) return;
  l->stop = true;
  // After the join no more audio is posted by this listening. The join waits for a Read in
  // progress to return.
  if (reader_.joinable()) reader_.join();
  // Queued audio of this listening is dropped; the decoder goes back.
  Engine::Get().Run([&] {
    if (l->decoder) {
      ps_end_utt(l->decoder);
      Engine::Get().Give(l->decoder);
      l->decoder = nullptr;
    }
  });
}

HRESULT CreateInprocRecognizer(ISpRecognizer** out) {
  if (!out) return E_POINTER;
  *out = new Recognizer;
  // Loading the model takes seconds: done now, not while a caller speaks.
  Engine::Get().Post([] { Engine::Get().Warm(); });
  return S_OK;
}

}  // namespace spasr

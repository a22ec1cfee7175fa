// The engine of a selected mode. Text blocks queue up; the synthesiser
// speaks them one at a time on its thread, and its audio and word positions
// come back through an inbox to the selecting thread, where they are handed
// to the audio destination as it has room, in order. A block whose audio is
// all handed over is reported done to its buffer sink; when nothing is left
// the audio object is let go (UnClaim).
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>

#include "object.h"
#include "platform/window.h"
#include "sapi/tts/engine.h"
#include "sapi/tts/sapi4.h"

namespace sapitts {
namespace {

using sapi::tts::Engine;
using sapi::tts::Job;

// Turns queued text into audio for a destination, using two threads. On the owner thread TextData
// queues a block and SpeakNext submits it; the engine thread's callbacks pass results to Deliver,
// which fills inbox_ and posts a message. Proc then moves them to outbox_, and Pump works through
// that until FinishBlock starts the next block. inboxLock_ guards inbox_ and generation_; the
// queues and flags besides belong to the owner thread, which must pump messages. Init has to
// succeed before text is sent.
constexpr UINT kMsgInbox = 0x400 + 0x52;
constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT kRetryMs = 20;

struct Item {
  enum Kind { Audio, Word, BlockDone } kind;
  std::vector<uint8_t> bytes;  // Audio
  long offset = 0;             // Word: UTF-16 offset in the block
};

struct Block {
  std::u16string text;
  com::ComPtr<ITTSBufNotifySink> sink;
};

class Central;

// The sink the audio destination reports to.
class DestSink : public IAudioDestNotifySink {
 public:
  explicit DestSink(Central* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, out, this, {{&IID_IUnknown, this}, {&IID_IAudioDestNotifySink, this}});
  }
  // Not counted: the sink is a member of Central and lives exactly as long, which is why ~Central
  // withdraws it from the audio object.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AudioStop(WORD) override;
  HRESULT AudioStart() override;
  HRESULT FreeSpace(DWORD, BOOL) override;
  HRESULT BookMark(DWORD mark, BOOL) override;

 private:
  Central* owner_;
};

class Central final : public ITTSCentral, public ITTSAttributes {
 public:
  Central(const sapi::tts::VoiceInfo& voice, com::ComPtr<IAudio> audio, com::ComPtr<IAudioDest> dest)
      : voice_(voice), audio_(std::move(audio)), dest_(std::move(dest)), destSink_(this) {}

  ~Central() {
    // Has to come first, because it waits for a running job whose callbacks hold this object's
    // address and post to its window.
    Stop();
    audio_->PassNotify(nullptr, IID_IAudioDestNotifySink);
    if (window_) DestroyWindow(window_);
  }

  HRESULT Init() {
    // A window's messages arrive on the thread that made it, so the caller of Init becomes the
    // owner thread.
    window_ = plat::CreateHiddenWindow("SapiTtsEngine", "", &Proc);
    if (!window_) return E_FAIL;
    SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(this));
    return audio_->PassNotify(static_cast<IAudioDestNotifySink*>(&destSink_), IID_IAudioDestNotifySink);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, out, static_cast<ITTSCentral*>(this),
                  {{&IID_IUnknown, static_cast<ITTSCentral*>(this)},
                   {&IID_ITTSCentral, static_cast<ITTSCentral*>(this)},
                   {&IID_ITTSAttributes, static_cast<ITTSAttributes*>(this)}});
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    const ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }

  // ---- ITTSCentral ----
  HRESULT TextData(VOICECHARSET, DWORD, SDATA text, void* bufSink, IID iid) override {
    if (!text.pData && text.dwSize) return E_INVALIDARG;
    Block p;
    const auto* chars = static_cast<const char16_t*>(text.pData);
    // The size is in bytes and an odd last byte is dropped: 7 bytes give 3 characters. Text that
    // is empty or all terminators still becomes a block, so its sink gets the usual reports.
    p.text.assign(chars, chars + text.dwSize / 2);
    while (!p.text.empty() && p.text.back() == u'\0') p.text.pop_back();
    if (bufSink) {
      if (iid != IID_ITTSBufNotifySink) return E_INVALIDARG;
      p.sink = com::ComPtr<ITTSBufNotifySink>(static_cast<ITTSBufNotifySink*>(bufSink));
    }
    queue_.push_back(std::move(p));
    if (!claimed_) {
      // The audio object is claimed once for a run of blocks, not per block. If that fails, the
      // block just queued is taken back, so an error means nothing was accepted.
      if (const HRESULT hr = audio_->Claim(); FAILED(hr)) {
        queue_.pop_back();
        return hr;
      }
      claimed_ = true;
      for (auto& [key, sink] : sinks_) sink->AudioStart(0);
    }
    SpeakNext();
    return S_OK;
  }
  HRESULT Register(void* sink, IID iid, DWORD* key) override {
    if (!sink || !key) return E_POINTER;
    if (iid != IID_ITTSNotifySink && iid != IID_ITTSNotifySink2) return E_NOINTERFACE;
    *key = nextKey_++;
    sinks_[*key] = com::ComPtr<ITTSNotifySink>(static_cast<ITTSNotifySink*>(sink));
    return S_OK;
  }
  HRESULT UnRegister(DWORD key) override { return sinks_.erase(key) ? S_OK : E_INVALIDARG; }
  // The audio object is flushed and counts as let go without an UnClaim:
  // its owner is resetting it.
  HRESULT AudioReset() override {
    Stop();
    audio_->Flush();
    claimed_ = false;
    return S_OK;
  }

  // ---- ITTSAttributes ----
  HRESULT PitchGet(WORD* pitch) override { return Out(pitch, pitch_); }
  HRESULT PitchSet(WORD pitch) override {
    // A value above the limit is lowered to it and still answers S_OK.
    pitch_ = std::min(pitch, kMaxPitch);
    return S_OK;
  }
  HRESULT RealTimeGet(DWORD*) override { return E_NOTIMPL; }
  HRESULT RealTimeSet(DWORD) override { return E_NOTIMPL; }
  HRESULT SpeedGet(DWORD* speed) override { return Out(speed, speed_); }
  HRESULT SpeedSet(DWORD speed) override {
    speed_ = std::clamp(speed, kMinSpeed, kMaxSpeed);
    return S_OK;
  }
  HRESULT VolumeGet(DWORD* volume) override { return Out(volume, volume_); }
  HRESULT VolumeSet(DWORD volume) override {
    volume_ = volume;
    return S_OK;
  }

  // ---- from the destination's sink ----
  void Pump() {
    // Reached from the window procedure and from FreeSpace; a pending retry is cancelled because
    // this pass does its work.
    KillTimer(window_, kRetryTimer);
    while (!outbox_.empty()) {
      Item item = std::move(outbox_.front());
      outbox_.pop_front();
      if (item.kind == Item::Audio) {
        const HRESULT hr = dest_->DataSet(item.bytes.data(), static_cast<DWORD>(item.bytes.size()));
        if (hr == AUDERR_NOTENOUGHDATA_ROOM) {
          // The whole chunk goes back to the front, so later audio, word positions and the block's
          // end cannot overtake it. The next try comes from the timer or from FreeSpace, whichever
          // is first.
          outbox_.push_front(std::move(item));
          SetTimer(window_, kRetryTimer, kRetryMs, nullptr);
          return;
        }
      } else if (item.kind == Item::Word) {
        // Positions are reported in bytes: character offset 5 becomes 10. The item belongs to
        // current_, since the next block is not submitted before this one's BlockDone is handled.
        if (current_.sink) current_.sink->WordPosition(0, static_cast<DWORD>(item.offset * 2));
      } else {
        FinishBlock();
      }
    }
  }
  void OnBookMark(DWORD mark) {
    if (current_.sink) current_.sink->BookMark(0, mark);
  }
  void OnAudioStop() {
    for (auto& [key, sink] : sinks_) sink->AudioStop(0);
  }
  void OnAudioStart() {}

 private:
  template <class T, class V>
  static HRESULT Out(T* to, V value) {
    if (!to) return E_POINTER;
    *to = static_cast<T>(value);
    return S_OK;
  }

  void SpeakNext() {
    if (speaking_ || queue_.empty()) return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    // Set before the sink is called, so text the sink queues from TextDataStarted waits its turn
    // instead of starting a second job.
    speaking_ = true;
    if (current_.sink) current_.sink->TextDataStarted(0);
    SDATA format{};
    std::unique_ptr<sapi::AudioConverter> converter;
    if (SUCCEEDED(audio_->WaveFormatGet(&format)) && format.pData &&
        format.dwSize >= sizeof(sapi::WaveFormatEx))
      converter = sapi::MakeConverter(Engine::Instance().SampleRate(),
                                      *static_cast<sapi::WaveFormatEx*>(format.pData));
    CoTaskMemFree(format.pData);
    // A std::function must be copyable, which a lambda holding a unique_ptr is not.
    std::shared_ptr<sapi::AudioConverter> shared(std::move(converter));
    const unsigned generation = generation_;
    // The settings are copied here, so a change of speed, pitch or volume takes effect with the
    // next block.
    sapi::tts::SpeechSettings settings;
    settings.voiceFile = voice_.file;
    settings.wordsPerMinute = static_cast<int>(speed_);
    // Just the low 16 bits count, scaled to 0..100: 0xFFFF gives 100, 0x8000 gives 50, and the
    // initial 0xFFFFFFFF gives 100.
    settings.volume = static_cast<int>(std::lround((volume_ & 0xFFFF) * 100.0 / 0xFFFF));
    settings.pitch = pitch_;
    sapi::tts::JobSink sink;
    sink.audio = [this, shared, generation](const int16_t* samples, std::size_t count) {
      Item item{Item::Audio, {}, 0};
      // Without a usable converter the answer is false, which stops the job. Its done callback
      // still runs, so the block ends without audio and the queue moves on.
      if (!shared || !shared->Convert(samples, count, &item.bytes)) return false;
      Deliver(generation, std::move(item));
      return true;
    };
    sink.word = [this, generation](long offset) { Deliver(generation, Item{Item::Word, {}, offset}); };
    sink.done = [this, generation](bool) { Deliver(generation, Item{Item::BlockDone, {}, 0}); };
    job_ = Engine::Instance().Submit(current_.text, settings, std::move(sink));
  }

  // Engine thread: queues the item and wakes the owner thread.
  void Deliver(unsigned generation, Item item) {
    std::lock_guard guard(inboxLock_);
    // Checked under the lock Stop takes to raise generation_, so nothing from a dropped block can
    // enter the inbox after it was cleared.
    if (generation != generation_) return;
    // One message covers a whole batch: TakeInbox empties the inbox, so another is needed only
    // when it goes from empty to filled.
    const bool wake = inbox_.empty();
    inbox_.push_back(std::move(item));
    if (wake) PostMessage(window_, kMsgInbox, 0, 0);
  }

  void TakeInbox() {
    // The lock is held just for the move; Pump calls the destination and the sinks without it, so
    // the engine thread is not held up by them.
    std::lock_guard guard(inboxLock_);
    for (Item& i : inbox_) outbox_.push_back(std::move(i));
    inbox_.clear();
  }

  void FinishBlock() {
    // The state is cleared before TextDataDone, because the sink may call TextData from there and
    // so start the next block at once. The SpeakNext below then finds speaking_ set and returns,
    // and the audio object stays claimed.
    Block done = std::move(current_);
    current_ = Block{};
    speaking_ = false;
    job_.reset();
    if (done.sink) done.sink->TextDataDone(0, 0);  // may queue more text
    SpeakNext();
    if (!speaking_ && queue_.empty() && outbox_.empty()) LetGo();
  }

  void LetGo() {
    if (!claimed_) return;
    claimed_ = false;
    audio_->UnClaim();
  }

  // Drops everything queued, spoken or waiting to be handed over.
  void Stop() {
    {
      // Released again before the wait below: the job's last callbacks take this lock in Deliver,
      // and holding it would block both threads.
      std::lock_guard guard(inboxLock_);
      ++generation_;
      inbox_.clear();
    }
    // The stop request makes the wait short; without it the wait would last until the text is
    // spoken.
    Engine::Stop(job_);
    Engine::Wait(job_);
    job_.reset();
    // Blocks dropped here get no TextDataDone.
    queue_.clear();
    outbox_.clear();
    current_ = Block{};
    speaking_ = false;
    if (window_) KillTimer(window_, kRetryTimer);
  }

  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Central*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // The window gets messages while it is being created, before Init has stored the pointer, so a
    // null self is normal.
    if (!self || (msg != kMsgInbox && !(msg == WM_TIMER && wp == kRetryTimer)))
      return DefWindowProc(hwnd, msg, wp, lp);
    self->TakeInbox();
    self->Pump();
    return 0;
  }

  com::RefCount refs_;
  const sapi::tts::VoiceInfo voice_;
  com::ComPtr<IAudio> audio_;
  com::ComPtr<IAudioDest> dest_;
  DestSink destSink_;
  HWND window_ = 0;
  std::map<DWORD, com::ComPtr<ITTSNotifySink>> sinks_;
  DWORD nextKey_ = 1;
  std::deque<Block> queue_;
  Block current_;
  bool speaking_ = false;
  bool claimed_ = false;
  std::shared_ptr<Job> job_;
  std::mutex inboxLock_;
  std::deque<Item> inbox_;
  std::deque<Item> outbox_;
  // Raised by Stop and captured by each job's callbacks. The owner thread alone writes it, so
  // SpeakNext reads it without the lock.
  unsigned generation_ = 0;
  DWORD speed_ = kDefaultSpeed;
  DWORD volume_ = 0xFFFFFFFF;
  WORD pitch_ = kDefaultPitch;
};

HRESULT DestSink::AudioStop(WORD) { return owner_->OnAudioStop(), S_OK; }
HRESULT DestSink::AudioStart() { return owner_->OnAudioStart(), S_OK; }
HRESULT DestSink::FreeSpace(DWORD, BOOL) { return owner_->Pump(), S_OK; }
HRESULT DestSink::BookMark(DWORD mark, BOOL) { return owner_->OnBookMark(mark), S_OK; }

}  // namespace

HRESULT CreateCentral(const sapi::tts::VoiceInfo& voice, IUnknown* audio, ITTSCentral** out) {
  if (!audio) return E_INVALIDARG;
  com::ComPtr<IAudio> a;
  com::ComPtr<IAudioDest> d;
  // Both interfaces are required. A telephony destination answers them from the object it wraps,
  // so it must have been given one by now.
  HRESULT hr = audio->QueryInterface(IID_IAudio, a.PutVoid());
  if (SUCCEEDED(hr)) hr = audio->QueryInterface(IID_IAudioDest, d.PutVoid());
  if (FAILED(hr)) return hr;
  auto* c = new Central(voice, a, d);
  hr = c->Init();
  if (FAILED(hr)) {
    c->Release();
    return hr;
  }
  *out = c;
  return S_OK;
}

}  // namespace sapitts

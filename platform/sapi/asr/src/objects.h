// The objects behind the interfaces: the recogniser, its contexts, their
// grammars and the results a recognition hands to the owner.
#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "grammar_xml.h"
#include "sapi/asr/sapi_asr.h"

namespace spasr {

// What the library's entry hands its loader.
HRESULT CreateInprocRecognizer(ISpRecognizer** out);
HRESULT CreateTokenCategory(ISpObjectTokenCategory** out);
HRESULT GetTokenFromId(const char16_t* id, ISpObjectToken** out);
void SetConverterMakerImpl(SpConverterMaker maker);

// Posts to the thread that asked for notification; outlives its context
// while messages are in flight.
class Notifier {
 public:
  static std::shared_ptr<Notifier> Create(SPNOTIFYCALLBACK callback, WPARAM wParam, LPARAM lParam);
  void Notify();
  // Ends notification; the window goes on its own thread.
  void Close();
  void Call() const;

 private:
  SPNOTIFYCALLBACK callback_ = nullptr;
  WPARAM wParam_ = 0;
  LPARAM lParam_ = 0;
  HWND window_ = 0;
  std::atomic<bool> pending_{false};
  std::atomic<bool> closed_{false};
  friend LRESULT NotifierProc(HWND, UINT, WPARAM, LPARAM);
};

class RecoGrammar;
class Recognizer;

class RecoContext final : public ISpRecoContext {
 public:
  explicit RecoContext(Recognizer* recognizer);
  ~RecoContext();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;
  HRESULT SetNotifyCallbackFunction(SPNOTIFYCALLBACK callback, WPARAM wParam, LPARAM lParam) override;
  HRESULT SetInterest(ULONGLONG eventInterest, ULONGLONG queuedInterest) override;
  HRESULT GetEvents(ULONG count, SPEVENT* events, ULONG* fetched) override;
  HRESULT CreateGrammar(ULONGLONG id, ISpRecoGrammar** out) override;
  HRESULT SetContextState(SPCONTEXTSTATE state) override;

  // From the engine thread: queues the event (taking a reference of an
  // object parameter) when it is of interest, and notifies.
  void Fire(const SPEVENT& event);
  bool Enabled() const { return enabled_; }
  // The grammar a recognition listens with (null when none is ready).
  std::shared_ptr<const JsgfGrammar> ActiveGrammar();
  void Forget(RecoGrammar* grammar);

 private:
  com::RefCount refs_;
  Recognizer* recognizer_;
  std::mutex lock_;
  std::deque<SPEVENT> events_;
  ULONGLONG interest_ = 0;
  std::shared_ptr<Notifier> notifier_;
  std::atomic<bool> enabled_{true};
  std::vector<RecoGrammar*> grammars_;
};

class RecoGrammar final : public ISpRecoGrammar {
 public:
  explicit RecoGrammar(RecoContext* context) : context_(context) { context_->AddRef(); }
  ~RecoGrammar();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;
  HRESULT LoadCmdFromFile(const char16_t* fileName, SPLOADOPTIONS options) override;
  HRESULT SetRuleState(const char16_t* name, void* reserved, SPRULESTATE state) override;
  HRESULT SetGrammarState(SPGRAMMARSTATE state) override;

  // Loaded, enabled and with its rules active.
  std::shared_ptr<const JsgfGrammar> Ready();

 private:
  com::RefCount refs_;
  RecoContext* context_;
  std::mutex lock_;
  std::shared_ptr<const JsgfGrammar> grammar_;
  bool enabled_ = true;
  bool rulesActive_ = false;
};

// One recognition result: the engine's words and their display forms.
class RecoResult final : public ISpPhrase {
 public:
  RecoResult(std::string words, std::string display, signed char confidence, float engineConfidence)
      : words_(std::move(words)), display_(std::move(display)), confidence_(confidence),
        engineConfidence_(engineConfidence) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;
  HRESULT GetPhrase(SPPHRASE** phrase) override;
  HRESULT GetText(ULONG first, ULONG count, BOOL replacements, char16_t** text, BYTE* attributes) override;

 private:
  com::RefCount refs_;
  std::string words_, display_;
  signed char confidence_;
  float engineConfidence_;
};

class Recognizer final : public ISpRecognizer {
 public:
  Recognizer();
  ~Recognizer();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;
  HRESULT SetRecognizer(ISpObjectToken* token) override;
  HRESULT SetInput(IUnknown* input, BOOL allowFormatChanges) override;
  HRESULT CreateRecoContext(ISpRecoContext** out) override;
  HRESULT SetRecoState(SPRECOSTATE state) override;
  HRESULT SetPropertyNum(const char16_t* name, LONG value) override;

  void Forget(RecoContext* context);

 private:
  struct Listening;
  void StopListening();
  HRESULT StartListening();

  com::RefCount refs_;
  std::mutex lock_;
  com::ComPtr<ISpStreamFormat> input_;
  std::vector<RecoContext*> contexts_;
  std::shared_ptr<Listening> listening_;
  std::thread reader_;
  LONG responseSpeedMs_ = 150;
  LONG complexResponseSpeedMs_ = 3000;
};

}  // namespace spasr

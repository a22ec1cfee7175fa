// CLHTts: the text-to-speech device over the L&H RealSpeak engine library.
// The engine runs on the device's engine thread: a speak message makes it
// synthesise, pulling the text through the source callback and pushing
// audio through the destination callback into a buffered stream that the
// media partner plays once 128 KiB are buffered or the synthesis has ended.
// Results reach the owner thread as CLHTtsEvent events. The engine is the
// library at a location, or an engine server at an address and port. Linux
// has no forced thread stop: the engine thread ends when told to, an engine
// stop making a running synthesis return first. Errors are reported with
// the sources "LHTts" and "LHTtsGS".
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/lhstts.h"
#include "velim/errors.h"
#include "velim/event.h"
#include "velim/bufferedstream.h"
#include "velim/streamhandle.h"
#include "velim/ttsdev.h"

class CLHTtsEvent : public TEvent<CLHTtsEvent> {
 public:
  enum Type {
    kThreadInitialized = 1,
    kProcessComplete = 2,
    kProcessFailed = 3,
    kSourceFailed = 4,
    kDestinationFailed = 5,
    kMediaPlayStarted = 6,
  };
  CLHTtsEvent() = default;
  CLHTtsEvent(int type, bool result) : result(result), type(type) {}
  bool CopyFrom(const CLHTtsEvent& other) override;
  bool Describe(char* text, int size, int* needed) const override;
  bool GetParams(int* p1, int* p2, int* p3, int* p4) const override;

  bool result = false;
  int type = 0;
};

class CLHTts;

// The device reads the text stream itself: the handle does nothing.
class CLHTtsStreamHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return true; }
  bool Close() override { return true; }
};

class CLHTtsStreamMonitor : public CStreamMonitor {
 public:
  explicit CLHTtsStreamMonitor(CLHTts& device) : device(device) {}
  bool AfterRead(bool ok) override { return ok; }
  bool AfterWrite(bool ok) override { return ok; }

 private:
  CLHTts& device;
};

class CLHTts : public CTTSDev {
 public:
  static constexpr long kBufferSize = 0x40000;
  static constexpr long kPlayThreshold = 0x20000;
  static constexpr uint32_t kOutputBufferSize = 65536;
  static constexpr int kDigitsSize = 64;
  static constexpr int kDefaultPort = 4242;

  static TECHTYPE GetClassTechType() { return TECHTYPE_LHTTS; }
  static RESTYPE GetClassResType() { return RESTYPE_TTS; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);
  // An engine status as its name, else "TTSRETVAL(n)".
  static const char* StatusText(TTSRETVAL status);

  CLHTts();
  ~CLHTts() override;

  TECHTYPE GetTechType() override { return TECHTYPE_LHTTS; }
  bool DoOpen() override { return OpenEngine(); }
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override { return *res = RESTYPE_Media, true; }

  bool NeedMedia(bool* need) override { return *need = true, true; }
  bool DoSpeakHandle(const char* termDigits) override { return StartSpeak(termDigits); }
  bool DoSpeakMemory(const char* termDigits) override { return StartSpeak(termDigits); }
  bool DoGetSpeakElapsedChars(long* chars) override;
  bool DoGetSpeed(int* speed) override;
  bool DoSetSpeed(int speed) override;
  bool DoGetVolume(int* volume) override;
  bool DoSetVolume(int volume) override;
  bool DoSetPersonality(int personalityIndex) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChooseSpeakMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override { return *expose = false, true; }
  bool OnMediaCommandComplete(bool success) override;

  int GetMode() const { return mode; }
  bool IsEngineOpen() const { return open; }
  // Audio the engine wrote for the last speak, and how much of it was
  // buffered when the partner's play began (-1: not begun).
  long AudioWritten();
  long BufferedAtPlayStart() const { return playStartWritten; }

 private:
  // The engine thread's messages.
  enum Message { kSpeak = 0x1001, kQuit = 0x1002 };
  struct MessageQueue {
    std::mutex lock;
    std::condition_variable posted;
    std::deque<int> messages;
    void Post(int message);
    int Take();
  };

  void ResetMembers();
  bool OpenEngine();
  bool CloseEngine();
  bool ResetEngine();
  bool InitEngine(int n);
  bool UninitEngine();
  bool ReadProfile();
  void ReadServerParams();
  bool ReadAudioFormat();
  bool SetOutputFormat();
  bool StartSpeak(const char* termDigits);
  void EngineThread();
  bool Post(int type, bool result);
  bool StopThread();
  bool StartPlay();

  bool OnProcessComplete();
  bool OnThreadInitialized();

  // Engine callbacks (engine thread).
  static TTSRETVAL SourceCallback(void* app, void* buffer, uint32_t size, uint32_t* count);
  static void* DestinationCallback(void* app, uint16_t type, void* data, uint32_t size, uint32_t* next);
  static TTSRETVAL EventCallback(void*, uint32_t, const void*) { return 0; }
  TTSRETVAL OnSource(void* buffer, uint32_t size, uint32_t* count);
  void* OnDestination(void* data, uint32_t size, uint32_t* next);

  // Dictionaries.
  bool FindDictionary(const char* path, HTTSUSRDICT* handle);
  bool ListFirst(char* buffer, int size, int* length);
  bool ListNext(char* buffer, int size, int* length);

  int mode = 0;
  bool open = false;
  bool engineCreated = false;
  CLHTtsStreamMonitor* monitor = nullptr;
  CBufferedStream* audioStream = nullptr;
  CDataFormat* audioFormat = nullptr;
  std::thread thread;
  MessageQueue queue;
  std::mutex engineLock;
  std::atomic<bool> mediaStarted{false};
  std::atomic<bool> mediaDone{false};
  char digits[kDigitsSize] = {};
  std::vector<unsigned char> outputBuffer;
  int personality = 0;
  std::map<std::string, HTTSUSRDICT> dictionaries;
  HTTSINSTANCE engineHandle = nullptr;
  TTS_SERVER serverRecord{};
  TTS_INIT initRecord{};
  char libLocation[256] = {};
  bool engineInitialised = false;
  bool reinitPending = false;
  uint32_t g2pTotal = 0;
  uint32_t g2pNext = 0;
  std::vector<TTS_G2PDICT_ENTRY> g2pList;
  std::string voiceName, languageName;
  long playStartWritten = -1;
};

// One Nuance 8 speech channel per open recogniser: the recognition client's
// engine for that device, its requests and the notifications that answer
// them. The process-wide manager owns the client's dispatcher and runs it
// on its one dispatch thread; every notification of every channel arrives
// there. A synchronous request (audio reset, parameter set or get) blocks
// its caller until the dispatch thread answers the notification carrying
// the request's id; the end of a recognition goes to the device as a posted
// event. A device without a channel holds the null channel, on which every
// call fails quietly.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/rcapi.h"
#include "vendorapi/dispatcher_proxy.h"
#include "vendorapi/notifiable_adapter.h"
#include "vendorapi/rcengine_proxy.h"

class CNu8VR;
class CNu8VrResultFilter;
class CNu8VrResultHandler;
class CNu8VrSpeechChanMgr;

using ParamList = std::vector<std::string>;

// The interface's own behaviour is the null channel's.
class INu8VrSpeechChan {
 public:
  virtual ~INu8VrSpeechChan() = default;
  virtual bool StartRecognition(const char*, const char*, int, int) { return false; }
  virtual void Abort() {}
  virtual bool ResetAudioChannel() { return false; }
  virtual bool SetIntParameter(const char*, int) { return false; }
  virtual bool SetFloatParameter(const char*, float) { return false; }
  virtual bool SetStringParameter(const char*, const char*) { return false; }
  virtual bool GetIntParameter(const char*, int*) { return false; }
  virtual bool GetFloatParameter(const char*, float*) { return false; }
  virtual bool GetStringParameter(const char*, char*, int, int*) { return false; }
  virtual bool CheckTextResultFormat(const char*) { return false; }
  virtual CNu8VrResultFilter* GetResultFilter() { return nullptr; }
  virtual void SetOwner(CNu8VR*) {}
  virtual CNu8VR* GetOwner() { return nullptr; }
  virtual bool IsNull() { return true; }
};

// The rendezvous of one synchronous call: the caller sets the pending id,
// sends its request and waits; the dispatch thread answers.
class CParameterSync {
 public:
  unsigned PendingId() const { return pendingId; }
  void Expect(unsigned id);
  void SetResult(bool ok);
  void SetValues(bool ok, int number, float real, const char* text);
  bool WaitResult();
  bool WaitInt(int* out);
  bool WaitFloat(float* out);
  bool WaitString(char* buffer, int size, int* needed);

 private:
  void Answer(bool answer);
  bool Wait();

  std::mutex lock;
  std::condition_variable answered;
  bool signalled = false;
  bool ok = false;
  unsigned pendingId = 0;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

class CNu8VrSpeechChan : public INu8VrSpeechChan, public VelimNotifiableAdapter {
 public:
  static constexpr int kMaxParams = 64;

  // A status other than NUANCE_OK in *status: the channel is not usable.
  CNu8VrSpeechChan(const ParamList& params, CNu8VrSpeechChanMgr& mgr, NuanceStatus* status);
  ~CNu8VrSpeechChan() override;

  bool StartRecognition(const char* promptFile, const char* grammar, int minCount, int maxCount) override;
  void Abort() override;
  bool ResetAudioChannel() override;
  bool SetIntParameter(const char* name, int value) override;
  bool SetFloatParameter(const char* name, float value) override;
  bool SetStringParameter(const char* name, const char* value) override;
  bool GetIntParameter(const char* name, int* value) override;
  bool GetFloatParameter(const char* name, float* value) override;
  bool GetStringParameter(const char* name, char* buffer, int size, int* needed) override;
  bool CheckTextResultFormat(const char* format) override;
  CNu8VrResultFilter* GetResultFilter() override { return resultFilter.get(); }
  void SetOwner(CNu8VR* device) override { owner = device; }
  CNu8VR* GetOwner() override { return owner; }
  bool IsNull() override { return false; }

  // Notification handlers (dispatch thread).
  void HandleAcknowledgment(const Notification& n) override;
  void HandleType24(const Notification&) override {}
  void HandleType25(const Notification& n) override;  // audio channel reset
  void HandleType26(const Notification& n) override;  // playback stopped
  void HandleRecordingStopped(const Notification& n) override;
  void HandleType28(const Notification& n) override;  // recognition result
  void HandleRecognitionStopped(const Notification& n) override;
  void HandleType31(const Notification& n) override;  // parameter set
  void HandleType32(const Notification& n) override;  // parameter value
  void HandleType59(const Notification&) override {}
  void HandleType60(const Notification&) override {}
  void HandleType62(const Notification& n) override;  // initialisation completed

 private:
  void PostDone(bool result);
  bool Sent(NuanceStatus status);

  NuanceConfig* config = nullptr;
  std::unique_ptr<RCEngine> rcEngine;
  CNu8VrSpeechChanMgr& mgr;
  unsigned recogId = 0;
  unsigned playId = 0;
  CParameterSync sync;
  std::string promptFile;
  std::unique_ptr<CNu8VrResultHandler> resultHandler;
  std::unique_ptr<CNu8VrResultFilter> resultFilter;
  CNu8VR* owner = nullptr;
};

class CNu8VrSpeechChanMgr : public CParameterSync {
 public:
  // The process's manager, made from the first caller's parameters; null
  // when its configuration could not be built.
  static CNu8VrSpeechChanMgr* GetInstance(const ParamList& params);
  // Deletes the process's manager (the scanner's installation test).
  static void DeleteInstance();
  static bool HasInstance();
  static INu8VrSpeechChan* GetNullSpeechChan();

  INu8VrSpeechChan* NewSpeechChan(const ParamList& params);
  void ReleaseSpeechChan(INu8VrSpeechChan** chan);
  DispatcherInterface* GetDispatcher() { return dispatcher.get(); }
  // The answer of the first channel's engine initialisation.
  void OnInitializationCompleted(bool ok);
  bool HasDispatchThread() const { return thread.joinable(); }
  std::thread::id DispatchThreadId() const { return thread.get_id(); }
  int ChannelCount() const { return channelCount; }

  ~CNu8VrSpeechChanMgr();

 private:
  CNu8VrSpeechChanMgr() = default;
  bool BuildConfig(const ParamList& params);
  void CreateDispatcher();
  bool StartDispatchThread();
  bool StopDispatcher();
  static int DispatchThread(DispatcherInterface* dispatcher);

  NuanceConfig* config = nullptr;
  std::unique_ptr<Dispatcher> dispatcher;
  std::thread thread;
  bool failed = false;
  std::atomic<bool> awaitingInit{false};
  int channelCount = 0;
};

// The first kMaxParams entries as an argument vector of the client.
NuanceConfig* BuildNuanceConfig(const ParamList& params);

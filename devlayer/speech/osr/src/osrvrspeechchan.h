// COsrVrSpeechChan: one endpointer and one recogniser of the OpenSpeech
// libraries for one OSR device, and the thread that runs the recogniser's
// blocking computation. The caller's audio arrives on the board's streaming
// thread and goes through the endpointer into the recogniser; each status
// worth telling reaches the device as a posted event. COsrVrSpeechChanMgr
// initialises the two libraries once per process.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "speech/osr.h"

class COsrVR;

class COsrVrSpeechChanMgr {
 public:
  // The process-wide manager, made (and the libraries initialised) on first
  // use; null after a failed initialisation.
  static COsrVrSpeechChanMgr* Get();
  // Terminates the libraries and forgets the manager (the scanner's probe).
  static void Release();

 private:
  COsrVrSpeechChanMgr() = default;
  bool Init();
  void Terminate();
};

class COsrVrSpeechChan {
 public:
  static constexpr int kMaxChunk = 4000;

  // A channel for 'owner' (null for the installation probe); null after an error.
  static COsrVrSpeechChan* Create(COsrVR* owner, const char* audioFormat);
  ~COsrVrSpeechChan();

  bool LoadGrammar(const char* uri);
  bool FreeGrammar(const char* uri);
  bool ActivateGrammar(const char* uri, unsigned weight);
  bool DeactivateGrammar(const char* uri);
  bool SetRecParam(const char* name, const char* value);
  bool GetRecParam(const char* name, char* buffer, int size, int* needed);
  bool SetEpParam(const char* name, const char* value);
  bool GetEpParam(const char* name, char* buffer, int size, int* needed);

  bool StartRecognition();
  bool StopRecognizer();
  bool PromptDone();
  bool StartSession(int techIndex);
  bool EndSession();
  // The caller's audio, from the streaming callback.
  bool Feed(const char* data, long length);

  std::u16string XmlForParsing();
  bool XmlForClient(char* buffer, int size, int* needed);

  // Exposed for tests: the endpointer state of the last write or read.
  int EndpointerState() const { return epState; }

 private:
  COsrVrSpeechChan(COsrVR* owner, const char* audioFormat);
  bool CreateDetector();
  bool CreateRecognizer();
  bool StartThread();
  void StopThread();
  void RecognitionWorkLoop();
  void RecognizeOnce();
  void Post(int status);
  bool EpStop();
  SWIAudioSamples Samples(void* data, unsigned length) const;

  COsrVR* owner;
  SWIrecRecognizerResult* result = nullptr;
  std::u16string xmlResult;
  std::mutex resultLock;
  std::atomic<int> epState{0};
  std::thread thread;
  std::mutex wakeLock;
  std::condition_variable wake;
  bool wakeSignalled = false;
  bool stopRequested = false;
  SWIepDetector* detector = nullptr;
  std::atomic<bool> epStarted{false};
  SWIrecRecognizer* recognizer = nullptr;
  int sessionMode = 2;
  char audioFormat[64] = {};
  std::u16string mediaType;
};

// CNuTTS: the Vocalizer text-to-speech device. Like the SpeechObjects
// recogniser it drives its engine through NuVrSCMan in the process's Java
// virtual machine; the engine speaks straight onto the voice channel named
// in the speech-channel parameters. The device opens that channel itself
// only to watch its digits: a terminating digit aborts the speech. Each
// speech runs on a speak thread, which reports its end as technology
// message 0. Errors are reported with the source "NuTTS".
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "javavm.h"
#include "srldev.h"
#include "velim/ttsdev.h"

class CSrlEvent;

class CNuTTS : public CTTSDev {
 public:
  static constexpr int kDigitsSize = 64;
  static constexpr int kParamsSize = 2048;
  static constexpr int kNameSize = 32;
  static constexpr int kResourceSize = 4096;
  static const JniCodes kCodes;

  static TECHTYPE GetClassTechType() { return TECHTYPE_NuTTS; }
  static RESTYPE GetClassResType() { return RESTYPE_TTS; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  CNuTTS();
  ~CNuTTS() override;

  TECHTYPE GetTechType() override { return TECHTYPE_NuTTS; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override { return StopSpeech(); }
  bool DoAbort() override { return StopSpeech(); }
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override { return *res = RESTYPE_Media, true; }
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;

  bool NeedMedia(bool* need) override { return *need = true, true; }
  bool DoSpeakHandle(const char* termDigits) override;
  bool DoSpeakMemory(const char* termDigits) override;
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

  const std::string& GetResourceName() const { return resourceName; }

 private:
  enum TechMsg { kSpeechDone = 0, kDigitStop = 1 };

  void ResetMembers();
  bool OpenChannel();
  void CloseChannel();
  bool AbortSpeechChannel();
  bool StopSpeech();
  void SpeakThread();
  bool SpeakInJava(JNIEnv* w);
  bool OnSrlEvent(const CSrlEvent& event);
  void JoinSpeaker();

  CR4SrlDev srl;
  char termDigits[kDigitsSize] = {};
  JNIEnv* env = nullptr;
  CJniCalls jni;
  char channelParams[kParamsSize] = {};
  jobjectArray channelParamArray = nullptr;
  int voiceHandle = -1;
  char dialogicName[kNameSize] = {};
  std::string text;
  bool opened = false;
  bool personalitySet = false;
  std::string resourceName;
  std::atomic<long> textLength{-1};
  std::thread speaker;
};

// CNuVR: the recogniser over Nuance SpeechObjects, whose engine runs in the
// process's Java virtual machine behind the bridge classes NuVrSCMan (one
// speech channel per device, results, engine parameters) and NuVrSOMan (one
// recognition with a named SpeechObject class). The engine's audio provider
// listens to the voice channel the device shares with its proxy media
// device; the device only names the channel and its listen slot. Opening and
// closing the Java channel and each recognition run on a worker thread of
// their own, which posts its end to the owner thread. Errors are reported
// with the sources "NuVr" and "NuVrGS".
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "javavm.h"
#include "velim/vrdev.h"

class CR4DxMedia;
class CNuVREvent;

class CNuVR : public CVRDev {
 public:
  static constexpr int kKinds = 10;
  static constexpr int kGrammarKind = 10;
  static constexpr int kNameSize = 128;
  static constexpr int kTextSize = 4096;
  static constexpr int kDialogicNameSize = 32;
  static constexpr int kMaxWords = 32;
  static const JniCodes kCodes;

  static TECHTYPE GetClassTechType() { return TECHTYPE_NuVR; }
  static RESTYPE GetClassResType() { return RESTYPE_VR; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);
  // "%m" and "%M" replaced by the counts, "%%" by one percent sign.
  static bool ExpandParamTemplate(const char* pattern, int minimum, int maximum, char* out, int size);

  CNuVR();
  ~CNuVR() override;

  TECHTYPE GetTechType() override { return TECHTYPE_NuVR; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override { return AbortSpeechChannel(); }
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override { return *res = RESTYPE_Media, true; }

  bool NeedMedia(bool* need) override { return *need = true, true; }
  bool DoPlayAndRecogYesNo(const char*) override { return StartKind(0, 0, 0); }
  bool DoPlayAndRecogDigit(const char*) override { return StartKind(1, 0, 0); }
  bool DoPlayAndRecogDigits(int least, int most, const char*) override { return StartKind(2, least, most); }
  bool DoPlayAndRecogInt(const char*) override { return StartKind(3, 0, 0); }
  bool DoPlayAndRecogDate(const char*) override { return StartKind(4, 0, 0); }
  bool DoPlayAndRecogTime(const char*) override { return StartKind(5, 0, 0); }
  bool DoPlayAndRecogPhoneNumber(const char*) override { return StartKind(6, 0, 0); }
  bool DoPlayAndRecogAlpha(int least, int most, const char*) override { return StartKind(7, least, most); }
  bool DoPlayAndRecogAlphaNum(int least, int most, const char*) override { return StartKind(8, least, most); }
  bool DoPlayAndRecogMoney(const char*) override { return StartKind(9, 0, 0); }
  bool DoPlayAndRecogUser(const char* grammar, const char* termDigits) override;
  bool DoPlayAndRecogGrammar(const char* grammar, const char*) override;
  bool DoRecogForm(const char* form) override;
  bool DoStartSession() override;
  bool DoEndSession() override;
  bool DoIsDTMFSupported(bool* supported) override { return *supported = true, true; }
  bool DoDisableWordSpotting() override;
  bool DoEnableWordSpotting(const char* words) override;
  bool DoGetHypoCount(int* count) override;
  bool DoGetHypoScore(int hypo, int* score) override;
  bool DoGetHypoStr(int hypo, char* buffer, int size, int* length) override;
  bool DoGetWordCount(int hypo, int* count) override;
  bool DoGetWordId(int hypo, int word, int* id) override;
  bool DoGetWordStr(int hypo, int word, char* buffer, int size, int* length) override;
  bool DoGetWordScore(int hypo, int word, int* score) override;
  bool DoIsWordScoreSupported(bool* supported) override { return *supported = false, true; }
  bool DoGetFieldValue(const char* field, char* buffer, int size, int* length) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                      CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override { return *expose = true, true; }

  bool IsChannelOpen() const { return channelOpen; }
  int GetResultCode() const { return resultCode; }

 private:
  void ResetMembers();
  bool ReadTechProfile();
  bool AttachProxyMedia();
  bool StartKind(int kind, int minimum, int maximum);
  bool Recognize(const char* object, const char* params);
  bool StartWorker(void (CNuVR::*body)(), int failCode, const char* failText);
  void JoinWorker();
  void OpenChannelThread();
  void CloseChannelThread();
  void RecognitionThread();
  bool InvokeSpeechObject(JNIEnv* worker);
  void PostDone(bool result);
  bool OnNuVREvent(const CNuVREvent& event);
  bool AbortSpeechChannel();
  bool CloseDevice(DEVSTATE endState);
  bool GetResultString(char* buffer, int size);
  // A static NuVrSCMan method called on the owner thread.
  bool CallManager(const char* name, const char* signature, const jvalue* args, jvalue* result, char type,
                   char* text = nullptr, int size = 0);
  bool SetEngineParam(REGID id, const char* value);
  bool GetEngineParam(const char* method, const char* signature, char type, jvalue* result, char* text, int size,
                      int jstringCode);

  JNIEnv* env = nullptr;
  CJniCalls jni;
  char dialogicName[kDialogicNameSize] = {};
  char objectName[kKinds][kNameSize] = {};
  char paramsTemplate[kKinds + 1][kTextSize] = {};
  char channelParams[kTextSize] = {};
  char curObject[kTextSize] = {};
  char curParams[kTextSize] = {};
  std::atomic<int> resultCode{-1};
  std::atomic<bool> abortRequested{false};
  std::atomic<bool> inJvm{false};
  char paramName[kTextSize] = {};
  bool closed = true;
  std::atomic<bool> channelOpen{false};
  jobjectArray channelParamArray = nullptr;
  CR4DxMedia* proxyMedia = nullptr;
  std::thread worker;
};

// CNu8VR: the recogniser over the Nuance 8 recognition client. The client
// plays the prompt file and hears the caller through its own audio provider
// on the voice channel the device shares with its proxy media device; the
// device only tells it the channel's name and listen slot, starts and stops
// recognitions through its speech channel and reads the results. A
// terminating digit on the channel aborts the recognition. Errors are
// reported with the sources "Nu8Vr" and "Nu8VrGS".
#pragma once
#include <string>
#include <vector>

#include "srldev.h"
#include "velim/vrdev.h"

class CR4DxMedia;
class CSrlEvent;
class CNuVREvent;
class INu8VrSpeechChan;
class CNu8VrSpeechChanMgr;

// After construction speechChan is never null: it points to a real channel or to the shared null
// one. The device owns neither the manager nor the proxy media device. Recognitions run
// asynchronously, from Recognize to the completion event handled in OnNuVREvent.
class CNu8VR : public CVRDev {
 public:
  // Number of built-in grammar kinds, which must match the run of grammar identifiers from yes/no
  // to money.
  static constexpr int kKinds = 10;
  static constexpr int kGrammarSize = 128;
  // Includes the terminator, so 4095 characters fit. The limit and the scan width in nu8vrgs.cpp
  // depend on this number and must change with it.
  static constexpr int kParamSize = 4096;
  static constexpr int kNameSize = 32;
  // Includes the terminator, leaving 63 digits.
  static constexpr int kStopDigits = 64;
  static constexpr int kPathSize = 260;

  static TECHTYPE GetClassTechType() { return TECHTYPE_Nu8VR; }
  static RESTYPE GetClassResType() { return RESTYPE_VR; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  CNu8VR();
  ~CNu8VR() override;

  TECHTYPE GetTechType() override { return TECHTYPE_Nu8VR; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  // DoUnavailable gives up the media and the speech channel, so coming back takes a complete open.
  bool DoAvailable() override { return DoOpen(); }
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  // Asks for a media device in general; AttachMedia then accepts only the R4DxMedia technology.
  bool GetDependentServerResType(RESTYPE* res) override { return *res = RESTYPE_Media, true; }

  bool NeedMedia(bool* need) override { return *need = true, true; }
  // The row number is the grammar's offset from REGID_NuanceYesNoGrammar, here and in the methods
  // below.
  bool DoPlayAndRecogYesNo(const char* t) override { return Recognize(grammar[0], -1, -1, t); }
  bool DoPlayAndRecogDigit(const char* t) override { return Recognize(grammar[1], -1, -1, t); }
  // Digits, letters and alphanumerics are the kinds that pass word limits on; the others give -1
  // for both.
  bool DoPlayAndRecogDigits(int least, int most, const char* t) override {
    return Recognize(grammar[2], least, most, t);
  }
  bool DoPlayAndRecogInt(const char* t) override { return Recognize(grammar[3], -1, -1, t); }
  bool DoPlayAndRecogDate(const char* t) override { return Recognize(grammar[4], -1, -1, t); }
  bool DoPlayAndRecogTime(const char* t) override { return Recognize(grammar[5], -1, -1, t); }
  bool DoPlayAndRecogPhoneNumber(const char* t) override { return Recognize(grammar[6], -1, -1, t); }
  bool DoPlayAndRecogAlpha(int least, int most, const char* t) override {
    return Recognize(grammar[7], least, most, t);
  }
  bool DoPlayAndRecogAlphaNum(int least, int most, const char* t) override {
    return Recognize(grammar[8], least, most, t);
  }
  bool DoPlayAndRecogMoney(const char* t) override { return Recognize(grammar[9], -1, -1, t); }
  bool DoPlayAndRecogUser(const char* grammar, const char* termDigits) override;
  // Takes the caller's grammar name directly instead of a configured row.
  bool DoPlayAndRecogGrammar(const char* name, const char* t) override { return Recognize(name, -1, -1, t); }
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
  // Scores are offered although word texts and word identifiers are refused.
  bool DoIsWordScoreSupported(bool* supported) override { return *supported = true, true; }
  bool DoGetFieldValue(const char* field, char* buffer, int size, int* length) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                      CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override { return *expose = true, true; }

  // Called from the destructor too, where this class's own version runs even if a derived class
  // overrides it.
  virtual bool ReleaseSpeechChannel();
  // Dispatch thread: the recognition has ended.
  bool PostRecognitionDone(bool result);

  // The channel parameters as the open hands them to the client.
  static bool SplitParams(const char* text, std::vector<std::string>* list);
  // Changes the list in place and returns false only for an empty one.
  static bool ExpandEnvParams(std::vector<std::string>* list);
  // Returns false when the result does not fit into size bytes or the working directory cannot be
  // read.
  static bool MakeAbsolutePath(const char* name, char* path, int size);

 private:
  void ResetState();
  bool LoadProfileParams();
  bool AttachMedia();
  void DetachMedia();
  bool OpenSpeechChannel();
  bool Recognize(const char* grammarName, int minCount, int maxCount, const char* termDigits);
  bool GetPlayFileName(const char** name);
  bool OnSrlEvent(const CSrlEvent& event);
  bool OnNuVREvent(const CNuVREvent& event);
  bool SetGrammar(int kind, const char* value);
  bool GetTextResult(char* buffer, int size, int* length);

  // Attached to the shared voice handle from AttachMedia until DetachMedia.
  CR4SrlDev srlDev;
  char dialogicName[kNameSize] = {};
  // Reading an engine parameter takes two steps: REGID_NuanceParam stores the name here, then
  // DoGetStr, DoGetInt or DoGetBool reads the value under it.
  char paramName[kParamSize] = {};
  // Empty means that the text result is returned unformatted.
  char textResultFormat[kParamSize] = {};
  // Filled from the profile at each open, so a name set through DoSetStr lasts until the next
  // open.
  char grammar[kKinds][kGrammarSize] = {};
  // Kept as read from the profile. Variables are expanded in a copy, so each open uses their
  // current values.
  char channelParams[kParamSize] = {};
  // True until an open has fully succeeded; the destructor relies on it.
  bool closed = true;
  // Belongs to the device manager's side and is not deleted here; read for its listen slot.
  CR4DxMedia* proxyMedia = nullptr;
  // True while this device holds an open of the shared voice device that DetachMedia must give
  // back.
  bool voiceShared = false;
  // Set by ChoosePlayMode and used up by the next Recognize.
  bool promptGiven = false;
  INu8VrSpeechChan* speechChan = nullptr;
  // The process-wide manager, null until an open has obtained it.
  CNu8VrSpeechChanMgr* chanMgr = nullptr;
  // Digits that stop the current recognition, replaced at each start.
  char stopDigits[kStopDigits] = {};
};

// The classes of the simulated conference, fax, text-to-speech and
// recognition devices (see velim/simdevices.h for what each simulates).
#pragma once
#include <string>
#include <vector>

#include "velim/confdev.h"
#include "velim/faxdev.h"
#include "velim/ttsdev.h"
#include "velim/vrdev.h"

// Gives the conference, fax, speech and recognition base classes simulated versions that can be
// registered by technology type. Each class states its technology type twice, as a static function
// for use before an object exists and as an override for use through a base pointer, and the two
// must agree. Commands arrive through the Do overrides; those written out here finish at once or
// hand over to a private helper. The classes share one router information factory, and a
// SimFaxCall is what a sending fax device leaves for a receiving one.
class CRouterInfoFactory;

// Router information shared by the simulated devices.
bool SimRouterInfoFactory(CRouterInfoFactory** factory);

// Keeps no party list, so a conference here is nothing more than the device's state. Creating one
// and adding, changing or removing parties all lead to DEVSTATE_ConfReady, even when the last
// party goes; destroying it leads to DEVSTATE_Idle.
class CSimConf : public CConfDev {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_R4CnfConf; }
  static RESTYPE GetClassResType() { return RESTYPE_Conf; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** f) { return SimRouterInfoFactory(f); }

  TECHTYPE GetTechType() override { return TECHTYPE_R4CnfConf; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** f) override { return SimRouterInfoFactory(f); }
  bool DoCreateConf() override;
  bool DoDestroyConf() override;
  // Nothing is stored per party, so there is nothing to tidy up when one leaves.
  bool OnPartyRemoved(TECHTYPE, int) override { return true; }
  bool DoRemoveParty(TECHTYPE tech, int index) override;
  bool DoRemoveAllParties() override;
  bool DoAddParty(const CONFPARTYPARAMS& params) override;
  bool DoSetPartyParams(const CONFPARTYPARAMS& params) override;
};

// Differs from CSimConf in its technology type alone. Both the static and the virtual function are
// replaced, since the inherited ones would still answer TECHTYPE_R4CnfConf; the resource type
// stays RESTYPE_Conf.
class CSimListenConf : public CSimConf {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_R4MsConf; }
  TECHTYPE GetTechType() override { return TECHTYPE_R4MsConf; }
};

// One fax on the simulated line.
struct SimFaxCall {
  // The documents' bytes end to end, with nothing added to mark where one stops and the next
  // starts.
  std::vector<unsigned char> bytes;
  // Counted by the sender and carried along, because the receiver does not work it out from the
  // bytes.
  int pages = 0;
  // The sender's local id when it sent; the receiver reports it as the remote id.
  std::string senderId;
};

class CSimFax : public CFaxDev {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_R4FxFax; }
  static RESTYPE GetClassResType() { return RESTYPE_Fax; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** f) { return SimRouterInfoFactory(f); }

  TECHTYPE GetTechType() override { return TECHTYPE_R4FxFax; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** f) override { return SimRouterInfoFactory(f); }
  bool DoListen(TECHTYPE tech, int index) override;
  // Completes at once even where DoListen is set to complete later.
  bool DoUnlisten() override { return OperationCompleteUnlisten(true); }
  bool OnTechTimer(int timer) override;

  bool DoSend() override;
  bool DoReceive() override;
  bool IsPollingSupported(bool* supported) override;
  bool DoEnableHeader() override { return true; }
  bool DoDisableHeader() override { return true; }
  bool DoSetHeaderText(const char* text) override;
  bool DoSetLocalId(const char* id) override;
  bool DoGetRemoteId(char* buffer, int size, int* length) override;
  bool DoGetPageCount(int* count) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** factory) override;

 private:
  // Fills in the call's bytes and pages. On false the call may be partly filled and must be
  // dropped.
  bool ReadDocuments(SimFaxCall& call);
  // True means the receive is over, even if writing the fax failed; false means only that no fax
  // was waiting.
  bool TryReceive();

  std::string m_localId;
  std::string m_header;
  // This and m_pages are cleared when a receive starts and filled only once the fax is written
  // whole. A send sets m_pages too, to the count it queued.
  std::string m_remoteId;
  int m_pages = 0;
};

class CSimTts : public CTTSDev {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_NuTTS; }
  static RESTYPE GetClassResType() { return RESTYPE_TTS; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** f) { return SimRouterInfoFactory(f); }

  TECHTYPE GetTechType() override { return TECHTYPE_NuTTS; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** f) override { return SimRouterInfoFactory(f); }
  bool DoListen(TECHTYPE, int) override { return OperationCompleteListen(true); }
  bool DoUnlisten() override { return OperationCompleteUnlisten(true); }
  // Goes with the profile entries of this technology, which name TECHTYPE_SimMedia device 0 as the
  // proxy server.
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override;

  bool NeedMedia(bool* need) override;
  bool DoSpeakHandle(const char* termDigits) override;
  bool DoSpeakMemory(const char* termDigits) override;
  bool DoGetSpeakElapsedChars(long* chars) override;
  bool DoGetSpeed(int* speed) override;
  bool DoSetSpeed(int speed) override;
  bool DoGetVolume(int* volume) override;
  bool DoSetVolume(int volume) override;
  bool DoSetPersonality(int index) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChooseSpeakMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                       CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override;
  bool OnMediaCommandComplete(bool success) override;

 private:
  int m_speed = 0;
  int m_volume = 50;
  long m_elapsed = 0;
  long m_spoken = 0;
};

class CSimVr : public CVRDev {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_NuVR; }
  static RESTYPE GetClassResType() { return RESTYPE_VR; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** f) { return SimRouterInfoFactory(f); }

  TECHTYPE GetTechType() override { return TECHTYPE_NuVR; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** f) override { return SimRouterInfoFactory(f); }
  bool DoListen(TECHTYPE, int) override { return OperationCompleteListen(true); }
  bool DoUnlisten() override { return OperationCompleteUnlisten(true); }
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override;
  bool NeedMedia(bool* need) override;
  // Whatever kind of answer is asked for, the command ends in Recognize, which is given
  // termination digits only. Length limits, grammars and form names are dropped on the way, so a
  // change to Recognize affects all of these commands.
  bool DoPlayAndRecogYesNo(const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogDigit(const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogDigits(int, int, const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogInt(const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogDate(const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogTime(const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogPhoneNumber(const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogAlpha(int, int, const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogAlphaNum(int, int, const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogMoney(const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogUser(const char*, const char* t) override { return Recognize(t); }
  bool DoPlayAndRecogGrammar(const char*, const char* t) override { return Recognize(t); }
  bool DoRecogForm(const char*) override { return Recognize(""); }
  // Starting and ending a session have the same effect: the state returns to idle, and no member
  // is changed here.
  bool DoStartSession() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoEndSession() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  // The comma operator stores the answer and then returns true: the query worked and the answer is
  // no. Returning the assignment itself would report a failed call.
  bool DoIsDTMFSupported(bool* supported) override { return *supported = false, true; }
  bool DoDisableWordSpotting() override { return m_spotting.clear(), true; }
  // The words replace any earlier ones, and must not be null because they are assigned to a
  // std::string.
  bool DoEnableWordSpotting(const char* words) override { return m_spotting = words, true; }
  bool DoGetHypoCount(int* count) override;
  bool DoGetHypoScore(int hypo, int* score) override;
  bool DoGetHypoStr(int hypo, char* buffer, int size, int* length) override;
  bool DoGetWordCount(int hypo, int* count) override;
  bool DoGetWordId(int hypo, int word, int* id) override;
  bool DoGetWordStr(int hypo, int word, char* buffer, int size, int* length) override;
  bool DoGetWordScore(int hypo, int word, int* score) override;
  bool DoIsWordScoreSupported(bool* supported) override { return *supported = true, true; }
  bool DoGetFieldValue(const char* field, char* buffer, int size, int* length) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                      CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override { return *expose = true, true; }
  bool OnMediaCommandComplete(bool success) override;

  struct Word {
    std::string text;
    int id = 0;
    int score = 0;
  };
  struct Hypo {
    int score = 0;
    std::vector<Word> words;
  };

 private:
  bool Recognize(const char* termDigits);
  bool TakeResult();
  bool FindWord(int hypo, int word, const Word** out);
  bool FindHypo(int hypo, const Hypo** out);

  std::vector<Hypo> m_hypos;
  // Pairs in a vector keep the order in which they were added and allow a repeated name, which a
  // std::map would not.
  std::vector<std::pair<std::string, std::string>> m_fields;
  std::string m_spotting;
  bool m_bPromptPending = false;
};

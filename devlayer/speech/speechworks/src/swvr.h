// CSWVR: the SpeechWorks dialog-module recogniser. A recognition runs the
// ready-made dialog module of its kind, which plays the prompt file and
// listens on the voice channel of the proxy through the hardware layer; the
// blocking run happens on a worker thread whose end comes back as a posted
// CSWVREvent. The channel's digits are passed on to the hardware layer.
#pragma once
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "speech/altdm.h"
#include "srldev.h"
#include "vendor/csp.h"
#include "vendor/voice.h"
#include "velim/event.h"
#include "velim/vrdev.h"

// Result of a background run, carried back to the thread that owns the device. A
// default-constructed event counts as failed, and its Type 0 matches none of the three kinds
// below.
class CSWVREvent : public TEvent<CSWVREvent> {
 public:
  static constexpr int kCommandDone = 1;
  // Posted by both load threads, for a service as well as for a form, so the type alone does not
  // tell which of the two loads has ended.
  static constexpr int kParameterSet = 2;
  static constexpr int kListenDone = 3;

  CSWVREvent() = default;
  CSWVREvent(bool success, int type) : Success(success), Type(type) {}
  bool Describe(char* text, int size, int* needed) const override;
  bool CopyFrom(const CSWVREvent& other) override;

  bool Success = false;
  int Type = 0;
};

class CSWVR : public CVRDev {
 public:
  // Kinds count from 1, as the numbers passed to Recognise show: 1 for yes/no up to 10 for money.
  // Arrays indexed by kind therefore need kKinds + 1 entries, with entry 0 left over.
  static constexpr int kKinds = 11;
  // Counts the terminating zero, so a name holds at most 259 characters.
  static constexpr int kNameSize = 260;
  static constexpr int kDialogSize = 128;
  // Must equal the number of Slot values in swvrcsp.cpp, because those values index engineCsp. A
  // slot added there without raising this number would be written past the end of the array.
  static constexpr int kCspCount = 14;

  static TECHTYPE GetClassTechType() { return TECHTYPE_SWVR; }
  static RESTYPE GetClassResType() { return RESTYPE_VR; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  CSWVR();
  ~CSWVR() override;

  TECHTYPE GetTechType() override { return TECHTYPE_SWVR; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  // The comma expression fills the out parameter and then returns true: the return value says that
  // the query worked, and the answer itself is in the parameter. The other one-line queries here
  // follow the same pattern.
  bool GetDependentServerResType(RESTYPE* res) override { return *res = RESTYPE_Media, true; }

  bool NeedMedia(bool* need) override { return *need = true, true; }
  // The string argument is unnamed in these one-line commands and so has no effect on the run;
  // only the kind and, for digits, alpha and alphanumeric, the length limits reach Recognise.
  bool DoPlayAndRecogYesNo(const char*) override { return Recognise(1); }
  bool DoPlayAndRecogDigit(const char*) override { return Recognise(2); }
  bool DoPlayAndRecogDigits(int least, int most, const char*) override { return Recognise(3, least, most); }
  bool DoPlayAndRecogInt(const char*) override { return Recognise(4); }
  bool DoPlayAndRecogDate(const char*) override { return Recognise(5); }
  bool DoPlayAndRecogTime(const char*) override { return Recognise(6); }
  bool DoPlayAndRecogPhoneNumber(const char*) override { return Recognise(7); }
  bool DoPlayAndRecogAlpha(int least, int most, const char*) override { return Recognise(8, least, most); }
  bool DoPlayAndRecogAlphaNum(int least, int most, const char*) override { return Recognise(9, least, most); }
  bool DoPlayAndRecogMoney(const char*) override { return Recognise(10); }
  bool DoPlayAndRecogUser(const char* form, const char* termDigits) override;
  bool DoPlayAndRecogGrammar(const char* grammar, const char* termDigits) override;
  bool DoRecogForm(const char* form) override;
  bool DoStartSession() override;
  bool DoEndSession() override;
  bool DoIsDTMFSupported(bool* supported) override { return *supported = true, true; }
  bool DoDisableWordSpotting() override;
  bool DoEnableWordSpotting(const char* vocabulary) override;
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
  bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override { return *expose = false, true; }

  // "left;right" into two buffers of 'left' and 'right' characters.
  static bool Split(const char* text, char* leftOut, int left, char* rightOut, int right);

 private:
  void ResetMembers();
  bool Attach();
  void Detach();
  bool Startup();
  void Teardown();
  void FreeBlocks();
  void JoinThreads();
  // Takes the thread body as a member function pointer, so the body works on this object's members
  // and needs no arguments. Callers fill those members first and give up the command when this
  // returns false.
  bool StartThread(void (CSWVR::*body)());
  void StartupThread();
  void WorkerThread();
  void LoadServiceThread();
  void LoadFormThread();
  // The last step of a load body: whatever the event's receiver will read, such as loadedModule,
  // has to be stored before this call.
  void Post(bool success, int type);
  // The limits stay at -1 for kinds that have no length, so -1 must keep meaning "not given" and
  // not a length.
  bool Recognise(int kind, int least = -1, int most = -1);
  bool MakePrompt();
  bool FindModule(const char* name, int missingCode, ALTdmDialogModule** out);
  bool ModuleOfKind(int kind, ALTdmDialogModule** out);
  bool HasModule(int kind) const;
  bool LoadVocabulary(const char* name, const char* type, const char* key, ALTdmDialogModule* module);
  // Looks up the module under paramForm, so the form name must have been set through
  // REGID_SwVrModuleFormName before a module parameter is read or written.
  bool AddressedModule(ALTdmDialogModule** out);
  ALTdmDialogFactory* Factory() const;
  // Can be null; the session parameter calls test it before they hand it to the library.
  ALTdmDialogSession* Session() const;

  // The echo canceller of the partner channel.
  bool SaveAndSetMediaCsp();
  bool RestoreEngineCsp();

  CR4SrlDev srlAttachment;
  ALTdmDialogModule* currentModule = nullptr;
  ALThwData* hwData = nullptr;
  void** serviceData = nullptr;  // factory, session, two words 0
  ALTdmDialogPrompt* prompt = nullptr;
  // Destroying a std::thread that is still joinable ends the process through std::terminate, so
  // this thread, the worker and the loaders must be joined before the object goes.
  std::thread startup;
  std::thread worker;
  std::vector<std::thread> loaders;
  // The module a form load made, registered on the owner thread at its event.
  ALTdmDialogModule* loadedModule = nullptr;
  // Filled by DoSetStr on the calling thread and read by the load threads without a lock, so they
  // must stay unchanged until the load's event has come back.
  char formName[kNameSize] = {}, moduleName[kNameSize] = {}, serviceName[kNameSize] = {}, servicePath[kNameSize] = {};
  // Address of one parameter: module, context and id. Each part is set by its own REGID and stays
  // in force for later calls until it is replaced. Session parameters use paramId alone.
  char paramForm[kNameSize] = {}, paramContext[kNameSize] = {}, paramId[kNameSize] = {};
  std::map<std::string, ALTdmDialogModule*> formModules;
  // Vocabulary name to path, as given through REGID_SwVrLoadVocab. Setting a name again replaces
  // its path.
  std::map<std::string, std::string> vocabPaths;
  std::vector<std::string> serviceList;
  char dialogNames[kKinds + 1][kDialogSize] = {};
  // While false, saving and restoring both return true without touching the channel.
  bool cspEnabled = false;
  bool bargeInOnlySupported = true;
  // 1 selects the reduced set of canceller settings with the longer tap; any other value selects
  // the full set.
  int cspParameterSet = 0;
  // Indexed by Slot, not by the position of a row in the settings table.
  int engineCsp[kCspCount] = {};
  std::string grammarVocabType;
  char partnerName[32] = {};
  int channel = -1;
  bool opened = false;
};

// CSWVR: the open and its startup thread, the teardown, the recognitions and
// their worker thread, the events and the results.
#include "swvr.h"

#include <cstdio>
#include <cstring>

#include "sharedboard.h"
#include "srlevent.h"
#include "velim/dataformat.h"
#include "velim/devfactory.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/handlefactory.h"
#include "velim/ovglobal.h"
#include "velim/routerinfo.h"
#include "velim/stream.h"
#include "velim/textfile.h"
#include "velim/vrshared.h"

// Has to be a macro, since inside a function __LINE__ would be the same for every caller. It
// stands before Err or ApiErr in a comma expression, whose value is that of the last operand.
#define SWSTORE() ErrStore("SwVr", __LINE__)

namespace {

DevClassRegistration<CSWVR> swVrRegistration;

// Kinds are numbered from 1, so kind k takes entry k - 1: Digits is kind 3 and sits at index 2.
// The kind constants below depend on this order.
constexpr REGID kDialogIds[CSWVR::kKinds] = {
    REGID_SwVrYesNoDialog, REGID_SwVrDigitDialog,  REGID_SwVrDigitsDialog, REGID_SwVrIntDialog,
    REGID_SwVrDateDialog,  REGID_SwVrTimeDialog,   REGID_SwVrPhoneNumberDialog, REGID_SwVrAlphaDialog,
    REGID_SwVrAlphaNumDialog, REGID_SwVrMoneyDialog, REGID_SwVrGrammarDialog,
};
constexpr int kDigitKind = 2, kDigitsKind = 3, kAlphaKind = 8, kAlphaNumKind = 9, kGrammarKind = 11;
constexpr unsigned kEventMask = 0xD9;
constexpr int kSrlTypes[] = {TDX_CST};
// The block's own size: 28 bytes where pointers are 32 bits wide.
constexpr uint32_t kHwDataSize = sizeof(ALThwData);

void OnSrlEvent(void* user, const CSrlEvent& event) { CDev::StaticOnTechEvent(static_cast<CDev*>(user), event); }

// The dialog module reads the prompt file by its name: the handle does nothing.
class CSWStreamHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return true; }
  bool Close() override { return true; }
};

// An empty name or "N/A" in either spelling and any case means that the kind has no dialog module.
// The name must not be null.
bool NoModule(const char* name) {
  return strcasecmp(name, "N/A") == 0 || strcasecmp(name, "N\\A") == 0 || name[0] == '\0';
}

bool Succeeded(int r) { return r == ALTdm_FUNC_RESULT_SUCCESS; }

}  // namespace

// The needed length excludes the terminator and is reported even when text is null or too small; a
// short buffer gets a cut but terminated text.
bool CSWVREvent::Describe(char* text, int size, int* needed) const {
  char line[64];
  if (Type >= kCommandDone && Type <= kListenDone) std::snprintf(line, sizeof line, "SWVREvent_CommandComplete");
  else std::snprintf(line, sizeof line, "Unknown type %d", Type);
  *needed = static_cast<int>(std::strlen(line));
  if (text && size > 0) {
    std::strncpy(text, line, static_cast<size_t>(size - 1));
    text[size - 1] = '\0';
  }
  return true;
}

bool CSWVREvent::CopyFrom(const CSWVREvent& other) {
  Success = other.Success;
  Type = other.Type;
  return true;
}

bool CSWVR::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> shared;
  *factory = &shared;
  return true;
}

CSWVR::CSWVR() { ResetMembers(); }

// A worker still listening is halted: nothing outlives the device.
CSWVR::~CSWVR() {
  if (Session()) ALTdmSessionHalt(Session(), 0);
  JoinThreads();
  // DoClose and DoUnavailable clear this flag, so a device they have released is not released
  // again here.
  if (opened) {
    Teardown();
    FreeBlocks();
    Detach();
  }
}

// Overwrites the pointers and maps without destroying what they refer to, so it may run only when
// nothing is held: in the constructor, or after Teardown when the device becomes available again.
void CSWVR::ResetMembers() {
  currentModule = nullptr;
  prompt = nullptr;
  formName[0] = moduleName[0] = serviceName[0] = servicePath[0] = '\0';
  paramForm[0] = paramContext[0] = paramId[0] = partnerName[0] = '\0';
  formModules.clear();
  vocabPaths.clear();
  std::memset(dialogNames, 0, sizeof dialogNames);
  cspEnabled = false;
  bargeInOnlySupported = true;
  cspParameterSet = 0;
  const int initial[kCspCount] = {0x4000, 1, 0, 1, 48, 0, 0, -40, -40, 10, 10, 10, 10, -12};
  std::memcpy(engineCsp, initial, sizeof engineCsp);
  opened = false;
  channel = -1;
}

// Slot 0 of serviceData holds the factory and slot 1 the session. Both accessors give null while
// the block does not exist or Startup has not filled the slot, and callers use that as their test.
ALTdmDialogFactory* CSWVR::Factory() const {
  return serviceData ? static_cast<ALTdmDialogFactory*>(serviceData[0]) : nullptr;
}
ALTdmDialogSession* CSWVR::Session() const {
  return serviceData ? static_cast<ALTdmDialogSession*>(serviceData[1]) : nullptr;
}

// Does the quick steps itself and leaves the engine to StartupThread. A result of true means only
// that the thread is running; whether the open succeeded arrives later with the kCommandDone
// event.
bool CSWVR::DoOpen() {
  grammarVocabType = "list_items";
  int needed = 0;
  for (int k = 1; k <= kKinds; ++k)
    if (!GetTechStr(kDialogIds[k - 1], dialogNames[k], kDialogSize, &needed)) return false;
  // The braces zero the slots, so Factory() and Session() are null until Startup stores real
  // pointers.
  serviceData = new (std::nothrow) void*[4]{};
  if (!serviceData) return SWSTORE(), Err(1, "Out of memory creating new ALTserviceData");
  hwData = new (std::nothrow) ALThwData{};
  if (!hwData) return FreeBlocks(), SWSTORE(), Err(2, "Out of memory creating new ALTHwData");
  hwData->size = kHwDataSize;
  if (!Attach()) return FreeBlocks(), false;
  hwData->dev = channel;
  // Set before the thread starts, so that a close or the destructor releases the blocks and the
  // channel even if the startup fails.
  opened = true;
  JoinThreads();
  return StartThread(&CSWVR::StartupThread);
}

// Finds the media device this recogniser depends on and uses the same voice channel through the
// shared device. The channel's digit events are then routed to this object. Any failure after the
// handle was obtained goes through Detach.
bool CSWVR::Attach() {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  if (!GetDependentServerTech(&tech, &index)) return false;
  if (tech != TECHTYPE_R4DxMedia)
    return SWSTORE(), Err(6, "CSWVR requires R4DxMedia Proxy Server but received %s.", StripPrefix(TechTypeToStr(tech)));
  int needed = 0;
  if (!CDevMgr::GetDevStrTech(tech, index, REGID_DialogicDevName, partnerName, sizeof partnerName, &needed)) {
    if (needed > static_cast<int>(sizeof partnerName))
      return SWSTORE(), Err(7, "Device name too long, must be < %d", static_cast<int>(sizeof partnerName));
    return false;
  }
  bool value = false;
  // A setting that cannot be read counts as no barge-in support.
  cspEnabled = CDevMgr::GetDevBoolTech(tech, index, REGID_R4DxSupportsBargeIn, &value) && value;
  bool exists = false;
  bargeInOnlySupported = true;
  // Three outcomes: a missing id leaves the default true, a present one gives its value, and a
  // present one that cannot be read gives false.
  if (CDevMgr::IdExistsTech(tech, index, REGID_R4DxSupportsBargeInOnly, &exists) && exists)
    bargeInOnlySupported = CDevMgr::GetDevBoolTech(tech, index, REGID_R4DxSupportsBargeInOnly, &value) && value;
  if (!CDevMgr::GetDevIntTech(tech, index, REGID_R4DxMediaCspParameterSet, &cspParameterSet)) cspParameterSet = 0;
  CSharedDevice* shared = nullptr;
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, partnerName, &shared) || !shared->GetHandle(&channel)) {
    channel = -1;
    return false;
  }
  if (!srlAttachment.Attach(&OnSrlEvent, this, channel, kSrlTypes, 1)) return Detach(), false;
  if (dx_setevtmsk(channel, kEventMask) == -1) return Detach(), SWSTORE(), ApiErr(8);
  return true;
}

void CSWVR::Detach() {
  // A channel of -1 means not attached, which makes a repeated Detach harmless.
  if (channel == -1) return;
  srlAttachment.Detach();
  CSharedDevice* shared = nullptr;
  if (CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, partnerName, &shared)) shared->Close();
  channel = -1;
}

void CSWVR::FreeBlocks() {
  delete[] serviceData;
  serviceData = nullptr;
  delete hwData;
  hwData = nullptr;
}

// Threads end by themselves after posting; a new one of the same kind (or
// the close) first waits for the last.
void CSWVR::JoinThreads() {
  // Must not be called from one of these threads, since a thread cannot join itself. A caller that
  // wants a running recognition to end soon halts the session first, or the join lasts as long as
  // the recognition.
  if (startup.joinable()) startup.join();
  if (worker.joinable()) worker.join();
  for (std::thread& t : loaders)
    if (t.joinable()) t.join();
  loaders.clear();
}

// The body decides which member keeps the thread. Moving a thread into a std::thread that is still
// joinable ends the program, so callers join startup or worker first; loaders only grow until
// JoinThreads empties them.
bool CSWVR::StartThread(void (CSWVR::*body)()) {
  try {
    std::thread t([this, body] { (this->*body)(); });
    if (body == &CSWVR::StartupThread) startup = std::move(t);
    else if (body == &CSWVR::WorkerThread) worker = std::move(t);
    else loaders.push_back(std::move(t));
  } catch (const std::system_error&) {
    return SWSTORE(), Win32Err(22, "Could not start thread.");
  }
  return true;
}

// Called at the end of a thread's work; DoEventNotify holds the handling of the event.
void CSWVR::Post(bool success, int type) {
  CSWVREvent event(success, type);
  CDev::StaticOnTechEvent(this, event);
}

void CSWVR::StartupThread() {
  const bool ok = Startup();
  // A startup that failed half way is undone before the event is posted. The two blocks and the
  // channel stay until the device is closed.
  if (!ok) Teardown();
  Post(ok, CSWVREvent::kCommandDone);
}

// The order is fixed by what each step takes: the session needs the factory and the hardware
// block, and the modules need the factory with its service. Each object is stored as soon as it
// exists, so that Teardown finds it if a later step fails.
bool CSWVR::Startup() {
  if (ALThwCCCreate(hwData) != ALThw_RESULT_SUCCESS) return SWSTORE(), ApiErr(24);
  if (ALThwPromptCreate(hwData) != ALThw_RESULT_SUCCESS) return SWSTORE(), ApiErr(25);
  if (ALThwRecordCreate(hwData) != ALThw_RESULT_SUCCESS) return SWSTORE(), ApiErr(26);
  ALTdmDialogFactory* factory = nullptr;
  if (!Succeeded(ALTdmFactoryCreate(&factory, nullptr, nullptr))) return SWSTORE(), ApiErr(27);
  serviceData[0] = factory;
  char name[64] = {};
  int needed = 0;
  // Without a configured device name the session is named by its index, for example
  // "SpeechWorks2".
  if (!GetDevStr(REGID_DevName, name, sizeof name, &needed) || !name[0])
    std::snprintf(name, sizeof name, "SpeechWorks%d", GetTechIndex());
  ALTdmDialogSession* session = nullptr;
  if (!Succeeded(ALTdmSessionCreate(factory, name, hwData, &session))) return SWSTORE(), ApiErr(28);
  serviceData[1] = session;
  char service[kNameSize] = {}, path[kNameSize] = {};
  if (!GetDevStr(REGID_SwVrStandardService, service, kNameSize, &needed) ||
      !GetDevStr(REGID_SwVrStandardServicePath, path, kNameSize, &needed))
    return false;
  const int added = ALTdmFactoryAddService(factory, service, path);
  // A non-fatal error from adding the service does not stop the startup.
  if (added != ALTdm_FUNC_RESULT_SUCCESS && added != ALTdm_FUNC_RESULT_NON_FATAL_ERROR) return SWSTORE(), ApiErr(59);
  for (int k = 1; k <= kKinds; ++k) {
    if (NoModule(dialogNames[k])) continue;
    ALTdmDialogModule* module = nullptr;
    if (!Succeeded(ALTdmModuleCreate(factory, service, dialogNames[k], &module, nullptr))) return SWSTORE(), ApiErr(37);
    formModules[dialogNames[k]] = module;
    if (!Succeeded(ALTdmSetParameterBool(module, "", "playing_initial_prompt", 0))) return SWSTORE(), ApiErr(43);
    // The single-digit kind gets its length of exactly 1 once and for all here; Recognise sets the
    // lengths of the variable kinds for each recognition.
    if (k == kDigitKind && (!Succeeded(ALTdmSetParameterInt(module, "", "minimum_length", 1)) ||
                            !Succeeded(ALTdmSetParameterInt(module, "", "maximum_length", 1))))
      return SWSTORE(), ApiErr(44);
    if (k == kAlphaKind && !Succeeded(ALTdmSetParameterBool(module, "", "restrict_to_entries", 1)))
      return SWSTORE(), ApiErr(46);
  }
  return true;
}

// Releases in the reverse order of Startup: modules, prompt, session, factory, then the hardware
// parts. The map and the pointers are cleared, so a Teardown at close after a failed startup finds
// no engine object to destroy twice.
void CSWVR::Teardown() {
  for (auto& [name, module] : formModules) {
    const int r = ALTdmModuleDestroy(module);
    if (r != ALTdm_FUNC_RESULT_SUCCESS) SWSTORE(), Warn(79, "Error %d destroying user dialogs with ALTdmModuleDestroy()", r);
  }
  formModules.clear();
  currentModule = nullptr;
  if (prompt) ALTdmPromptDestroy(prompt);
  prompt = nullptr;
  if (Session()) ALTdmSessionDestroy(Session());
  if (Factory()) ALTdmFactoryDestroy(Factory());
  if (serviceData) serviceData[0] = serviceData[1] = nullptr;
  // Startup may have stopped after any of the three creations, so each part is destroyed only if
  // its member is set.
  if (hwData) {
    if (hwData->record) ALThwRecordDestroy(hwData);
    if (hwData->prompt) ALThwPromptDestroy(hwData);
    if (hwData->cc) ALThwCCDestroy(hwData);
  }
}

bool CSWVR::DoClose() {
  if (opened) {
    // The halt comes before the join, because the worker returns only when the engine has finished
    // executing the module.
    if (GetState() == DEVSTATE_Recognizing && Session()) ALTdmSessionHalt(Session(), 0);
    JoinThreads();
    Teardown();
    FreeBlocks();
    Detach();
    opened = false;
  }
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

// Releases the same things as DoClose but without testing the flag; each step copes with having
// nothing to release. DoAvailable later opens the device anew.
bool CSWVR::DoUnavailable() {
  if (GetState() == DEVSTATE_Recognizing && Session()) ALTdmSessionHalt(Session(), 0);
  JoinThreads();
  Teardown();
  FreeBlocks();
  Detach();
  opened = false;
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

bool CSWVR::DoAvailable() {
  ResetMembers();
  return DoOpen();
}

bool CSWVR::DoReset() {
  for (auto& [name, module] : formModules) {
    const int r = ALTdmModuleReset(module, Factory(), nullptr);
    // A module that does not reset is only warned about, and the others are still reset.
    if (r != ALTdm_FUNC_RESULT_SUCCESS) SWSTORE(), Warn(78, "Error %d resetting module with ALTdmModuleReset()", r);
  }
  return true;
}

// Only asks the engine to halt. The device becomes Idle later, when the worker's execute call
// returns and its event is handled.
bool CSWVR::DoAbort() {
  if (!Session() || !Succeeded(ALTdmSessionHalt(Session(), 0))) return SWSTORE(), ApiErr(10);
  return true;
}

bool CSWVR::DoListen(TECHTYPE tech, int index) {
  return SWSTORE(), Err(11, "CSWVR::DoListen(%s, %d) is not supported", StripPrefix(TechTypeToStr(tech)), index);
}

bool CSWVR::DoUnlisten() { return SWSTORE(), Err(12, "CSWVR::DoUnlisten() is not supported"); }

// Starting and ending a call need no thread here: the engine call returns its result and the state
// is set at once.
bool CSWVR::DoStartSession() {
  if (!Session() || !Succeeded(ALTdmSessionBeginCall(Session()))) return SWSTORE(), ApiErr(63);
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSWVR::DoEndSession() {
  if (!Session() || !Succeeded(ALTdmSessionEndCall(Session()))) return SWSTORE(), ApiErr(64);
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// ---- recognitions ----

bool CSWVR::HasModule(int kind) const { return !NoModule(dialogNames[kind]); }

// The caller's code is reported when the name is unknown, and the output is then left untouched.
bool CSWVR::FindModule(const char* name, int missingCode, ALTdmDialogModule** out) {
  auto it = formModules.find(name);
  if (it == formModules.end()) return SWSTORE(), Err(missingCode, "Could not get dialog handle for form %s.", name);
  *out = it->second;
  return true;
}

bool CSWVR::ModuleOfKind(int kind, ALTdmDialogModule** out) {
  if (!HasModule(kind)) return SWSTORE(), Err(83, "No dialog name defined for this recognition type");
  return FindModule(dialogNames[kind], 15, out);
}

// The limits apply to Digits, Alpha and AlphaNum only; other kinds ignore them. True means that
// the worker was started, and the result comes with its event.
bool CSWVR::Recognise(int kind, int least, int most) {
  if (!HasModule(kind)) return SWSTORE(), Err(82, "No dialog name defined for this recognition type");
  ALTdmDialogModule* module = nullptr;
  if (!ModuleOfKind(kind, &module)) return false;
  if (kind == kDigitsKind || kind == kAlphaKind || kind == kAlphaNumKind) {
    if (!Succeeded(ALTdmSetParameterInt(module, "", "minimum_length", least))) return SWSTORE(), ApiErr(60);
    if (!Succeeded(ALTdmSetParameterInt(module, "", "maximum_length", most))) return SWSTORE(), ApiErr(61);
  }
  if (!MakePrompt()) return false;
  // Set before the thread starts because the worker executes this module. It stays set afterwards,
  // since the result methods read their answers from it.
  currentModule = module;
  // The previous worker may have posted its event without being joined yet, and its std::thread
  // must be free before a new one is moved in.
  if (worker.joinable()) worker.join();
  return StartThread(&CSWVR::WorkerThread);
}

bool CSWVR::DoPlayAndRecogGrammar(const char* grammar, const char*) {
  if (!HasModule(kGrammarKind)) return SWSTORE(), Err(82, "No dialog name defined for this recognition type");
  ALTdmDialogModule* module = nullptr;
  if (!ModuleOfKind(kGrammarKind, &module)) return false;
  // The words of the previous grammar are removed first, otherwise they would still be recognised
  // beside the new ones. The grammar argument is a name looked up in vocabPaths, not grammar text.
  if (!Succeeded(ALTdmRemoveVocabulary(module, "*", "command_vocabulary", "*", "", ""))) return SWSTORE(), ApiErr(62);
  if (!LoadVocabulary(grammar ? grammar : "", grammarVocabType.c_str(), "", module)) return false;
  if (!MakePrompt()) return false;
  currentModule = module;
  if (worker.joinable()) worker.join();
  return StartThread(&CSWVR::WorkerThread);
}

bool CSWVR::DoPlayAndRecogUser(const char* form, const char*) {
  ALTdmDialogModule* module = nullptr;
  if (!FindModule(form ? form : "", 15, &module) || !MakePrompt()) return false;
  currentModule = module;
  if (worker.joinable()) worker.join();
  return StartThread(&CSWVR::WorkerThread);
}

bool CSWVR::DoRecogForm(const char* form) {
  int needed = 0;
  OvCopyString(form ? form : "", formName, kNameSize, &needed);
  ALTdmDialogModule* module = nullptr;
  if (!FindModule(formName, 15, &module)) return false;
  // A form is run without a prompt from here: a leftover one is destroyed, and the worker skips
  // playing when prompt is null.
  if (prompt) ALTdmPromptDestroy(prompt);
  prompt = nullptr;
  currentModule = module;
  if (worker.joinable()) worker.join();
  return StartThread(&CSWVR::WorkerThread);
}

// Replaces the prompt of the last recognition. Having no stream is a success that leaves prompt
// null. The engine is given the file name and coding and reads the file itself, so the stream must
// have a name and one of the four codings below.
bool CSWVR::MakePrompt() {
  if (prompt && !Succeeded(ALTdmPromptDestroy(prompt))) return prompt = nullptr, SWSTORE(), ApiErr(42);
  prompt = nullptr;
  CStream* stream = nullptr;
  if (!GetStream(&stream) || !stream) return true;
  char* file = nullptr;
  bool forWriting = false;
  CDataFormat format;
  if (!stream->GetFileName(&file, &forWriting) || !file || !stream->GetFormat(&format)) return false;
  const char* coding = nullptr;
  switch (format.GetCoding()) {
    case CODING_ADPCM: coding = "ADPCM"; break;
    case CODING_Linear: coding = "LINEAR"; break;
    case CODING_Mulaw: coding = "ULAW"; break;
    case CODING_Alaw: coding = "ALAW"; break;
    default:
      return SWSTORE(), Err(39, "%s's format '%s' not supported by SpeechWorks.", file, CodingToStr(format.GetCoding()));
  }
  if (!Succeeded(ALTdmPromptCreate(Factory(), "", "", &prompt))) return prompt = nullptr, SWSTORE(), ApiErr(40);
  // If this fails the prompt stays set, and the next MakePrompt or Teardown destroys it.
  if (!Succeeded(ALTdmPromptAdd(prompt, ALTdm_PROMPT_CONSTANT, coding, file, ""))) return SWSTORE(), ApiErr(41);
  return true;
}

// Adds one vocabulary entry for each usable line of the file registered under the name. Reading
// stops at the first line that cannot be fetched, which is how the end of the file is met. Entries
// added before an error stay in the module.
bool CSWVR::LoadVocabulary(const char* name, const char* type, const char* key, ALTdmDialogModule* module) {
  auto it = vocabPaths.find(name);
  if (it == vocabPaths.end()) return SWSTORE(), Err(20, "Could not find vocab path for '%s'.", name);
  CTextFile file;
  if (!file.Open(it->second.c_str())) return false;
  for (int n = 0;; ++n) {
    char line[1024] = {};
    int needed = 0;
    if (!file.GetLine(n, line, sizeof line, &needed)) break;
    // Lines of three characters or fewer are skipped along with the comments, so a four-character
    // line is the shortest that is parsed.
    if (std::strlen(line) <= 3 || line[0] == ';' || line[0] == '#') continue;
    // Three splits yield four fields. The rest buffers shrink with what is left in them: three
    // fields after the first split, two after the second.
    char f1[kNameSize], rest1[kNameSize * 3], f2[kNameSize], rest2[kNameSize * 2], f3[kNameSize], f4[kNameSize];
    if (!Split(line, f1, kNameSize, rest1, sizeof rest1) || !Split(rest1, f2, kNameSize, rest2, sizeof rest2) ||
        !Split(rest2, f3, kNameSize, f4, kNameSize))
      return false;
    if (!Succeeded(ALTdmAddVocabulary(module, key, type, f1, f2, f3, nullptr, f4, 0))) return SWSTORE(), ApiErr(68);
  }
  return true;
}

// Plays the prompt if there is one, executes the module, waits for the prompts and posts exactly
// one event on every path. A false ok means an engine call went wrong and was recorded, while
// failed means that the engine ran but reported failure; either one makes the event unsuccessful.
void CSWVR::WorkerThread() {
  RestoreEngineCsp();
  bool ok = true, failed = false;
  if (prompt) {
    const int r = ALTdmPromptPlay(prompt, Session(), "", "", "");
    if (r != ALTdm_FUNC_RESULT_SUCCESS && r != ALTdm_FUNC_RESULT_NON_FATAL_ERROR) ok = (SWSTORE(), ApiErr(30));
  }
  if (ok) {
    const int r = ALTdmModuleExecute(currentModule, Session());
    // Results from 0 to 6 are outcomes of a dialog that ran, except the one for an invalid
    // parameter; that one and any value outside the range are API errors.
    if (r < 0 || r > 6 || r == ALTdm_EXECUTE_RESULT_INVALID_PARAMETER) {
      ok = (SWSTORE(), ApiErr(31));
    } else {
      if (r == ALTdm_EXECUTE_RESULT_FAILURE) failed = true;
      const int w = ALTdmSessionWaitForPrompts(Session());
      // Only 2 makes the recognition fail. A value outside the accepted ones is recorded as an
      // error but does not change the outcome.
      if (w == 2) failed = true;
      else if (w != 0 && w != 1 && w != 4 && w != 5 && w != 6) SWSTORE(), ApiErr(32);
    }
  }
  // The prompt must be gone before the event is posted: a new recognition can start as soon as the
  // event is handled, and its MakePrompt sets this member before it joins this thread.
  if (prompt && !Succeeded(ALTdmPromptDestroy(prompt))) SWSTORE(), ApiErr(42);
  prompt = nullptr;
  Post(ok && !failed, CSWVREvent::kCommandDone);
}

// ---- events ----

bool CSWVR::DoEventNotify(const CEvent& event) {
  if (const auto* e = dynamic_cast<const CSWVREvent*>(&event)) {
    switch (e->Type) {
      case CSWVREvent::kCommandDone:
        // This event ends the startup as well as a recognition, so with barge-in support the step
        // runs after both. WorkerThread calls RestoreEngineCsp before it uses the engine.
        if (cspEnabled) SaveAndSetMediaCsp();
        return SetState(DEVSTATE_Idle, e->Success, __FILE__, __LINE__);
      case CSWVREvent::kParameterSet:
        // The loaded module enters the map only when its event is handled. Clearing the pointer
        // keeps a later kParameterSet event from storing it again.
        if (loadedModule) formModules[formName] = loadedModule;
        loadedModule = nullptr;
        return OperationComplete(e->Success);
      case CSWVREvent::kListenDone: return OperationCompleteListen(e->Success);
      default: return SWSTORE(), Err(34, "Unknown SWVREvent type %d", e->Type);
    }
  }
  if (const auto* srl = dynamic_cast<const CSrlEvent*>(&event)) {
    if (srl->Type != TDX_CST) return true;
    // The length is checked before the copy, as the event data is taken to be a whole DX_CST.
    if (srl->Length < static_cast<int>(sizeof(DX_CST)))
      return SWSTORE(), Err(35, "Event data does not match DX_CST structure: %ld bytes of data < sizeof(DX_CST)",
                            static_cast<long>(srl->Length));
    DX_CST cst{};
    std::memcpy(&cst, srl->Data, sizeof cst);
    // Digits matter to the engine only during a recognition; at other times they are ignored
    // without an error.
    if (cst.cst_event != DE_DIGITS || GetState() != DEVSTATE_Recognizing) return true;
    int digit = cst.cst_data;
    if (ALThwDLGCEventNotify(hwData, ALThw_DLGC_DTMF, &digit) != ALThw_RESULT_SUCCESS) return SWSTORE(), ApiErr(33);
    return true;
  }
  return SWSTORE(), Err(36, "Unknown event type");
}

// ---- prompts and results ----

bool CSWVR::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleFactory<CSWStreamHandle> factory;
  *out = &factory;
  return true;
}

// Memory playing and conversion are never chosen. Playing by handle needs a file in a format that
// IsBoardPromptFormat accepts.
bool CSWVR::ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat&) {
  *memory = *convert = false;
  CDataFormat f;
  if (!stream || !stream->GetFormat(&f)) return false;
  *handle = stream->IsFile() && IsBoardPromptFormat(f);
  return true;
}

bool CSWVR::DoGetHypoCount(int* count) {
  *count = 0;
  // Before the first recognition the count is 0 and the call succeeds, whereas the methods that
  // fetch a score or text report an error.
  if (!currentModule) return true;
  if (!Succeeded(ALTdmGetNumAnswers(currentModule, count))) return SWSTORE(), ApiErr(69);
  return true;
}

// The engine's per-mille confidence as a score out of 100, truncated.
bool CSWVR::DoGetHypoScore(int hypo, int* score) {
  // An engine value of 876 becomes a score of 87.
  int value = 0;
  if (!currentModule || !Succeeded(ALTdmGetScore(currentModule, "confidence_score", hypo, "", "VALUE", &value)))
    return SWSTORE(), ApiErr(70);
  *score = value / 10;
  return true;
}

bool CSWVR::DoGetHypoStr(int hypo, char* buffer, int size, int* length) {
  if (!currentModule || !Succeeded(ALTdmGetAnswer(currentModule, hypo, "", "VALUE", buffer, size, length)))
    return SWSTORE(), ApiErr(71);
  return true;
}

// The engine gives whole answers only, so the words are counted in the answer text, with blank and
// underscore as separators. DoGetWordStr uses the same separators, which keeps its word numbers in
// step with this count.
bool CSWVR::DoGetWordCount(int hypo, int* count) {
  char answer[kNameSize] = {};
  int length = 0;
  if (!currentModule || !Succeeded(ALTdmGetAnswer(currentModule, hypo, "", "VALUE", answer, sizeof answer, &length)))
    return SWSTORE(), ApiErr(72);
  return VrHelperGetWordCount(answer, " _", count);
}

bool CSWVR::DoGetWordId(int, int, int* id) {
  *id = -1;
  return SWSTORE(), Err(73, "Word Ids are not supported by the SpeechWorks API.");
}

bool CSWVR::DoGetWordStr(int hypo, int word, char* buffer, int size, int* length) {
  char answer[kNameSize] = {};
  int got = 0;
  if (!currentModule || !Succeeded(ALTdmGetAnswer(currentModule, hypo, "", "VALUE", answer, sizeof answer, &got)))
    return SWSTORE(), ApiErr(74);
  return VrHelperGetWordStr(answer, " _", word, buffer, size, length);
}

bool CSWVR::DoGetWordScore(int, int, int*) {
  return SWSTORE(), Err(75, "Individual word scores are not supported by the SpeechWorks API.");
}

// Fields are read from the first hypothesis only.
bool CSWVR::DoGetFieldValue(const char* field, char* buffer, int size, int* length) {
  if (!currentModule || !Succeeded(ALTdmGetAnswer(currentModule, 1, "", field, buffer, size, length)))
    return SWSTORE(), ApiErr(76);
  return true;
}

// ---- word spotting ----

bool CSWVR::DoDisableWordSpotting() {
  // Stops at the first module that fails, so the modules after it keep their command words.
  for (auto& [name, module] : formModules)
    if (!Succeeded(ALTdmRemoveVocabulary(module, "*", "command_vocabulary", "*", "", ""))) return SWSTORE(), ApiErr(65);
  return true;
}

// Adds the vocabulary to every module, reading its file again for each. The "command_vocabulary"
// type is the one that DoDisableWordSpotting removes. If one module fails, those before it keep
// the added words.
bool CSWVR::DoEnableWordSpotting(const char* vocabulary) {
  for (auto& [name, module] : formModules)
    if (!LoadVocabulary(vocabulary ? vocabulary : "", "command_vocabulary", "*", module)) return false;
  return true;
}

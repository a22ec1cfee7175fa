// CNuVR: opening and closing, the worker threads and their events, results.
#include "nuvr.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "r4dxmedia.h"
#include "r4streamhandle.h"
#include "sharedboard.h"
#include "vendor/voice.h"
#include "velim/devfactory.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/handlefactory.h"
#include "velim/nuvrevent.h"
#include "velim/routerinfo.h"

#define NUSTORE() ErrStore("NuVr", __LINE__)

namespace {

DevClassRegistration<CNuVR> nuVRRegistration;

constexpr unsigned kNuEventMask = 0x59 | DM_DIGITS;
constexpr const char* kNuManager = "NuVrSCMan";
constexpr const char* kListenSlot = "audio.Dialogic_Orvel.ListenToTimeSlot";

}  // namespace

// Filled by position in the order of JniCodes. In the third group 25 is callVoid.noEnv, 65
// callVoid.occurredFault and 68 callVoid.javaException; the last number, 4095, is a length limit
// and not an error code.
const JniCodes CNuVR::kCodes = {
    {21, 89, 90, 22, 91, 92, 93}, {23, 94, 95, 24, 96, 97, 98}, {25, 26, 65, 0, 66, 67, 68},
    {27, 28, 69, 0, 70, 71, 72},  {29, 30, 73, 0, 74, 75, 76},  {31, 32, 77, 0, 78, 79, 80},
    {33, 34, 81, 35, 82, 83, 84}, 40, 41, 88, 39, 4095,
};

bool CNuVR::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

// One factory serves the whole class; callers get a pointer to the static object and must not
// delete it.
bool CNuVR::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleListFactory<CR4StreamHandle> factory;
  *out = &factory;
  return true;
}

// The engine plays nothing of the device's: the prompt is taken as it is.
bool CNuVR::ChoosePlayMode(CStream*, bool* handle, bool* memory, bool* convert, CDataFormat&) {
  *handle = false;
  *memory = true;
  *convert = false;
  return true;
}

CNuVR::CNuVR() : jni(*this, "NuVr", kCodes) { ResetMembers(); }

// A worker still inside Java is stopped and waited for: its event must not
// reach a device that is gone.
CNuVR::~CNuVR() {
  if (!closed) {
    // Set before the abort, so that a worker returning from Java because of it finds the flag and
    // posts no event.
    abortRequested = true;
    if (inJvm) AbortSpeechChannel();
    JoinWorker();
    // Done after the join, when no worker can still be using the channel or the parameter array.
    // Null arguments make CallManager pass the tech index.
    if (channelOpen) CallManager("CloseSpeechChannel", "(I)V", nullptr, nullptr, 'V');
    CJniCalls::DeleteArray(env, channelParamArray);
  }
  JoinWorker();
}

// Pointers are dropped here, not released, so the device has to be closed first. It counts as
// closed until DoOpen has finished, which keeps the destructor from calling Java for a device that
// never opened.
void CNuVR::ResetMembers() {
  env = nullptr;
  dialogicName[0] = channelParams[0] = curObject[0] = curParams[0] = paramName[0] = '\0';
  std::memset(objectName, 0, sizeof objectName);
  std::memset(paramsTemplate, 0, sizeof paramsTemplate);
  resultCode = -1;
  abortRequested = inJvm = channelOpen = false;
  closed = true;
  channelParamArray = nullptr;
  proxyMedia = nullptr;
}

bool CNuVR::DoOpen() {
  // The order is fixed: the profile fills channelParams and the machine sizes before the machine
  // may be created, AttachProxyMedia finds dialogicName, and the array needs both texts and env.
  if (!ReadTechProfile() || !AttachProxyMedia() || !javavm::Attach(&env, "NuVr") ||
      !jni.BuildSpeechChannelParams(env, dialogicName, channelParams, &channelParamArray))
    return false;
  resultCode = -1;
  closed = false;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CNuVR::DoAvailable() {
  ResetMembers();
  return DoOpen();
}

bool CNuVR::ReadTechProfile() {
  int needed = 0;
  // The object and parameter ids are reached by adding k to the first of each, so both runs must
  // stay consecutive and in the order of the kinds. For k = 2 the third id of each run fills
  // objectName[2] and paramsTemplate[2].
  for (int k = 0; k < kKinds; ++k)
    if (!GetTechStr(static_cast<REGID>(REGID_NuanceYesNoObject + k), objectName[k], kNameSize, &needed) ||
        !GetTechStr(static_cast<REGID>(REGID_NuanceYesNoParams + k), paramsTemplate[k], kTextSize, &needed))
      return false;
  // The grammar kind has a template but no object name; DoPlayAndRecogGrammar takes the name from
  // its caller.
  if (!GetTechStr(REGID_NuanceGrammarParams, paramsTemplate[kGrammarKind], kTextSize, &needed) ||
      !GetTechStr(REGID_NuanceSpeechChannelParams, channelParams, kTextSize, &needed))
    return false;
  // These sizes belong to the process, not to the device, so each opening overwrites them.
  javavm::Sizes& sizes = javavm::Configured();
  return GetTechInt(REGID_NuanceNativeStackSize, &sizes.nativeStack) &&
         GetTechInt(REGID_NuanceJavaStackSize, &sizes.javaStack) && GetTechInt(REGID_NuanceMinHeapSize, &sizes.minHeap) &&
         GetTechInt(REGID_NuanceMaxHeapSize, &sizes.maxHeap);
}

bool CNuVR::AttachProxyMedia() {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  if (!GetDependentServerTech(&tech, &index)) return false;
  if (tech != TECHTYPE_R4DxMedia)
    return NUSTORE(), Err(1, "NuVr requires R4DxMedia Proxy Server but received %s.", StripPrefix(TechTypeToStr(tech)));
  int needed = 0;
  if (!CDevMgr::GetDevStrTech(tech, index, REGID_DialogicDevName, dialogicName, kDialogicNameSize, &needed)) {
    // Only a needed size above the buffer's is reported as a long name; other failures return
    // without error 2.
    if (needed > kDialogicNameSize) return NUSTORE(), Err(2, "Device name too long, must be < %d", kDialogicNameSize);
    return false;
  }
  CSharedDevice* shared = nullptr;
  int handle = -1;
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, dialogicName, &shared) || !shared->GetHandle(&handle))
    return NUSTORE(), ApiErr(3);
  // The shared voice device is borrowed just to set the event mask. It is closed before the result
  // is tested, so that a failure does not keep it held.
  const bool masked = dx_setevtmsk(handle, kNuEventMask) == 0;
  shared->Close();
  if (!masked) return NUSTORE(), ApiErr(4);
  CDev* server = nullptr;
  // The assignment inside the condition also catches a server of another class, for which the cast
  // gives null. The pointer is kept to read the listen slot before each recognition, and is not
  // owned.
  if (!GetDependentServer(&server) || !(proxyMedia = dynamic_cast<CR4DxMedia*>(server)))
    return NUSTORE(), Err(57, "Cannot find Proxy R4DxMedia Dev");
  return true;
}

// ---- close, abort, reset ----

bool CNuVR::CloseDevice(DEVSTATE endState) {
  // A running recognition is aborted first and its worker joined, because that worker may still be
  // in Java when the array and the channel go away.
  if (GetState() == DEVSTATE_Recognizing) DoAbort();
  JoinWorker();
  CJniCalls::DeleteArray(env, channelParamArray);
  // Cleared so that a second attempt, after a failed close below, does not delete the same
  // reference twice.
  channelParamArray = nullptr;
  // On failure channelOpen, env and closed stay as they are, so that a later close or the
  // destructor can try again.
  if (channelOpen && !CallManager("CloseSpeechChannel", "(I)V", nullptr, nullptr, 'V')) return false;
  channelOpen = false;
  env = nullptr;
  closed = true;
  return SetState(endState, true, __FILE__, __LINE__);
}

bool CNuVR::DoClose() { return CloseDevice(DEVSTATE_Closed); }
bool CNuVR::DoUnavailable() { return CloseDevice(DEVSTATE_Unavailable); }

bool CNuVR::AbortSpeechChannel() {
  jvalue args[1];
  args[0].i = GetTechIndex();
  return CallManager("AbortSpeechChannel", "(I)V", args, nullptr, 'V');
}

bool CNuVR::DoReset() {
  // Read before the abort, since the worker may leave Java while the abort runs. If it was inside,
  // its completion event sets Idle through OnNuVREvent; otherwise no event is due and the state is
  // set here.
  const bool wasInJava = inJvm;
  if (!AbortSpeechChannel()) return false;
  return wasInJava || SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// The owner thread's call of a NuVrSCMan method, by its result type: V, Z,
// I, F or S (a string into text).
bool CNuVR::CallManager(const char* name, const char* signature, const jvalue* args, jvalue* result, char type,
                        char* text, int size) {
  jvalue index[1];
  if (!args) {
    index[0].i = GetTechIndex();
    args = index;
  }
  jclass cls = nullptr;
  jmethodID method = nullptr;
  if (!jni.FindStatic(env, kNuManager, name, signature, &cls, &method)) return false;
  bool ok = false;
  switch (type) {
    case 'V': ok = jni.CallJavaStaticVoidMethod(env, cls, method, args); break;
    case 'Z': ok = jni.CallJavaStaticBooleanMethod(env, cls, method, &result->z, args); break;
    case 'I': ok = jni.CallJavaStaticIntMethod(env, cls, method, &result->i, args); break;
    case 'F': ok = jni.CallJavaStaticFloatMethod(env, cls, method, &result->f, args); break;
    default: ok = jni.CallJavaStaticStringMethod(env, cls, method, text, size, args); break;
  }
  // The owner thread stays attached, so its local references are not freed by a detach between
  // calls.
  env->DeleteLocalRef(cls);
  return ok;
}

// ---- sessions and recognitions ----

bool CNuVR::StartWorker(void (CNuVR::*body)(), int failCode, const char* failText) {
  // Assigning to a joinable std::thread would end the process, so the former worker is waited for
  // first. The caller blocks while that one is still busy.
  JoinWorker();
  try {
    worker = std::thread(body, this);
  } catch (const std::system_error&) {
    return NUSTORE(), Err(failCode, "%s", failText);
  }
  return true;
}

void CNuVR::JoinWorker() {
  if (worker.joinable()) worker.join();
}

void CNuVR::PostDone(bool result) {
  // After an abort request the end of the command is not announced. Worker bodies call this last,
  // because the handler of the event joins the thread.
  if (!abortRequested) CDev::StaticOnTechEvent(this, CNuVREvent(CNuVREvent::kCommandComplete, result));
}

bool CNuVR::DoStartSession() {
  // An open channel is kept and the command ends at once; otherwise true means only that the
  // worker has started, and PostDone brings the outcome.
  if (channelOpen) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  return StartWorker(&CNuVR::OpenChannelThread, 109, "Could not create OpenSpeechChannel thread");
}

bool CNuVR::DoEndSession() {
  // With no channel open there is nothing to close, and Java is not called.
  if (!channelOpen) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  return StartWorker(&CNuVR::CloseChannelThread, 110, "Could not create CloseSpeechChannel thread");
}

// A worker that cannot attach still ends its command, with failure.
void CNuVR::OpenChannelThread() {
  JNIEnv* w = nullptr;
  if (!javavm::AttachWorker(&w)) {
    NUSTORE(), Err(113, "Could not attach OpenSpeechChannel thread to JavaVM");
    return PostDone(false);
  }
  // Marks the stretch in which the worker may be inside Java; DoReset and the destructor read it
  // to decide how to stop the device.
  inJvm = true;
  jclass cls = nullptr;
  jmethodID method = nullptr;
  jboolean opened = JNI_FALSE;
  bool ok = jni.FindStatic(w, kNuManager, "OpenSpeechChannel", "(I[Ljava/lang/String;)Z", &cls, &method);
  if (ok) {
    jvalue args[2];
    args[0].i = GetTechIndex();
    args[1].l = channelParamArray;
    ok = jni.CallJavaStaticBooleanMethod(w, cls, method, &opened, args);
    w->DeleteLocalRef(cls);
  }
  // A call that works but answers false is a refusal by the manager, so it gets error 43 of its
  // own.
  if (ok && !opened) ok = (NUSTORE(), Err(43, "Could not open SpeechChannel"));
  // Set before the completion is posted, so that a recognition started on that event finds the
  // channel open.
  if (ok) channelOpen = true;
  inJvm = false;
  // The thread detaches before it announces its end; a failed detach is reported but does not turn
  // the result into a failure.
  if (!javavm::DetachWorker()) NUSTORE(), Err(115, "Could not detach OpenSpeechChannel thread from JavaVM");
  PostDone(ok);
}

void CNuVR::CloseChannelThread() {
  JNIEnv* w = nullptr;
  if (!javavm::AttachWorker(&w)) {
    NUSTORE(), Err(116, "Could not attach CloseSpeechChannel thread to JavaVM");
    return PostDone(false);
  }
  inJvm = true;
  jclass cls = nullptr;
  jmethodID method = nullptr;
  bool ok = jni.FindStatic(w, kNuManager, "CloseSpeechChannel", "(I)V", &cls, &method);
  if (ok) {
    jvalue args[1];
    args[0].i = GetTechIndex();
    ok = jni.CallJavaStaticVoidMethod(w, cls, method, args);
    w->DeleteLocalRef(cls);
  }
  // After a failed close the channel still counts as open, so DoEndSession or CloseDevice will try
  // to close it again.
  if (ok) channelOpen = false;
  inJvm = false;
  if (!javavm::DetachWorker()) NUSTORE(), Err(118, "Could not detach CloseSpeechChannel thread from JavaVM");
  PostDone(ok);
}

// Replaces %m by the minimum, %M by the maximum and %% by one percent sign; anything else, also a
// lone % at the end, is copied. "len=%m-%M 100%%" with 3 and 7 becomes "len=3-7 100%".
bool CNuVR::ExpandParamTemplate(const char* pattern, int minimum, int maximum, char* out, int size) {
  std::string text;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && (p[1] == 'm' || p[1] == 'M' || p[1] == '%')) {
      text += p[1] == 'm' ? std::to_string(minimum) : p[1] == 'M' ? std::to_string(maximum) : "%";
      ++p;
    } else {
      text += *p;
    }
  }
  // The terminating zero needs a place too: with a size of 8, seven characters fit and eight fail.
  // On failure out is left untouched.
  if (static_cast<int>(text.size()) >= size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// The kind indexes both the templates and the object names, so it has to be one that
// ReadTechProfile filled with an object.
bool CNuVR::StartKind(int kind, int minimum, int maximum) {
  char params[kTextSize];
  if (!ExpandParamTemplate(paramsTemplate[kind], minimum, maximum, params, sizeof params))
    return NUSTORE(), Err(7, "Resulting parameter string was too long");
  return Recognize(objectName[kind], params);
}

// The grammar text is used as the name of the speech object, null as an empty name. There are no
// digit limits here, so %m and %M both become 0.
bool CNuVR::DoPlayAndRecogGrammar(const char* grammar, const char*) {
  char params[kTextSize];
  if (!ExpandParamTemplate(paramsTemplate[kGrammarKind], 0, 0, params, sizeof params))
    return NUSTORE(), Err(7, "Resulting parameter string was too long");
  return Recognize(grammar ? grammar : "", params);
}

bool CNuVR::Recognize(const char* object, const char* params) {
  if (!channelOpen) return NUSTORE(), Err(52, "VR Session must be started before recognition");
  // Copied into members because the worker reads them after this call has returned, when the
  // caller's local params buffer is gone. Longer texts are cut to the size of the members.
  std::snprintf(curObject, sizeof curObject, "%s", object);
  std::snprintf(curParams, sizeof curParams, "%s", params);
  return StartWorker(&CNuVR::RecognitionThread, 44, "Could not create SpeechObject thread");
}

void CNuVR::RecognitionThread() {
  JNIEnv* w = nullptr;
  if (!javavm::AttachWorker(&w)) {
    NUSTORE(), Err(45, "Could not attach InvokeSpeechObject thread to JavaVM");
    return PostDone(false);
  }
  inJvm = true;
  const bool ok = InvokeSpeechObject(w);
  inJvm = false;
  if (!javavm::DetachWorker()) NUSTORE(), Err(49, "Could not detach SpeechObject thread from JavaVM");
  PostDone(ok);
}

// Tells the channel which time slot to listen to, builds the parameter words as a Java array and
// runs the speech object. It is called on the worker, so every JNI call goes through w. The
// returned code is left in resultCode for OnNuVREvent.
bool CNuVR::InvokeSpeechObject(JNIEnv* w) {
  if (!proxyMedia) return NUSTORE(), Err(58, "NULL Proxy Media Dev");
  jclass manager = nullptr;
  jmethodID setParam = nullptr;
  if (jni.FindStatic(w, kNuManager, "SetStringParam", "(ILjava/lang/String;Ljava/lang/String;)Z", &manager, &setParam)) {
    jvalue args[3];
    args[0].i = GetTechIndex();
    args[1].l = w->NewStringUTF(kListenSlot);
    // The slot is read anew for each recognition, so the engine gets the one the media device has
    // now. A failure to set it does not end the recognition.
    args[2].l = w->NewStringUTF(std::to_string(proxyMedia->GetListenSlot()).c_str());
    jboolean set = JNI_FALSE;
    if (args[1].l && args[2].l) jni.CallJavaStaticBooleanMethod(w, manager, setParam, &set, args);
    w->DeleteLocalRef(args[1].l);
    w->DeleteLocalRef(args[2].l);
    w->DeleteLocalRef(manager);
  }
  jclass cls = nullptr;
  jmethodID invoke = nullptr;
  if (!jni.FindStatic(w, "NuVrSOMan", "InvokeSpeechObject", "(ILjava/lang/String;[Ljava/lang/String;)I", &cls, &invoke))
    return false;
  std::vector<std::string> words;
  std::istringstream in(curParams);
  // Splits at white space; words beyond kMaxWords are dropped. The size is tested before the next
  // word is read.
  for (std::string word; words.size() < kMaxWords && in >> word;) words.push_back(word);
  // An empty text still gives an array of one empty string, never one of length zero.
  if (words.empty()) words.emplace_back();
  jclass stringClass = w->FindClass("java/lang/String");
  jobjectArray array = stringClass ? w->NewObjectArray(static_cast<jsize>(words.size()), stringClass, nullptr) : nullptr;
  bool ok = array != nullptr;
  if (!ok) NUSTORE(), Err(47, "Could not allocate jstring");
  for (std::size_t i = 0; ok && i < words.size(); ++i) {
    jstring word = w->NewStringUTF(words[i].c_str());
    if (!word) {
      ok = (NUSTORE(), Err(47, "Could not allocate jstring"));
      break;
    }
    w->SetObjectArrayElement(array, static_cast<jsize>(i), word);
    // The array keeps its own reference to the word. Releasing the local one in each pass stops
    // them from piling up with many parameters.
    w->DeleteLocalRef(word);
    // Storing an element can raise an exception, which has to be cleared before further JNI calls
    // are made.
    if (w->ExceptionCheck()) {
      w->ExceptionDescribe();
      w->ExceptionClear();
      ok = (NUSTORE(), Err(102, "Exception raised by Java method"));
    }
  }
  jstring object = ok ? w->NewStringUTF(curObject) : nullptr;
  if (ok && !object) ok = (NUSTORE(), Err(48, "Could not allocate jstring"));
  // Last look at the flag before Java takes over: an abort that came during the preparation skips
  // the call. ok stays true then, but PostDone posts nothing while the flag is set.
  if (ok && !abortRequested) {
    jvalue args[3];
    args[0].i = GetTechIndex();
    args[1].l = object;
    args[2].l = array;
    jint code = -1;
    ok = jni.CallJavaStaticIntMethod(w, cls, invoke, &code, args);
    // Written by the worker and read by OnNuVREvent only after its join, so the two do not meet.
    if (ok) resultCode = code;
  }
  // A failed allocation leaves an exception pending; it is cleared so that the thread does not
  // carry it into the detach.
  if (w->ExceptionCheck()) w->ExceptionClear();
  w->DeleteLocalRef(object);
  w->DeleteLocalRef(array);
  w->DeleteLocalRef(stringClass);
  w->DeleteLocalRef(cls);
  return ok;
}

// ---- events ----

bool CNuVR::DoEventNotify(const CEvent& event) {
  const auto* e = dynamic_cast<const CNuVREvent*>(&event);
  if (!e) return NUSTORE(), Err(50, "Unknown Event type");
  return OnNuVREvent(*e);
}

bool CNuVR::OnNuVREvent(const CNuVREvent& event) {
  // Waits for the worker that posted the event, which makes its result code final before it is
  // read below.
  JoinWorker();
  if (event.type != CNuVREvent::kCommandComplete) return NUSTORE(), Err(51, "Unknown NuVREvent type %d", event.type);
  // Opening and closing a session also end here; for them resultCode means nothing and the event's
  // own result decides.
  if (GetState() != DEVSTATE_Recognizing) return SetState(DEVSTATE_Idle, event.result, __FILE__, __LINE__);
  // The Java call itself has worked when such a code arrives, so event.result may be true. Codes 4
  // and 10 still end the recognition as failed, each with its own error; other codes leave the
  // decision to event.result.
  if (resultCode == 4) {
    NUSTORE(), Err(63, "Maximum errors exceeded during recognition");
    return SetState(DEVSTATE_Idle, false, __FILE__, __LINE__);
  }
  if (resultCode == 10) {
    NUSTORE(), Err(64,
                   "Internal error during recognition.  Please check to ensure the SpeechObject exists and has "
                   "been added to your CLASSPATH environmental variable.");
    return SetState(DEVSTATE_Idle, false, __FILE__, __LINE__);
  }
  return SetState(DEVSTATE_Idle, event.result, __FILE__, __LINE__);
}

// ---- refusals ----

bool CNuVR::DoListen(TECHTYPE, int) { return NUSTORE(), Err(5, "CNuVr::DoListen() is not supported"); }
bool CNuVR::DoUnlisten() { return NUSTORE(), Err(6, "CNuVr::DoUnlisten() is not supported"); }
bool CNuVR::DoPlayAndRecogUser(const char*, const char*) {
  return NUSTORE(), Err(56, "PlayAndRecogUser is not supported by NuVR");
}
bool CNuVR::DoRecogForm(const char*) { return NUSTORE(), Err(8, "PlayAndRecogForm is not supported by NuVR"); }
bool CNuVR::DoDisableWordSpotting() { return NUSTORE(), Err(9, "Not supported"); }
bool CNuVR::DoEnableWordSpotting(const char*) { return NUSTORE(), Err(10, "Not supported"); }
bool CNuVR::DoGetWordCount(int, int*) { return NUSTORE(), Err(16, "Not supported"); }
bool CNuVR::DoGetWordId(int, int, int*) { return NUSTORE(), Err(17, "Not supported"); }
bool CNuVR::DoGetWordStr(int, int, char*, int, int*) { return NUSTORE(), Err(18, "Not supported"); }
bool CNuVR::DoGetWordScore(int, int, int*) { return NUSTORE(), Err(19, "Not supported"); }
bool CNuVR::DoGetFieldValue(const char*, char*, int, int*) { return NUSTORE(), Err(20, "Not supported"); }

// ---- results: one hypothesis ----

bool CNuVR::GetResultString(char* buffer, int size) {
  return CallManager("GetResultString", "(I)Ljava/lang/String;", nullptr, nullptr, 'S', buffer, size);
}

// The engine's result is a single string, so the count is 1 when it has text and 0 when it is
// empty.
bool CNuVR::DoGetHypoCount(int* count) {
  char text[kTextSize] = {};
  if (!GetResultString(text, sizeof text)) return false;
  *count = *text ? 1 : 0;
  return true;
}

bool CNuVR::DoGetHypoScore(int hypo, int* score) {
  // Hypotheses count from 1, and there is at most one. An index other than 1 gives error 11; index
  // 1 with an empty result gives error 12.
  if (hypo != 1) return NUSTORE(), Err(11, "Hypothesis index out of range");
  char text[kTextSize] = {};
  if (!GetResultString(text, sizeof text)) return false;
  if (!*text) return NUSTORE(), Err(12, "Hypothesis index out of range");
  jvalue value{};
  if (!CallManager("GetResultConfidenceScore", "(I)I", nullptr, &value, 'I')) return false;
  // A negative score is replaced by the channel's rejection threshold: a score of -1 with a
  // threshold of 45 returns 45. The arguments are listed in full because GetIntParam takes a name
  // after the index.
  if (value.i < 0) {
    jvalue args[2];
    args[0].i = GetTechIndex();
    args[1].l = env->NewStringUTF("rec.ConfidenceRejectionThreshold");
    const bool ok = args[1].l && CallManager("GetIntParam", "(ILjava/lang/String;)I", args, &value, 'I');
    // Released before ok is tested, so that the failing path does not keep the string.
    env->DeleteLocalRef(args[1].l);
    if (!ok) return false;
  }
  *score = value.i;
  return true;
}

bool CNuVR::DoGetHypoStr(int hypo, char* buffer, int size, int*) {
  if (hypo != 1) return NUSTORE(), Err(14, "Hypothesis index out of range");
  if (!GetResultString(buffer, size)) return false;
  // The size is tested first, since a buffer of size 0 has no character to look at; that case
  // succeeds without telling whether there was a result.
  if (size > 0 && !*buffer) return NUSTORE(), Err(15, "Hypothesis index out of range");
  return true;
}

// CNuTTS: the voice channel it watches, the speak thread, digit stops.
#include "nutts.h"

#include <cstring>

#include "srlevent.h"
#include "vendor/voice.h"
#include "velim/devfactory.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/filestream.h"
#include "velim/profile.h"
#include "velim/routerinfo.h"
#include "velim/stream.h"
#include "velim/stringstream.h"

// Notes the source and line for the Err or ApiErr that follows; the comma form lets one return or
// assignment both report an error and take its value, false.
#define TTSSTORE() ErrStore("NuTTS", __LINE__)

namespace {

DevClassRegistration<CNuTTS> nuTTSRegistration;

constexpr int kSrlTypes[] = {TDX_CST};
// Without DM_DIGITS the channel would send no DE_DIGITS events, and no digit could stop a speech.
constexpr unsigned kEventMask = 0x59 | DM_DIGITS;
constexpr const char* kManager = "NuVrSCMan";

void OnSrl(void* user, const CSrlEvent& event) { CDev::StaticOnTechEvent(static_cast<CDev*>(user), event); }

}  // namespace

// Filled by position in the order of JniCodes: seven wrappers, then four array and expansion codes
// and the length limit. So 21 is findClass.noEnv, 22 findClass.notFound and 39 expansionOverflow;
// a number out of place would report the wrong failure. The zeros stand in notFound of the void,
// boolean, int and float calls.
const JniCodes CNuTTS::kCodes = {
    {21, 89, 90, 22, 91, 92, 93}, {23, 94, 95, 24, 96, 97, 98}, {25, 26, 73, 0, 74, 75, 76},
    {27, 28, 77, 0, 78, 79, 80},  {29, 30, 81, 0, 82, 83, 84},  {31, 32, 85, 0, 86, 87, 88},
    {33, 34, 99, 35, 100, 101, 102}, 40, 41, 72, 39, 2047,
};

bool CNuTTS::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

bool CNuTTS::GetStreamHandleFactory(CStreamHandleFactory**) {
  return TTSSTORE(), Err(60, "CNuTTS::GetStreamHandleFactory() is not supported");
}

CNuTTS::CNuTTS() : jni(*this, "NuTTS", kCodes) { ResetMembers(); }

// Destroying a joinable std::thread ends the process, so the speaker is joined here, after an
// abort so that the join need not wait for the whole text. The channel closes last because the
// thread passes channelParamArray to Java.
CNuTTS::~CNuTTS() {
  if (GetState() != DEVSTATE_Idle && speaker.joinable()) AbortSpeechChannel();
  JoinSpeaker();
  CloseChannel();
}

// Clearing opened turns CloseChannel into a no-op, so an open channel has to be closed beforehand,
// as DoUnavailable does. A textLength of -1 means that there is no completed speech to count.
void CNuTTS::ResetMembers() {
  text.clear();
  textLength = -1;
  termDigits[0] = '\0';
  opened = personalitySet = false;
  resourceName.clear();
}

void CNuTTS::JoinSpeaker() {
  if (speaker.joinable()) speaker.join();
}

bool CNuTTS::DoOpen() {
  CTechProfile profile;
  int needed = 0;
  // The steps depend on each other: the parameter array needs the text read here, the name found
  // by OpenChannel and the env set by Attach.
  if (!profile.GetTechStr(TECHTYPE_NuVR, REGID_NuanceSpeechChannelParams, channelParams, kParamsSize, &needed))
    return false;
  if (!OpenChannel() || !javavm::Attach(&env, "NuTTS") ||
      !jni.BuildSpeechChannelParams(env, dialogicName, channelParams, &channelParamArray)) {
    CloseChannel();
    return false;
  }
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CNuTTS::OpenChannel() {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  if (!GetDependentServerTech(&tech, &index)) return false;
  if (tech != TECHTYPE_R4DxMedia)
    return TTSSTORE(), Err(48, "NuTTS requires R4DxMedia Proxy Server but received %s.", StripPrefix(TechTypeToStr(tech)));
  int needed = 0;
  if (!CDevMgr::GetDevStrTech(tech, index, REGID_DialogicDevName, dialogicName, kNameSize, &needed)) {
    // A needed size above kNameSize tells a name that does not fit from other failures: one
    // needing 40 bytes against 32 gives error 49, the others just return false.
    if (needed > kNameSize) return TTSSTORE(), Err(49, "Devicey name too long, must be < %d", kNameSize);
    return false;
  }
  voiceHandle = dx_open(dialogicName, 0);
  if (voiceHandle == -1) return TTSSTORE(), ApiErr(50);
  // Set as soon as the handle exists, so that CloseChannel in DoOpen also releases it when
  // attaching the handler or setting the mask fails.
  opened = true;
  if (!srl.Attach(&OnSrl, this, voiceHandle, kSrlTypes, 1)) return false;
  if (dx_setevtmsk(voiceHandle, kEventMask) != 0) return TTSSTORE(), ApiErr(51);
  return true;
}

// Callers join the speaker first, since the array released here is the one it hands to
// OpenSpeechChannel. Events are detached before the handle they belong to is closed.
void CNuTTS::CloseChannel() {
  if (!opened) return;
  opened = false;
  CJniCalls::DeleteArray(env, channelParamArray);
  channelParamArray = nullptr;
  srl.Detach();
  dx_close(voiceHandle);
  voiceHandle = -1;
}

bool CNuTTS::DoClose() {
  // A speech still running is waited for here, not aborted as in DoUnavailable.
  JoinSpeaker();
  personalitySet = false;
  CloseChannel();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CNuTTS::DoAvailable() {
  ResetMembers();
  return DoOpen();
}

bool CNuTTS::DoUnavailable() {
  if (GetState() != DEVSTATE_Idle) AbortSpeechChannel();
  JoinSpeaker();
  personalitySet = false;
  CloseChannel();
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

// Runs on the owner thread, because env is valid only there. The tech index names the same channel
// that SpeakInJava opened. The class reference is deleted by hand, since a thread that stays
// attached would otherwise collect one with each abort.
bool CNuTTS::AbortSpeechChannel() {
  jclass cls = nullptr;
  jmethodID method = nullptr;
  if (!jni.FindStatic(env, kManager, "AbortSpeechChannel", "(I)V", &cls, &method)) return false;
  jvalue args[1];
  args[0].i = GetTechIndex();
  const bool ok = jni.CallJavaStaticVoidMethod(env, cls, method, args);
  env->DeleteLocalRef(cls);
  return ok;
}

// The speak thread's message 0 later finds the device Idle and is ignored.
bool CNuTTS::StopSpeech() {
  // Marks the speech as interrupted, so that DoGetSpeakElapsedChars refuses to give a length for
  // it.
  textLength = -1;
  if (!AbortSpeechChannel()) return false;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CNuTTS::DoListen(TECHTYPE tech, int index) {
  return TTSSTORE(), Err(52, "CNuTTS::DoListen(%s, %d) is not supported", StripPrefix(TechTypeToStr(tech)), index);
}

bool CNuTTS::DoUnlisten() { return TTSSTORE(), Err(53, "CNuTTS::DoUnlisten() is not supported"); }

bool CNuTTS::OnMediaCommandComplete(bool) {
  return TTSSTORE(), Err(54, "CNuTTS::OnMediaCommandComplete() is not supported");
}

bool CNuTTS::DoSetPersonality(int n) {
  // Stays false if the profile has no such entry; resourceName then keeps its former value. The
  // name takes effect with the next speech, when SpeakInJava sends it to the channel.
  personalitySet = false;
  char name[kResourceSize] = {};
  int needed = 0;
  if (!GetTechSubStr(REGID_Personalities, n, REGID_NuTTSResourceName, name, sizeof name, &needed)) return false;
  resourceName = name;
  personalitySet = true;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// ---- speaking ----

bool CNuTTS::ChooseSpeakMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat) {
  *handle = *memory = *convert = false;
  // Other kinds of stream succeed with all three flags false, so no mode is chosen for them.
  if (!dynamic_cast<CFileStream*>(stream) && !dynamic_cast<CStringStream*>(stream)) return true;
  *memory = true;
  CDataFormat format;
  long length = 0;
  if (!stream->GetFormat(&format) || !stream->GetLength(&length, UNITS_Bytes)) return false;
  textLength = length;
  // Text in another coding is to be converted to 8-bit ASCII and is counted at two bytes a
  // character: 200 bytes give a textLength of 100. DoSpeakMemory later reads that many bytes from
  // the stream.
  if (format.GetCoding() != CODING_ASCII) {
    *convert = true;
    deviceFormat.Set(CODING_ASCII, format.GetSamplesPerSecond(), 8, format.GetChannelCount());
    textLength = length / 2;
  }
  return true;
}

bool CNuTTS::DoSpeakHandle(const char*) { return TTSSTORE(), Err(58, "CNuTTS::DoSpeakHandle() is not supported"); }

bool CNuTTS::DoSpeakMemory(const char* digits) {
  // Copied because digits arrive long after this call returns. Null becomes an empty set, which no
  // digit matches; beyond 63 characters the set is cut.
  std::snprintf(termDigits, sizeof termDigits, "%s", digits ? digits : "");
  CStream* stream = nullptr;
  if (!GetStream(&stream)) return false;
  // The previous speaker reads and clears text, so it has to be gone before text is filled again.
  // Assigning to speaker while it is still joinable would also end the process.
  JoinSpeaker();
  const long length = textLength < 0 ? 0 : textLength.load();
  text.assign(static_cast<std::size_t>(length), '\0');
  long read = 0;
  bool end = false;
  if (!stream->Read(text.data(), length, length, &read, &end)) return text.clear(), false;
  // The stream may give less than was asked for; without the resize the zero filling would remain
  // at the end.
  text.resize(static_cast<std::size_t>(read));
  try {
    // Returning true means only that the speech has started; its result comes later as
    // kSpeechDone.
    speaker = std::thread(&CNuTTS::SpeakThread, this);
  } catch (const std::system_error&) {
    return TTSSTORE(), Err(66, "Could not create Speak thread");
  }
  return true;
}

// Posts kSpeechDone whether or not the speech worked, even when the thread cannot attach, since a
// device left without it would stay in Speaking. A failed detach is reported but does not change
// the result.
void CNuTTS::SpeakThread() {
  JNIEnv* w = nullptr;
  bool ok = javavm::AttachWorker(&w);
  if (!ok) {
    TTSSTORE(), Err(67, "Could not attach Speak thread to JavaVM");
  } else {
    ok = SpeakInJava(w);
    if (!javavm::DetachWorker()) TTSSTORE(), Err(71, "Could not detach Speak thread from JavaVM");
  }
  // Cleared before the message is posted, as the owner may start the next speech once it has it.
  text.clear();
  PostTechMsg(kSpeechDone, ok ? 0 : 1, 0);
}

// Opens the channel, sets the voice, speaks and closes, with ok carrying the first failure past
// the later steps. It uses the worker's own w, not env, since a JNIEnv belongs to one thread;
// channelParamArray can cross threads because it is a global reference.
bool CNuTTS::SpeakInJava(JNIEnv* w) {
  jclass cls = nullptr;
  jmethodID open = nullptr, set = nullptr, speak = nullptr, close = nullptr;
  if (!jni.FindStatic(w, kManager, "OpenSpeechChannel", "(I[Ljava/lang/String;)Z", &cls, &open)) return false;
  jvalue args[3];
  args[0].i = GetTechIndex();
  args[1].l = channelParamArray;
  jboolean done = JNI_FALSE;
  bool ok = jni.CallJavaStaticBooleanMethod(w, cls, open, &done, args);
  // The call can work and still answer false; the wrapper has reported nothing then, so the
  // refusal gets its own error.
  if (ok && !done) ok = (TTSSTORE(), Err(43, "Could not open SpeechChannel"));
  // Kept apart from ok so that a channel that was opened is closed again even when setting the
  // voice or speaking fails.
  const bool channelOpened = ok;
  if (ok && jni.FindJavaMethod(w, &set, cls, "SetStringParam", "(ILjava/lang/String;Ljava/lang/String;)Z")) {
    args[1].l = w->NewStringUTF("tts.ResourceName");
    args[2].l = w->NewStringUTF(resourceName.c_str());
    if (!args[1].l || !args[2].l) {
      ok = (TTSSTORE(), Err(46, "Could not allocate jstring"));
    } else if (jni.CallJavaStaticBooleanMethod(w, cls, set, &done, args) && !done) {
      ok = (TTSSTORE(), Err(103, "Could not set string parameter %s to %s", "tts.ResourceName", resourceName.c_str()));
    }
    w->DeleteLocalRef(args[1].l);
    w->DeleteLocalRef(args[2].l);
  } else {
    ok = false;
  }
  if (ok && jni.FindJavaMethod(w, &speak, cls, "Speak", "(ILjava/lang/String;)Z")) {
    // NewStringUTF reads up to the first zero byte, so text after an embedded zero would not be
    // spoken.
    args[1].l = w->NewStringUTF(text.c_str());
    if (!args[1].l)
      ok = (TTSSTORE(), Err(69, "Could not allocate jstring"));
    else if (!jni.CallJavaStaticBooleanMethod(w, cls, speak, &done, args) || !done)
      ok = (TTSSTORE(), Err(70, "Error during speech"));
    w->DeleteLocalRef(args[1].l);
  } else {
    ok = false;
  }
  // args[0] still holds the tech index, the one argument that (I)V reads. The outcome of closing
  // leaves ok as it was.
  if (channelOpened && jni.FindJavaMethod(w, &close, cls, "CloseSpeechChannel", "(I)V"))
    jni.CallJavaStaticVoidMethod(w, cls, close, args);
  w->DeleteLocalRef(cls);
  return ok;
}

bool CNuTTS::OnTechMsg(int n, WPARAM wParam, LPARAM) {
  if (n == kSpeechDone) {
    // The thread posts this message as its last act, so the join is short.
    JoinSpeaker();
    const DEVSTATE state = GetState();
    // A stopped speech has already gone Idle, and its late message must not set the state or
    // result again.
    if (state != DEVSTATE_Speaking && state != DEVSTATE_Aborting) return true;
    return SetState(DEVSTATE_Idle, wParam == 0, __FILE__, __LINE__);
  }
  if (n == kDigitStop) {
    // Unlike StopSpeech this leaves the state alone: the aborted Speak returns, and the speaker's
    // kSpeechDone then brings the device to Idle.
    textLength = -1;
    return AbortSpeechChannel();
  }
  return TTSSTORE(), Err(55, "CNuTTS::OnTechMsg received an unknown tech msg %d", n);
}

bool CNuTTS::DoEventNotify(const CEvent& event) {
  const auto* srlEvent = dynamic_cast<const CSrlEvent*>(&event);
  if (!srlEvent) return TTSSTORE(), Err(56, "Unknown Event type");
  return OnSrlEvent(*srlEvent);
}

bool CNuTTS::OnSrlEvent(const CSrlEvent& event) {
  if (event.Type != TDX_CST) return true;
  // The length is checked before the copy, which would otherwise read past the end of a short
  // event.
  if (event.Length < static_cast<int>(sizeof(DX_CST)))
    return TTSSTORE(), Err(57, "Event data does not match DX_CST structure: %ld bytes of data < sizeof(DX_CST)",
                           static_cast<long>(event.Length));
  DX_CST cst;
  std::memcpy(&cst, event.Data, sizeof cst);
  const char digit = static_cast<char>(cst.cst_data & 0xFF);
  // The test for a non-zero digit is needed because strchr also finds the terminating zero. With
  // termDigits "#*", '#' posts a stop and '5' does nothing.
  if (cst.cst_event == DE_DIGITS && GetState() == DEVSTATE_Speaking && digit && std::strchr(termDigits, digit))
    PostTechMsg(kDigitStop, 0, 0);
  return true;
}

bool CNuTTS::DoGetSpeakElapsedChars(long* chars) {
  // Of a completed speech the whole length is returned, as ChooseSpeakMode counted it; -1 stands
  // for none yet or an interrupted one.
  if (textLength == -1 || GetState() == DEVSTATE_Speaking)
    return TTSSTORE(), Err(61,
                           "Vocalizer does not support the dynamic retrieval of the amount of text that has been "
                           "spoken.  This function is only supported once speech has been completed without "
                           "interruption.");
  *chars = textLength;
  return true;
}

bool CNuTTS::DoGetSpeed(int*) {
  return TTSSTORE(), Err(62, "Nuance Vocalizer does not support the querying of a TTS Server's default speed.");
}

bool CNuTTS::DoSetSpeed(int) {
  return TTSSTORE(), Err(63,
                         "Nuance Vocalizer does not support the dynamic modification of a TTS Server's default "
                         "speed.  Set the default speed of the TTS Server at the command-line when you start it or "
                         "use markup tags to modify the rate from its default.");
}

bool CNuTTS::DoGetVolume(int*) {
  return TTSSTORE(), Err(64, "Nuance Vocalizer does not support the querying of a TTS Server's default volume.");
}

bool CNuTTS::DoSetVolume(int) {
  return TTSSTORE(), Err(65,
                         "Nuance Vocalizer does not support the dynamic modification of a TTS Server's default "
                         "volume.  Set the default volume of the TTS Server at the command-line when you start it "
                         "or use markup tags to modify the volume from its default.");
}

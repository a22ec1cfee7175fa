// CNu8VR: opening, closing, the course of a recognition and its events.
#include "nu8vr.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "nu8vrresult.h"
#include "nu8vrspeechchan.h"
#include "r4dxmedia.h"
#include "r4streamhandle.h"
#include "sharedboard.h"
#include "srlevent.h"
#include "vendor/voice.h"
#include "velim/cvtstream.h"
#include "velim/devfactory.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/filestream.h"
#include "velim/handlefactory.h"
#include "velim/nuvrevent.h"
#include "velim/routerinfo.h"

// Runs just ahead of Err in a comma expression, so the source name and line are recorded first and
// the expression takes Err's value.
#define VRSTORE() ErrStore("Nu8Vr", __LINE__)

namespace {

DevClassRegistration<CNu8VR> nu8VRRegistration;

// AttachMedia subscribes to this one event type, and OnSrlEvent passes over anything else.
constexpr int kSrlTypes[] = {TDX_CST};
// DM_DIGITS makes the board report dialled digits as TDX_CST events. Without it no terminating
// digit would reach OnSrlEvent.
constexpr unsigned kEventMask = 0x59 | DM_DIGITS;
constexpr const char* kListenSlot = "audio.Dialogic_Orvel.ListenToTimeSlot";

// The user pointer is the device that AttachMedia registered. Board events and the events of
// PostRecognitionDone enter through the same StaticOnTechEvent call, and DoEventNotify tells them
// apart.
void OnSrl(void* user, const CSrlEvent& event) { CDev::StaticOnTechEvent(static_cast<CDev*>(user), event); }

}  // namespace

// The factory is a function-local static, built at the first call and shared by all devices of the
// class, so a caller must not delete it.
bool CNu8VR::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

bool CNu8VR::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

bool CNu8VR::GetStreamHandleFactory(CStreamHandleFactory** out) {
  // One factory serves all devices and lives until the process ends; the caller gets a pointer but
  // no ownership.
  static TStreamHandleListFactory<CR4StreamHandle> factory;
  *out = &factory;
  return true;
}

CNu8VR::CNu8VR() { ResetState(); }

CNu8VR::~CNu8VR() {
  // closed turns false only at the end of a successful DoOpen, so a device that was never opened
  // or is already closed skips the release.
  if (!closed) ReleaseSpeechChannel();
}

void CNu8VR::ResetState() {
  dialogicName[0] = '\0';
  closed = true;
  proxyMedia = nullptr;
  // The shared null channel stands in while no real one is open, so the other methods call
  // speechChan without testing for nullptr.
  speechChan = CNu8VrSpeechChanMgr::GetNullSpeechChan();
  paramName[0] = textResultFormat[0] = stopDigits[0] = '\0';
}

// ---- open and close ----

bool CNu8VR::DoOpen() {
  // The profile comes first because OpenSpeechChannel needs channelParams, and the media because
  // it needs dialogicName. If the speech channel fails, the media attachment is undone and closed
  // stays true.
  if (!LoadProfileParams() || !AttachMedia()) return false;
  if (!OpenSpeechChannel()) return DetachMedia(), false;
  closed = false;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CNu8VR::LoadProfileParams() {
  int needed = 0;
  // The grammar identifiers must be consecutive and in the order of the rows: offset 0 is the
  // yes/no grammar and offset 9 the money grammar, as the DoPlayAndRecog methods index them.
  for (int k = 0; k < kKinds; ++k)
    if (!GetTechStr(static_cast<REGID>(REGID_NuanceYesNoGrammar + k), grammar[k], kGrammarSize, &needed)) return false;
  return GetTechStr(REGID_NuanceSpeechChannelParams, channelParams, kParamSize, &needed);
}

// Finds the proxy media device, takes its voice device name, opens the shared voice device under
// that name, hooks its events and finally fetches the proxy object for its listen slot.
bool CNu8VR::AttachMedia() {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  if (!GetDependentServerTech(&tech, &index)) return false;
  if (tech != TECHTYPE_R4DxMedia)
    return VRSTORE(), Err(1, "NuVr requires R4DxMedia Proxy Server but received %s.", StripPrefix(TechTypeToStr(tech)));
  int needed = 0;
  if (!CDevMgr::GetDevStrTech(tech, index, REGID_DialogicDevName, dialogicName, kNameSize, &needed)) {
    // A needed size above the buffer tells a name that is too long from other failures, which
    // return false without a message here.
    if (needed > kNameSize) return VRSTORE(), Err(2, "Device name too long, must be < %d", kNameSize);
    return false;
  }
  CSharedDevice* shared = nullptr;
  int handle = -1;
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, dialogicName, &shared) || !shared->GetHandle(&handle)) return false;
  // Set before the first step that can fail with the device held, so that DetachMedia knows it has
  // a shared device to close.
  voiceShared = true;
  if (!srlDev.Attach(&OnSrl, this, handle, kSrlTypes, 1)) return DetachMedia(), false;
  if (dx_setevtmsk(handle, kEventMask) != 0) {
    DetachMedia();
    return VRSTORE(), ApiErr(21);
  }
  CDev* server = nullptr;
  if (!GetDependentServer(&server)) return DetachMedia(), false;
  // The check above looked at the configured technology; this one looks at the object itself, and
  // the cast gives null for a server of another class.
  proxyMedia = dynamic_cast<CR4DxMedia*>(server);
  if (!proxyMedia) return DetachMedia(), VRSTORE(), Err(5, "Cannot find Proxy R4DxMedia Dev");
  return true;
}

// Events are detached before the shared device is closed. voiceShared lets the Close happen once
// per attachment, so a repeated call does not close it again.
void CNu8VR::DetachMedia() {
  srlDev.Detach();
  CSharedDevice* shared = nullptr;
  if (voiceShared && CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, dialogicName, &shared)) shared->Close();
  voiceShared = false;
}

// Splits at blanks only, so a tab stays inside its parameter. "a=1  b=2 " gives "a=1" and "b=2";
// an empty or all-blank text gives an empty list and false.
bool CNu8VR::SplitParams(const char* text, std::vector<std::string>* list) {
  list->clear();
  for (const char* p = text; *p;) {
    while (*p == ' ') ++p;
    const char* end = std::strchr(p, ' ');
    if (!end) end = p + std::strlen(p);
    // After trailing blanks p stands on the terminator and end equals p, so no empty parameter is
    // added and the loop ends.
    if (end > p) list->emplace_back(p, end);
    p = end;
  }
  return !list->empty();
}

// "%NAME%" becomes NAME, and then the variable's value when it is set.
bool CNu8VR::ExpandEnvParams(std::vector<std::string>* list) {
  for (std::string& token : *list) {
    // The length test leaves "%%" alone, since no name stands between its signs. Only a whole
    // token is expanded, not a %NAME% inside a longer one.
    if (token.size() <= 2 || token.front() != '%' || token.back() != '%') continue;
    token = token.substr(1, token.size() - 2);
    // The value replaces the token as it stands. Blanks in it do not split it again, so one
    // variable supplies one parameter.
    if (const char* value = std::getenv(token.c_str())) token = value;
  }
  return !list->empty();
}

// Builds the parameter list in two stages: what the manager's common configuration may hold, then
// what belongs to this channel alone.
bool CNu8VR::OpenSpeechChannel() {
  if (!speechChan->IsNull()) return VRSTORE(), Err(20, "SpeechChannel already initialised");
  try {
    std::vector<std::string> list;
    if (!SplitParams(channelParams, &list) || !ExpandEnvParams(&list)) return false;
    list.emplace_back("client.AllowBargeIn=TRUE");
    list.emplace_back("audio.Provider=Dialogic_Orvel");
    // The manager is shared by the process, so the list shapes its configuration only when this
    // call creates it; later devices get the existing manager whatever their list says.
    chanMgr = CNu8VrSpeechChanMgr::GetInstance(list);
    if (!chanMgr) return false;
    // Added after GetInstance so that this device's name does not enter the configuration shared
    // with the other channels.
    list.emplace_back(std::string("audio.Device=") + dialogicName);
    // The client is told neither to interpret digits nor to end the prompt on them; OnSrlEvent
    // decides by stopDigits which digit stops a recognition.
    list.emplace_back("dtmf.Interpret=FALSE");
    list.emplace_back("dtmf.SuppressNotifications=FALSE");
    list.emplace_back("client.KillPlaybackOnDTMF=FALSE");
    speechChan = chanMgr->NewSpeechChan(list);
  } catch (const std::bad_alloc&) {
    return VRSTORE(), Err(19, "Allocation failed");
  }
  // NewSpeechChan reports failure with the null channel, not with nullptr. That object is shared,
  // so an owner is set only on a real channel.
  if (speechChan->IsNull()) return false;
  speechChan->SetOwner(this);
  return true;
}

// Common teardown of closing, unavailability and destruction. The board events go first, so that
// no digit acts on a channel being released, and a running recognition is aborted while its
// channel still exists.
bool CNu8VR::ReleaseSpeechChannel() {
  DetachMedia();
  if (GetState() == DEVSTATE_Recognizing) DoAbort();
  // chanMgr is null when no open got as far as the manager. The release puts the null channel into
  // speechChan, so later calls meet a valid object.
  if (chanMgr) chanMgr->ReleaseSpeechChan(&speechChan);
  closed = true;
  return true;
}

bool CNu8VR::DoClose() {
  ReleaseSpeechChannel();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

// Same teardown as DoClose with another final state; DoAvailable then runs a full DoOpen.
bool CNu8VR::DoUnavailable() {
  ReleaseSpeechChannel();
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

// Goes to Idle at once, whereas DoAbort leaves the state to the completion event.
bool CNu8VR::DoReset() {
  speechChan->Abort();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// The engine's stop notification ends the operation.
bool CNu8VR::DoAbort() {
  speechChan->Abort();
  return true;
}

// A failed audio reset returns false and leaves the state as it was.
bool CNu8VR::DoStartSession() {
  if (!speechChan->ResetAudioChannel()) return false;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CNu8VR::DoEndSession() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }

// ---- recognition ----

// The prompt reaches the client as a file: the base wraps it in a converter
// to its own format, whose innermost stream is the file.
bool CNu8VR::ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat) {
  *handle = false;
  *memory = true;
  *convert = true;
  // Remembers that a stream came with this command; Recognize clears it again. A converter is
  // requested although the device format is the stream's own, because GetPlayFileName starts from
  // a converter stream.
  promptGiven = true;
  return stream->GetFormat(&deviceFormat);
}

bool CNu8VR::GetPlayFileName(const char** name) {
  CStream* stream = nullptr;
  // No prompt at all is no converter stream either.
  if (!promptGiven) return VRSTORE(), Err(17, "GetPlayFileName invalid stream type");
  if (!GetStream(&stream)) return false;
  auto* converter = dynamic_cast<CConverterStream*>(stream);
  if (!converter) return VRSTORE(), Err(17, "GetPlayFileName invalid stream type");
  // Converters may be stacked, so the loop steps inwards until the inner stream is no converter.
  // With two converters over a file it takes two steps and leaves inner at the file; any other
  // innermost stream ends in error 18.
  CStream* inner = nullptr;
  while (converter && converter->GetInnerStream(&inner)) converter = dynamic_cast<CConverterStream*>(inner);
  auto* file = dynamic_cast<CFileStream*>(inner);
  if (!file) return VRSTORE(), Err(18, "GetPlayFileName invalid stream type");
  char* fileName = nullptr;
  bool forWriting = false;
  if (!file->GetFileName(&fileName, &forWriting) || !fileName) return false;
  *name = fileName;
  return true;
}

// A leading slash or backslash, or a colon anywhere, marks the name as complete and it is copied
// unchanged. Otherwise the working directory goes in front: "p/a.wav" in "/opt" becomes
// "/opt/p/a.wav".
bool CNu8VR::MakeAbsolutePath(const char* name, char* path, int size) {
  if (name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) {
    if (static_cast<int>(std::strlen(name)) >= size) return false;
    std::strcpy(path, name);
    return true;
  }
  char dir[kPathSize] = {};
  if (!getcwd(dir, sizeof dir)) return false;
  // Counts the slash and the terminator and keeps one byte spare: with a size of 260 a joined path
  // may have 258 characters, a complete one 259.
  if (std::strlen(dir) + 1 + std::strlen(name) + 1 > static_cast<std::size_t>(size - 1)) return false;
  std::snprintf(path, size, "%s/%s", dir, name);
  return true;
}

// Common path of the play-and-recognise commands. It only starts the recognition; the end arrives
// later through PostRecognitionDone. Counts of -1 mean no limit.
bool CNu8VR::Recognize(const char* grammarName, int minCount, int maxCount, const char* termDigits) {
  // Stored before the start so that an early digit is already compared with the right set. Null
  // becomes the empty set, which no digit matches, and more than 63 digits are cut off.
  std::snprintf(stopDigits, sizeof stopDigits, "%s", termDigits ? termDigits : "");
  char path[kPathSize] = {};
  const char* name = nullptr;
  const bool named = GetPlayFileName(&name);
  // Cleared whether or not the name was found, so that the next recognition cannot run on this
  // command's prompt.
  promptGiven = false;
  if (!named || !MakeAbsolutePath(name, path, sizeof path)) return false;
  char slot[16];
  // The slot is read anew for each recognition and must be set before the start, because the
  // client listens on it; -1 is passed when there is no proxy device.
  std::snprintf(slot, sizeof slot, "%d", proxyMedia ? proxyMedia->GetListenSlot() : -1);
  if (!speechChan->SetStringParameter(kListenSlot, slot)) return false;
  return speechChan->StartRecognition(path, grammarName, minCount, maxCount);
}

// Sets no state itself. The event leads to OnNuVREvent, which does so with this result.
bool CNu8VR::PostRecognitionDone(bool result) {
  CDev::StaticOnTechEvent(this, CNuVREvent(CNuVREvent::kCommandComplete, result));
  return true;
}

// ---- events ----

bool CNu8VR::DoEventNotify(const CEvent& event) {
  if (const auto* nu = dynamic_cast<const CNuVREvent*>(&event)) return OnNuVREvent(*nu);
  if (const auto* srl = dynamic_cast<const CSrlEvent*>(&event)) return OnSrlEvent(*srl);
  return VRSTORE(), Err(15, "Unknown Event type");
}

// The device becomes Idle for a failed recognition as well; the result only travels along, so the
// next command can follow.
bool CNu8VR::OnNuVREvent(const CNuVREvent& event) {
  if (event.type != CNuVREvent::kCommandComplete) return VRSTORE(), Err(16, "Unknown NuVREvent type %d", event.type);
  return SetState(DEVSTATE_Idle, event.result, __FILE__, __LINE__);
}

// A terminating digit of the running recognition stops it; the engine's
// stop notification then ends the command.
bool CNu8VR::OnSrlEvent(const CSrlEvent& event) {
  // stopDigits keeps its content after a recognition ends, so without this test a late digit would
  // still abort the channel.
  if (GetState() != DEVSTATE_Recognizing) return true;
  if (event.Type != TDX_CST) return true;
  // A shorter block would make the copy below read past the event's data.
  if (event.Length < static_cast<int>(sizeof(DX_CST)))
    return VRSTORE(), Err(22, "Event 0x%x has %ld bytes of data < sizeof(DX_CST)=%ld", static_cast<unsigned>(event.Type),
                          static_cast<long>(event.Length), static_cast<long>(sizeof(DX_CST)));
  DX_CST cst;
  // Copied rather than cast, so the data need not be aligned for a DX_CST.
  std::memcpy(&cst, event.Data, sizeof cst);
  const char digit = static_cast<char>(cst.cst_data & 0xFF);
  // The test for a zero digit is needed because strchr also finds the terminator. With stopDigits
  // "#", '#' aborts, '5' does not, and 0 would count as a match.
  if (cst.cst_event == DE_DIGITS && digit && std::strchr(stopDigits, digit)) speechChan->Abort();
  return true;
}

// ---- refusals ----

bool CNu8VR::DoListen(TECHTYPE, int) { return VRSTORE(), Err(6, "CNu8VR::DoListen() is not supported"); }
bool CNu8VR::DoUnlisten() { return VRSTORE(), Err(7, "CNu8VR::DoUnlisten() is not supported"); }
bool CNu8VR::DoPlayAndRecogUser(const char*, const char*) {
  return VRSTORE(), Err(8, "PlayAndRecogUser is not supported by Nu8VR");
}
bool CNu8VR::DoRecogForm(const char*) { return VRSTORE(), Err(9, "PlayAndRecogForm is not supported by Nu8VR"); }
bool CNu8VR::DoDisableWordSpotting() { return VRSTORE(), Err(10, "Not supported"); }
bool CNu8VR::DoEnableWordSpotting(const char*) { return VRSTORE(), Err(11, "Not supported"); }
bool CNu8VR::DoGetWordId(int, int, int*) { return VRSTORE(), Err(12, "Not supported"); }
bool CNu8VR::DoGetWordStr(int, int, char*, int, int*) { return VRSTORE(), Err(13, "Not supported"); }
bool CNu8VR::DoGetFieldValue(const char*, char*, int, int*) { return VRSTORE(), Err(14, "Not supported"); }

// ---- results, through the speech channel's filter ----

bool CNu8VR::DoGetHypoCount(int* count) {
  // This and the following readers return a plain false when the channel has no filter.
  CNu8VrResultFilter* filter = speechChan->GetResultFilter();
  return filter && filter->GetHypoCount(count);
}

bool CNu8VR::DoGetHypoScore(int hypo, int* score) {
  CNu8VrResultFilter* filter = speechChan->GetResultFilter();
  return filter && filter->GetHypoScore(hypo, score);
}

bool CNu8VR::DoGetHypoStr(int hypo, char* buffer, int size, int* length) {
  CNu8VrResultFilter* filter = speechChan->GetResultFilter();
  return filter && filter->GetHypoStr(hypo, buffer, size, length);
}

bool CNu8VR::DoGetWordCount(int hypo, int* count) {
  CNu8VrResultFilter* filter = speechChan->GetResultFilter();
  return filter && filter->GetWordCount(hypo, count);
}

// The word index is not passed on, so every word of a hypothesis gets the same score.
bool CNu8VR::DoGetWordScore(int hypo, int, int* score) {
  CNu8VrResultFilter* filter = speechChan->GetResultFilter();
  return filter && filter->GetWordScore(hypo, score);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE

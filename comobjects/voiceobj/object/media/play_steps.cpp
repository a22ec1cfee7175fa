// The steps the play members share: open a sound file, queue an item on the
// play list, build the prompts of a spoken value, play what is queued.
#include "media/sound_file_types.h"
#include "voice_object.h"

#include "comobject/file_names.h"
#include "velim/fileformatstrategy.h"
#include "velim/mediadev.h"
#include "velim/prompt.h"
#include "velim/promptbuilder.h"
#include "velim/streammgr.h"

namespace {

constexpr int kMaxPhrasePrompts = 32;

}  // namespace

CMediaDev* CVoiceObj::MediaDevice() { return dynamic_cast<CMediaDev*>(media_.dev); }

void CVoiceObj::PlayQueued(const std::string& stopTones) {
  if (!CheckMedia() || !CheckNotAsyncBusy()) return;
  CStream* list = playList_.Stream();
  CMediaDev* media = MediaDevice();
  if (!list || !media) return;
  // A refused play lets go of its list too: an item the device cannot play
  // would otherwise refuse every later play.
  if (media->Play(*list, DeviceStopTones(stopTones).c_str())) waits_.AsyncWaitStateChange(VoiceDevice::kMedia, "Media");
  playList_.Release();
}

void CVoiceObj::QueueItem(CStream* stream, const std::string& stopTones) {
  bool queued = playList_.Add(*stream);
  CStreamMgr::Close(stream);
  if (queued && !playList_.listMode) PlayQueued(stopTones);
}

CStream* CVoiceObj::OpenSoundFile(BSTR fileName, long soundFileType, bool forWriting) {
  // An unknown type plays or records nothing rather than guessing a format.
  const char* format = SoundFileFormatText(soundFileType);
  if (!format) {
    Errors().Set(Cse::InvalidArg, "Invalid Sound File Type.\n");
    return nullptr;
  }
  CFFSStd strategy;
  if (*format && !strategy.SetOverridesFromStr(format)) return nullptr;
  CStream* stream = nullptr;
  const std::string name = ObjectFilePath(fileName, forWriting);
  if (!CStreamMgr::OpenFile(&stream, name.c_str(), strategy, forWriting)) return nullptr;
  return stream;
}

void CVoiceObj::FileItem(BSTR fileName, long soundFileType, const std::string& stopTones, long skipSecs,
                         long lengthSecs) {
  if (!CheckMedia() || !CheckNotAsyncBusy()) return;
  CStream* stream = OpenSoundFile(fileName, soundFileType, false);
  if (!stream) return;
  if (!stream->SetStartPos(skipSecs * kTenthsPerSecond, UNITS_Tenths) ||
      (lengthSecs > 0 && !stream->SetLength(lengthSecs * kTenthsPerSecond, UNITS_Tenths))) {
    CStreamMgr::Close(stream);
    return;
  }
  QueueItem(stream, stopTones);
}

void CVoiceObj::Phrase(const std::string& value, int valueType, const std::string& stopTones) {
  if (!CheckMedia() || !CheckNotAsyncBusy()) return;
  CPrompt prompts[kMaxPhrasePrompts];
  int count = 0;
  if (!CPromptBuilder::BuildPromptList(value.c_str(), language_.c_str(), valueType, static_cast<int>(gender_),
                                       prompts, kMaxPhrasePrompts, &count))
    return;
  if (count > kMaxPhrasePrompts) {
    Errors().Set(CSE_INVALIDPARAMETER, "Value %s type %d needs too many prompts", value.c_str(), valueType);
    return;
  }
  for (int i = 0; i < count; ++i) {
    CStream* stream = nullptr;
    if (!CStreamMgr::OpenPrompt(&stream, prompts[i])) return;
    bool queued = playList_.Add(*stream);
    CStreamMgr::Close(stream);
    if (!queued) return;
  }
  if (!playList_.listMode) PlayQueued(stopTones);
}

// CTTSDev: state table, settings that need a personality, and the media
// partner.
#include "velim/ttsdev.h"

#include <iterator>
#include <new>

#include "velim/errors.h"
#include "velim/mediadev.h"

// Joins a text-to-speech device to the parts that do its work. Playing on the media partner, and a
// reset or abort that must wait for it, go through m_Borrow, which reports back through
// OnMediaCommandComplete. Stream access goes to m_Streamer. Speed, volume and progress calls must
// first pass NeedPersonality and then go to the Do methods of the technology.
#define TTSSTORE() ErrStore("ttsdev", __LINE__)

namespace {
// Each row gives a state, a command and the state that follows; COMMAND_NONE marks the way back to
// Idle when a command ends by itself. The lifecycle macro brings its own trailing comma, so rows
// can follow it directly.
const STATETABLEROW kTtsTable[] = {
    STATETABLE_LIFECYCLE_ROWS
    {DEVSTATE_Idle, COMMAND_Speak, DEVSTATE_Speaking},
    {DEVSTATE_Speaking, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Speaking, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_Idle, COMMAND_SetPersonality, DEVSTATE_SettingPersonality},
    {DEVSTATE_SettingPersonality, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_SettingPersonality, COMMAND_Abort, DEVSTATE_Aborting},
};

// The entries are matched to the fields by position. Codes 1 and 2 are the errors for a missing
// partner and for a failed monitor allocation.
const MediaBorrowTexts kTtsBorrowTexts = {
    "ttsdev", "ttsdevmonitor", "CTTSDevMonitor",
    1, "Cannot find Media Dependent Server",
    2, "Out of memory allocating CTTSDevMonitor",
    "TTS Reset, Media Abort failed", "TTS Abort, Media Abort failed"};

CMediaBorrowMonitor* MakeMonitor(CMediaBorrow& borrow, CMediaDev& media, CDevMonitor* previous) {
  // The non-throwing new gives null when memory runs out, which CMediaBorrow::Subclass tests for.
  // The borrow object deletes the monitor later.
  return new (std::nothrow) CTTSDevMonitor(borrow, media, previous);
}
}  // namespace

// The device plays both parts: the owner that gets errors, resets and aborts, and the borrower
// that is told when a media command ends.
CTTSDev::CTTSDev() : m_Borrow(*this, *this, kTtsBorrowTexts, &MakeMonitor) {}

CTTSDev::~CTTSDev() = default;

RESTYPE CTTSDev::GetResType() { return RESTYPE_TTS; }

bool CTTSDev::GetStateTable(const STATETABLEROW** rows, int* count) {
  *rows = kTtsTable;
  *count = static_cast<int>(std::size(kTtsTable));
  return true;
}

bool CTTSDev::ResetWithMedia() { return m_Borrow.ResetWithMedia(); }

bool CTTSDev::AbortWithMedia() { return m_Borrow.AbortWithMedia(); }

// A technology that plays through the partner has to override this; ending up here is reported as
// an error.
bool CTTSDev::OnMediaCommandComplete(bool) {
  return TTSSTORE(), Err(9, "Resource level OnMediaCommandComplete called");
}

bool CTTSDev::GetMediaPartner(CMediaDev** media) { return m_Borrow.GetPartner(media); }

bool CTTSDev::MediaPlay(const CStream& stream, const char* termDigits) {
  return m_Borrow.Play(stream, termDigits);
}

bool CTTSDev::GetStream(CStream** out) { return m_Streamer.GetStream(out); }

bool CTTSDev::GetStreamHandle(CStreamHandle** out) { return m_Streamer.GetHandle(out); }

// Without a personality the operation goes on only when the client's error
// callback says so.
bool CTTSDev::NeedPersonality() {
  if (m_bPersonalitySet) return true;
  TTSSTORE();
  return Err(12, "The TTS Personality must be set before performing any other TTS action.");
}

// When the personality check refuses, the device is not called and the out parameter is not
// written. The other settings below work alike.
bool CTTSDev::GetSpeakElapsedChars(long* chars) {
  return NeedPersonality() && DoGetSpeakElapsedChars(chars);
}

bool CTTSDev::GetSpeed(int* speed) { return NeedPersonality() && DoGetSpeed(speed); }

bool CTTSDev::SetSpeed(int speed) { return NeedPersonality() && DoSetSpeed(speed); }

bool CTTSDev::GetVolume(int* volume) { return NeedPersonality() && DoGetVolume(volume); }

bool CTTSDev::SetVolume(int volume) { return NeedPersonality() && DoSetVolume(volume); }

// CTrunkDev: operations of the trunk's own on its media device, and reset
// and abort that wait for that media device to become idle.
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/mediadev.h"
#include "velim/trunkdev.h"

#define TRUNKSTORE() ErrStore("trunkdev", __LINE__)

bool CTrunkDev::SubclassMedia(CMediaDev** media) {
  if (m_bMediaSubClassed)
    return TRUNKSTORE(), Err(7, "Internal error: m_bMediaSubClassed=true");
  if (!FindListenedMedia(media)) return false;
  DEVSTATE state = (*media)->GetState();
  if (state != DEVSTATE_Idle)
    return TRUNKSTORE(), Err(8, "Dependent Server Media in invalid state %s. Idle was expected",
                             DevStateToStr(state));
  m_bResetPending = m_bAbortPending = false;
  m_bMediaSubClassed = true;
  m_pSubclassedMedia = *media;
  return true;
}

bool CTrunkDev::UnsubclassMedia() {
  if (!m_bMediaSubClassed)
    return TRUNKSTORE(), Err(9, "Internal error: m_bMediaSubClassed=false");
  m_bMediaSubClassed = false;
  m_pSubclassedMedia = nullptr;
  return true;
}

// A media command that did not start never reports Idle: the subclassing
// ends at once so that the trunk's next own operation may start.
bool CTrunkDev::MediaPlayTone(const CTone& tone, const char* termDigits) {
  CMediaDev* media = nullptr;
  if (!SubclassMedia(&media)) return false;
  if (media->PlayTone(tone, termDigits)) return true;
  UnsubclassMedia();
  return false;
}

bool CTrunkDev::MediaDial(const char* number, bool cpa) {
  CMediaDev* media = nullptr;
  if (!SubclassMedia(&media)) return false;
  if (media->Dial(number, cpa)) return true;
  UnsubclassMedia();
  return false;
}

bool CTrunkDev::MediaAbort() {
  if (!m_pSubclassedMedia) return TRUNKSTORE(), Err(6, "Internal error: No MediaDev subclassed.");
  return m_pSubclassedMedia->Abort();
}

bool CTrunkDev::OnMediaIdle(bool result) {
  if (!m_bMediaSubClassed) {
    TRUNKSTORE();
    Err(9, "Internal error: m_bMediaSubClassed=false");
  }
  m_bMediaSubClassed = false;
  m_pSubclassedMedia = nullptr;
  if (m_bResetPending) {
    m_bResetPending = m_bAbortPending = false;
    UnfreezeAllMedia();
    return DoReset();
  }
  if (m_bAbortPending) {
    m_bResetPending = m_bAbortPending = false;
    return DoAbort();
  }
  OnMediaCommandComplete(result);
  return true;
}

bool CTrunkDev::ResetWithMedia() { return ResetOrAbortWithMedia(true); }

bool CTrunkDev::AbortWithMedia() { return ResetOrAbortWithMedia(false); }

// A reset also gives back every use of the media device: the trunk starts
// afresh, with incoming calls off.
bool CTrunkDev::ResetOrAbortWithMedia(bool reset) {
  if (reset) m_bIncomingCallsEnabled = false;
  if (m_bMediaSubClassed) {
    CMediaDev* media = m_pSubclassedMedia;
    if (media->GetState() != DEVSTATE_Idle) {
      m_bResetPending = reset;
      m_bAbortPending = !reset;
      if (!media->Abort())
        media->ResetOnError(reset ? "Trunk Reset, Media Abort failed"
                                  : "Trunk Abort, Media Abort failed");
      return true;
    }
    if (!UnsubclassMedia()) return false;
  }
  if (!reset) return DoAbort();
  UnfreezeAllMedia();
  return DoReset();
}

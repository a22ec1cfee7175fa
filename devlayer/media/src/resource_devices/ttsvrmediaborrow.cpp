// Borrowing the media partner of a text-to-speech or recognition device.
#include "velim/ttsvrmediaborrow.h"

#include <new>

#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/mediadev.h"

// Lends the media partner to a speech device for one command and takes over the partner's events
// meanwhile. Subclass swaps in a monitor and Play starts the command; when the partner turns Idle,
// that monitor calls OnIdle, which gives the partner back and then runs a waiting reset or abort
// or reports the result. A used monitor is kept as retired because its own method is still running
// at that moment. Destruction during a loan first puts the saved monitor back, so the partner does
// not keep a pointer to a deleted one.
CMediaBorrow::~CMediaBorrow() {
  if (m_bSubclassed && m_pMedia) {
    CDevMonitor* ours = nullptr;
    m_pMedia->SwapMonitor(m_pSavedMonitor, &ours);
  }
  delete m_pMonitor;
  delete m_pRetiredMonitor;
}

bool CMediaBorrow::GetPartner(CMediaDev** media) {
  *media = nullptr;
  CDev* server = nullptr;
  // The cast also gives null for a server that is not a media device, so both cases end in the
  // same error.
  if (m_owner.GetDependentServer(&server)) *media = dynamic_cast<CMediaDev*>(server);
  if (*media) return true;
  ErrStore(m_texts.source, __LINE__);
  return m_owner.Err(m_texts.noPartnerCode, "%s", m_texts.noPartnerText);
}

bool CMediaBorrow::Subclass() {
  if (m_bSubclassed)
    return ErrStore(m_texts.source, __LINE__), m_owner.Err(5, "Media already subclassed");
  bool has = false;
  if (!m_owner.HasDependentServer(&has)) return false;
  if (!has)
    return ErrStore(m_texts.source, __LINE__), m_owner.Err(6, "No Media Proxy server defined");
  CMediaDev* media = nullptr;
  if (!GetPartner(&media)) return false;
  DEVSTATE state = media->GetState();
  // The end of a borrowed command is recognised by the change to Idle, so the loan has to start
  // from Idle.
  if (state != DEVSTATE_Idle)
    return ErrStore(m_texts.source, __LINE__),
           m_owner.Err(7, "Dependent Server Media in invalid state %s, Idle expected.",
                       DevStateToStr(state));
  m_bResetPending = m_bAbortPending = false;
  // A borrower that plays again from inside OnMediaCommandComplete gets here while the retired
  // monitor's OnStateChange is still on the stack. That method must therefore not touch its
  // members after OnIdle returns.
  delete m_pRetiredMonitor;
  m_pRetiredMonitor = nullptr;
  CDevMonitor* previous = nullptr;
  media->GetMonitor(&previous);
  CMediaBorrowMonitor* monitor = m_make(*this, *media, previous);
  // The partner has not been changed yet, so there is nothing to undo.
  if (!monitor)
    return ErrStore(m_texts.source, __LINE__),
           m_owner.Err(m_texts.noMemoryCode, "%s", m_texts.noMemoryText);
  monitor->SetDev(*media);
  // The swap hands out the replaced monitor, which is saved for Unsubclass or the destructor to
  // put back.
  media->SwapMonitor(monitor, &m_pSavedMonitor);
  m_pMonitor = monitor;
  m_pMedia = media;
  m_bSubclassed = true;
  return true;
}

bool CMediaBorrow::Unsubclass() {
  if (!m_bSubclassed)
    return ErrStore(m_texts.source, __LINE__), m_owner.Err(8, "Media already not subclassed");
  CDevMonitor* ours = nullptr;
  m_pMedia->SwapMonitor(m_pSavedMonitor, &ours);
  m_pSavedMonitor = nullptr;
  m_pRetiredMonitor = m_pMonitor;
  m_pMonitor = nullptr;
  m_pMedia = nullptr;
  m_bSubclassed = false;
  return true;
}

bool CMediaBorrow::Play(const CStream& stream, const char* termDigits) {
  if (!Subclass()) return false;
  if (m_pMedia->Play(stream, termDigits)) return true;
  // The partner may have turned Idle inside Play, in which case OnIdle has ended the loan and
  // m_pMedia is null; hence the flag is tested first. A partner that is still busy stays borrowed
  // until it reports Idle.
  if (m_bSubclassed && m_pMedia->GetState() == DEVSTATE_Idle) Unsubclass();
  return false;
}

bool CMediaBorrow::OnIdle(bool success) {
  // The partner is given back first, so the borrower can start its next command from the callback
  // below.
  Unsubclass();
  // A waiting reset or abort takes the place of the result: the borrower is not told of the
  // interrupted command. The flags are cleared before the call, so they cannot trigger a second
  // time.
  if (m_bResetPending) {
    m_bResetPending = m_bAbortPending = false;
    return m_owner.DoReset();
  }
  if (m_bAbortPending) {
    m_bResetPending = m_bAbortPending = false;
    return m_owner.DoAbort();
  }
  m_borrower.OnMediaCommandComplete(success);
  return true;
}

// The pending flag is set before the partner is asked to abort: a partner
// that aborts at once reports Idle from inside the call.
bool CMediaBorrow::EndWithMedia(bool reset) {
  if (!m_bSubclassed) return reset ? m_owner.DoReset() : m_owner.DoAbort();
  CMediaDev* media = m_pMedia;
  // An idle partner will not report Idle again, so the reset or abort runs at once instead of
  // waiting.
  if (media->GetState() == DEVSTATE_Idle) {
    if (!Unsubclass()) return false;
    return reset ? m_owner.DoReset() : m_owner.DoAbort();
  }
  m_bResetPending = reset;
  m_bAbortPending = !reset;
  // A partner already aborting is not asked again for an abort, but is for a reset. A reset that
  // follows an abort leaves only the reset flag set, so OnIdle then runs DoReset alone.
  if (reset || media->GetState() != DEVSTATE_Aborting)
    AbortPartner(*media, reset ? m_texts.resetAbortFailed : m_texts.abortAbortFailed);
  return true;
}

// A partner that refuses the abort is reset, as its own ResetOnError would.
bool CMediaBorrow::AbortPartner(CMediaDev& media, const char* failedText) {
  if (media.Abort()) return true;
  ErrStore("dev", __LINE__);
  media.Err(29, "Internal error: ResetOnError(%s)", failedText);
  bool pending = false;
  media.Reset(&pending);
  return false;
}

bool CMediaBorrowMonitor::OnOperationComplete(bool result) {
  CDevMonitor* previous = m_pPrevious;
  if (m_pBorrow->IsSubclassed()) return true;
  return previous ? previous->OnOperationComplete(result) : true;
}

bool CMediaBorrowMonitor::OnTechEvent(const CEvent& event) {
  CDevMonitor* previous = m_pPrevious;
  if (m_pBorrow->IsSubclassed()) return true;
  return previous ? previous->OnTechEvent(event) : true;
}

bool CMediaBorrowMonitor::OnNotify(NOTIFYTYPE type, bool value) {
  CDevMonitor* previous = m_pPrevious;
  // A remote hang-up still reaches the earlier monitor during a loan; other notices are held back.
  if (type != NOTIFYTYPE_RemoteDisconnect && m_pBorrow->IsSubclassed()) return true;
  return previous ? previous->OnNotify(type, value) : true;
}

bool CMediaBorrowMonitor::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success,
                                        const char* file, int line) {
  CDevMonitor* previous = m_pPrevious;
  if (!m_pBorrow->IsSubclassed())
    return previous ? previous->OnStateChange(oldState, newState, success, file, line) : true;
  // Idle reached out of Resetting counts as failure whatever success says, since the command was
  // cut short.
  if (newState == DEVSTATE_Idle)
    return m_pBorrow->OnIdle(oldState == DEVSTATE_Resetting ? false : success);
  const MediaBorrowTexts& texts = m_pBorrow->GetTexts();
  ErrStore(texts.monitorSource, __LINE__);
  // The error is raised on the speech device that borrowed the partner, not on the partner itself.
  return m_pBorrow->GetOwner().Err(
      1, "Internal technology error: %s::OnStateChange(%s->%s) new state is not Idle (%s:%d)",
      texts.monitorName, DevStateToStr(oldState), DevStateToStr(newState), file ? file : "",
      line);
}

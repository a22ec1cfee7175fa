// The media partner of a text-to-speech or recognition device: the speech
// device plays audio on a voice channel it borrows. While borrowed, a monitor
// of the speech device's own sits in front of the channel's monitor, withholds
// the channel's callbacks from its client (a remote disconnect excepted) and
// turns the channel's return to Idle into the end of the speech device's play.
// A reset or abort of the speech device while the channel plays first aborts
// the channel and finishes once the channel is Idle. Owner thread only.
#pragma once
#include "velim/devmonitor.h"
#include "velim/enums.h"

class CDev;
class CMediaDev;
class CStream;
class CMediaBorrow;

// What differs between the two kinds of speech device.
struct MediaBorrowTexts {
  const char* source;         // error source of the device
  const char* monitorSource;  // error source of its monitor
  const char* monitorName;    // monitor class, named in its error text
  int noPartnerCode;
  const char* noPartnerText;
  int noMemoryCode;
  const char* noMemoryText;
  const char* resetAbortFailed;
  const char* abortAbortFailed;
};

// The speech device's end of a borrowed play.
class CMediaBorrower {
 public:
  virtual bool OnMediaCommandComplete(bool success) = 0;

 protected:
  ~CMediaBorrower() = default;
};

class CMediaBorrowMonitor : public CDevMonitor {
 public:
  CMediaBorrowMonitor(CMediaBorrow& borrow, CMediaDev& media, CDevMonitor* previous)
      : m_pBorrow(&borrow), m_pMedia(&media), m_pPrevious(previous) {}

  bool OnOperationComplete(bool result) override;
  bool OnTechEvent(const CEvent& event) override;
  bool OnNotify(NOTIFYTYPE type, bool value) override;
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file,
                     int line) override;

  CDevMonitor* GetPrevious() const { return m_pPrevious; }
  CMediaDev* GetMedia() const { return m_pMedia; }

 private:
  CMediaBorrow* m_pBorrow;
  CMediaDev* m_pMedia;
  CDevMonitor* m_pPrevious;
};

class CMediaBorrow {
 public:
  using MonitorMaker = CMediaBorrowMonitor* (*)(CMediaBorrow&, CMediaDev&, CDevMonitor*);

  CMediaBorrow(CDev& owner, CMediaBorrower& borrower, const MediaBorrowTexts& texts,
               MonitorMaker make)
      : m_owner(owner), m_borrower(borrower), m_texts(texts), m_make(make) {}
  // Gives a still borrowed channel its monitor back.
  ~CMediaBorrow();
  CMediaBorrow(const CMediaBorrow&) = delete;
  CMediaBorrow& operator=(const CMediaBorrow&) = delete;

  // The dependent server, which must be a media device.
  bool GetPartner(CMediaDev** media);
  bool Subclass();
  bool Unsubclass();
  // Subclass, then play on the partner; a play that did not start gives the
  // partner back at once (it will never report Idle).
  bool Play(const CStream& stream, const char* termDigits);
  // The partner is Idle again: the pending reset or abort, else the end of
  // the play.
  bool OnIdle(bool success);
  bool ResetWithMedia() { return EndWithMedia(true); }
  bool AbortWithMedia() { return EndWithMedia(false); }

  bool IsSubclassed() const { return m_bSubclassed; }
  bool IsResetPending() const { return m_bResetPending; }
  bool IsAbortPending() const { return m_bAbortPending; }
  CDevMonitor* GetSavedMonitor() const { return m_pSavedMonitor; }
  CDev& GetOwner() const { return m_owner; }
  const MediaBorrowTexts& GetTexts() const { return m_texts; }

 private:
  bool EndWithMedia(bool reset);
  bool AbortPartner(CMediaDev& media, const char* failedText);

  CDev& m_owner;
  CMediaBorrower& m_borrower;
  const MediaBorrowTexts& m_texts;
  MonitorMaker m_make;
  bool m_bSubclassed = false;
  bool m_bResetPending = false;
  bool m_bAbortPending = false;
  CDevMonitor* m_pSavedMonitor = nullptr;
  CMediaDev* m_pMedia = nullptr;
  CMediaBorrowMonitor* m_pMonitor = nullptr;
  // Retired only at the next takeover or at destruction: the partner may
  // still be inside one of its callbacks when the takeover ends.
  CMediaBorrowMonitor* m_pRetiredMonitor = nullptr;
};

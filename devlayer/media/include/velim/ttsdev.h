// CTTSDev: base of every text-to-speech device. Speaks the text of a stream
// with the selected personality (voice), either on a channel of its own
// (handle mode: a technology stream handle) or by producing audio that its
// media partner plays (memory mode: the technology reads GetStream and plays
// through MediaPlay, borrowing the partner until it is Idle again).
// Errors are reported with the source "ttsdev". Owner thread only.
#pragma once
#include "velim/dataformat.h"
#include "velim/dev.h"
#include "velim/streamer.h"
#include "velim/ttsvrmediaborrow.h"

class CMediaDev;

class CTTSDev : public CDev, public CMediaBorrower {
 public:
  CTTSDev();
  ~CTTSDev() override;

  RESTYPE GetResType() override;
  bool ResetWithMedia() override;
  bool AbortWithMedia() override;
  bool GetStateTable(const STATETABLEROW** rows, int* count) override;

  // ---- technology hooks ----
  virtual bool NeedMedia(bool* need) = 0;                                    // 38
  virtual bool DoSpeakHandle(const char* termDigits) = 0;                    // 39
  virtual bool DoSpeakMemory(const char* termDigits) = 0;                    // 40
  virtual bool DoGetSpeakElapsedChars(long* chars) = 0;                      // 41
  virtual bool DoGetSpeed(int* speed) = 0;                                   // 42
  virtual bool DoSetSpeed(int speed) = 0;                                    // 43
  virtual bool DoGetVolume(int* volume) = 0;                                 // 44
  virtual bool DoSetVolume(int volume) = 0;                                  // 45
  virtual bool DoSetPersonality(int personalityIndex) = 0;                   // 46
  // The technology's factory (not owned by the caller).
  virtual bool GetStreamHandleFactory(CStreamHandleFactory** out) = 0;       // 47
  // Set handle, memory and convert; fill deviceFormat when converting.
  virtual bool ChooseSpeakMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                               CDataFormat& deviceFormat) = 0;               // 48
  virtual bool ExposeSegment(bool* expose) = 0;                              // 49
  // The media partner is Idle again after MediaPlay.
  bool OnMediaCommandComplete(bool success) override;                        // 50, error 9

  // ---- commands ----
  bool Speak(const CStream& text, const char* termDigits);
  bool SetPersonality(const char* name);

  // ---- settings (need a selected personality) ----
  bool GetSpeakElapsedChars(long* chars);
  bool GetSpeed(int* speed);
  bool SetSpeed(int speed);
  bool GetVolume(int* volume);
  bool SetVolume(int volume);
  bool IsPersonalitySet() const { return m_bPersonalitySet; }
  int GetPersonalityIndex() const { return m_iPersonalityIndex; }

  // ---- for the technologies ----
  bool GetMediaPartner(CMediaDev** media);
  bool MediaPlay(const CStream& stream, const char* termDigits);
  // The running Speak's stream (the converter stream when converting) and
  // the technology's handle on it.
  bool GetStream(CStream** out);
  bool GetStreamHandle(CStreamHandle** out);
  bool IsHandleMode() const { return m_bHandleMode; }
  bool IsMemoryMode() const { return m_bMemoryMode; }
  bool IsMediaSubclassed() const { return m_Borrow.IsSubclassed(); }
  bool SubclassMedia() { return m_Borrow.Subclass(); }
  bool UnsubclassMedia() { return m_Borrow.Unsubclass(); }
  bool OnMediaIdle(bool success) { return m_Borrow.OnIdle(success); }

  // Completion of Speak: handle and stream released.
  static bool StaticOnSpeakComplete(CDev* dev);

 private:
  bool OnSpeakComplete(bool result);
  bool StartSpeak(const CStream& text, const char* termDigits);
  bool RunHandleMode(const char* termDigits);
  bool RunMemoryMode(CStream* stream, bool convert, const CDataFormat& deviceFormat,
                     const char* termDigits);
  bool UseStream(const CStream& stream);
  bool NeedPersonality();
  bool FindPersonality(const char* name, int* index);

  CStreamer m_Streamer;
  bool m_bMemoryMode = false;
  bool m_bHandleMode = false;
  CMediaBorrow m_Borrow;
  bool m_bPersonalitySet = false;
  int m_iPersonalityIndex = 0;
};

// The monitor a text-to-speech device puts in front of its partner's.
class CTTSDevMonitor : public CMediaBorrowMonitor {
 public:
  using CMediaBorrowMonitor::CMediaBorrowMonitor;
};

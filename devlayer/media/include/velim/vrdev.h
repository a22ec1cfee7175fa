// CVRDev: base of every speech recogniser. Each play-and-recognise command
// prepares its prompt (handle mode: a technology stream handle; memory mode:
// the technology reads GetStream, converted to the device's format when
// needed) and hands the rest to the technology, which may play the prompt
// on its media partner through MediaPlay. Results are read back through the
// hypothesis, word and field queries. Errors are reported with the source
// "vrdev". Owner thread only.
#pragma once
#include "velim/dataformat.h"
#include "velim/dev.h"
#include "velim/streamer.h"
#include "velim/ttsvrmediaborrow.h"

class CMediaDev;

class CVRDev : public CDev, public CMediaBorrower {
 public:
  CVRDev();
  ~CVRDev() override;

  RESTYPE GetResType() override;
  bool ResetWithMedia() override;
  bool AbortWithMedia() override;
  bool GetStateTable(const STATETABLEROW** rows, int* count) override;

  // ---- technology hooks ----
  virtual bool NeedMedia(bool* need) = 0;                                              // 38
  virtual bool DoPlayAndRecogYesNo(const char* termDigits) = 0;                        // 39
  virtual bool DoPlayAndRecogDigit(const char* termDigits) = 0;                        // 40
  virtual bool DoPlayAndRecogDigits(int minLength, int maxLength, const char* termDigits) = 0;
  virtual bool DoPlayAndRecogInt(const char* termDigits) = 0;                          // 42
  virtual bool DoPlayAndRecogDate(const char* termDigits) = 0;                         // 43
  virtual bool DoPlayAndRecogTime(const char* termDigits) = 0;                         // 44
  virtual bool DoPlayAndRecogPhoneNumber(const char* termDigits) = 0;                  // 45
  virtual bool DoPlayAndRecogAlpha(int minLength, int maxLength, const char* termDigits) = 0;
  virtual bool DoPlayAndRecogAlphaNum(int minLength, int maxLength,
                                      const char* termDigits) = 0;                     // 47
  virtual bool DoPlayAndRecogMoney(const char* termDigits) = 0;                        // 48
  virtual bool DoPlayAndRecogUser(const char* grammar, const char* termDigits) = 0;    // 49
  virtual bool DoPlayAndRecogGrammar(const char* grammar, const char* termDigits) = 0; // 50
  virtual bool DoRecogForm(const char* form) = 0;                                      // 51
  virtual bool DoStartSession() = 0;                                                   // 52
  virtual bool DoEndSession() = 0;                                                     // 53
  virtual bool DoIsDTMFSupported(bool* supported) = 0;                                 // 54
  virtual bool DoDisableWordSpotting() = 0;                                            // 55
  virtual bool DoEnableWordSpotting(const char* words) = 0;                            // 56
  virtual bool DoGetHypoCount(int* count) = 0;                                         // 57
  virtual bool DoGetHypoScore(int hypo, int* score) = 0;                               // 58
  virtual bool DoGetHypoStr(int hypo, char* buffer, int size, int* length) = 0;        // 59
  virtual bool DoGetWordCount(int hypo, int* count) = 0;                               // 60
  virtual bool DoGetWordId(int hypo, int word, int* id) = 0;                           // 61
  virtual bool DoGetWordStr(int hypo, int word, char* buffer, int size, int* length) = 0;
  virtual bool DoGetWordScore(int hypo, int word, int* score) = 0;                     // 63
  virtual bool DoIsWordScoreSupported(bool* supported) = 0;                            // 64
  virtual bool DoGetFieldValue(const char* field, char* buffer, int size, int* length) = 0;
  // The technology's factory (not owned by the caller).
  virtual bool GetStreamHandleFactory(CStreamHandleFactory** out) = 0;                 // 66
  // Set handle, memory and convert; fill deviceFormat when converting.
  virtual bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                              CDataFormat& deviceFormat) = 0;                          // 67
  virtual bool ExposeSegment(bool* expose) = 0;                                        // 68
  // The media partner is Idle again after MediaPlay.
  bool OnMediaCommandComplete(bool success) override;                                 // 69, error 9

  // ---- play-and-recognise commands (a null prompt plays nothing) ----
  bool PlayAndRecogYesNo(const CStream* prompt, const char* termDigits);
  bool PlayAndRecogDigit(const CStream* prompt, const char* termDigits);
  bool PlayAndRecogInt(const CStream* prompt, const char* termDigits);
  bool PlayAndRecogDate(const CStream* prompt, const char* termDigits);
  bool PlayAndRecogTime(const CStream* prompt, const char* termDigits);
  bool PlayAndRecogPhoneNumber(const CStream* prompt, const char* termDigits);
  bool PlayAndRecogMoney(const CStream* prompt, const char* termDigits);
  bool PlayAndRecogDigits(const CStream* prompt, int minLength, int maxLength,
                          const char* termDigits);
  bool PlayAndRecogAlpha(const CStream* prompt, int minLength, int maxLength,
                         const char* termDigits);
  bool PlayAndRecogAlphaNum(const CStream* prompt, int minLength, int maxLength,
                            const char* termDigits);
  bool PlayAndRecogUser(const CStream* prompt, const char* grammar, const char* termDigits);
  bool PlayAndRecogGrammar(const CStream* prompt, const char* grammar, const char* termDigits);

  // ---- other commands ----
  bool RecogForm(const char* form);
  bool StartSession();
  bool EndSession();

  // ---- queries (straight to the technology) ----
  bool IsDTMFSupported(bool* supported) { return DoIsDTMFSupported(supported); }
  bool DisableWordSpotting() { return DoDisableWordSpotting(); }
  bool EnableWordSpotting(const char* words) { return DoEnableWordSpotting(words); }
  bool GetHypoCount(int* count) { return DoGetHypoCount(count); }
  bool GetHypoScore(int hypo, int* score) { return DoGetHypoScore(hypo, score); }
  bool GetHypoStr(int hypo, char* buffer, int size, int* length) {
    return DoGetHypoStr(hypo, buffer, size, length);
  }
  bool GetWordCount(int hypo, int* count) { return DoGetWordCount(hypo, count); }
  bool GetWordId(int hypo, int word, int* id) { return DoGetWordId(hypo, word, id); }
  bool GetWordStr(int hypo, int word, char* buffer, int size, int* length) {
    return DoGetWordStr(hypo, word, buffer, size, length);
  }
  bool GetWordScore(int hypo, int word, int* score) { return DoGetWordScore(hypo, word, score); }
  bool IsWordScoreSupported(bool* supported) { return DoIsWordScoreSupported(supported); }
  bool GetFieldValue(const char* field, char* buffer, int size, int* length) {
    return DoGetFieldValue(field, buffer, size, length);
  }

  // ---- for the technologies ----
  bool GetMedia(CMediaDev** media) { return m_Borrow.GetPartner(media); }
  bool MediaPlay(const CStream& stream, const char* termDigits) {
    return m_Borrow.Play(stream, termDigits);
  }
  // The prompt (the converter stream when converting) and the handle on it.
  bool GetStream(CStream** out) { return m_Streamer.GetStream(out); }
  bool GetStreamHandle(CStreamHandle** out) { return m_Streamer.GetHandle(out); }
  bool IsHandleMode() const { return m_bHandleMode; }
  bool IsMemoryMode() const { return m_bMemoryMode; }
  bool IsMediaSubclassed() const { return m_Borrow.IsSubclassed(); }
  bool SubclassMedia() { return m_Borrow.Subclass(); }
  bool UnsubclassMedia() { return m_Borrow.Unsubclass(); }
  bool OnMediaIdle(bool success) { return m_Borrow.OnIdle(success); }

  // Completion of the play-and-recognise commands: handle and prompt released.
  static bool StaticOnPlayRecordComplete(CDev* dev);

 private:
  bool OnRecogComplete(bool result);
  bool EnterRecognize(const CStream* prompt);
  bool PreparePrompt(const CStream* prompt);
  bool UseStream(const CStream& stream);
  bool PrepareMemory(CStream* stream, const CDataFormat& deviceFormat);

  CMediaBorrow m_Borrow;
  CStreamer m_Streamer;
  bool m_bHandleMode = false;
  bool m_bMemoryMode = false;
};

// The monitor a recogniser puts in front of its partner's.
class CVRDevMonitor : public CMediaBorrowMonitor {
 public:
  using CMediaBorrowMonitor::CMediaBorrowMonitor;
};

// Result strings as words split at any of 'separators', numbered from 1.
bool VrHelperGetWordCount(const char* text, const char* separators, int* count);
bool VrHelperGetWordStr(const char* text, const char* separators, int word, char* buffer,
                        int size, int* length);

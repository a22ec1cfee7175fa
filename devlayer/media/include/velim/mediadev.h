// CMediaDev: base of every voice channel. Plays and records streams, plays
// tones and digits, dials and collects digits. For each play or record it
// chooses how the technology moves the audio:
//   handle mode: the technology opens a stream handle of its own (made by its
//                factory) and moves the audio itself;
//   memory mode: the technology reads (play) or writes (record) the stream
//                returned by GetStream, in the device's format; a converter
//                stream sits in between when the stream's format differs.
// Errors are reported with the source "mediadev". All operations run on the
// device's owner thread.
#pragma once
#include <cstdint>

#include "velim/dataformat.h"
#include "velim/dev.h"
#include "velim/streamer.h"

class CTone;
class CTrunkDev;
class CTrunkDevMediaMonitor;

constexpr int kMediaDigitBufferSize = 65;  // 64 digits and the terminator

class CMediaDev : public CDev {
 public:
  CMediaDev();
  ~CMediaDev() override;

  RESTYPE GetResType() override;
  bool GetStateTable(const STATETABLEROW** rows, int* count) override;

  // ---- technology hooks ----
  virtual bool DoPlayHandle(const char* termDigits) = 0;                      // 38
  virtual bool DoPlayMemory(const char* termDigits) = 0;                      // 39
  virtual bool DoPlayTone(const CTone& tone, const char* termDigits) = 0;     // 40
  virtual bool DoPlayDigits(const char* digits) = 0;                          // 41
  virtual bool DoRecordHandle(long maxTime, long maxSilence, const char* termDigits) = 0;  // 42
  virtual bool DoRecordMemory(long maxTime, long maxSilence, const char* termDigits) = 0;  // 43
  virtual bool DoGetDigits(int maxDigits, long maxTime, long interDigitTime,
                           const char* termDigits) = 0;                       // 44
  virtual bool DoClearDigitBuffer() = 0;                                      // 45
  virtual bool DoGetDigitCount(int* count) = 0;                               // 46
  virtual bool DoDial(const char* number, bool cpa) = 0;                      // 47
  // The technology's factory (not owned by the caller).
  virtual bool GetStreamHandleFactory(CStreamHandleFactory** out) = 0;        // 48
  // Set handle, memory and convert; fill deviceFormat when converting.
  virtual bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                              CDataFormat& deviceFormat) = 0;                 // 49
  virtual bool ChooseRecordMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                                CDataFormat& deviceFormat) = 0;               // 50
  // Whether stream copies made for this device expose their segment.
  virtual bool ExposeSegment(bool* expose) = 0;                               // 51
  virtual bool IsCPASupported(bool* supported) = 0;                           // 52
  virtual bool IsDialSupported(bool* supported) = 0;                          // 53
  virtual bool DoEnableDigitNotify(bool enable) = 0;                          // 54
  virtual bool DoEnableToneNotify(char tone, bool enable) = 0;                // 55

  // ---- commands ----
  bool Play(const CStream& stream, const char* termDigits);
  bool Record(const CStream& stream, long maxTime, long maxSilence, const char* termDigits);
  bool PlayTone(const CTone& tone, const char* termDigits);
  bool PlayDigits(const char* digits);
  bool GetDigits(int maxDigits, long maxTime, long interDigitTime, const char* termDigits);
  bool Dial(const char* number, bool cpa);

  // ---- other operations ----
  bool ClearDigitBuffer();
  bool GetDigitBuffer(char* buffer, int size, int* length);
  bool GetDigitCount(int* count);
  bool EnableDigitNotify(bool enable, bool* pending);
  bool EnableToneNotify(char tone, bool enable, bool* pending);
  // Tenths of a second of the last play or record.
  bool GetPlayRecordDuration(long* duration);
  bool GetCPAResult(bool* first, bool* second);
  // Only from inside the monitor's OnNotify.
  bool GetNotifiedTone(char* tone);
  bool IsHandleMode() const { return m_bHandleMode; }
  bool IsMemoryMode() const { return m_bMemoryMode; }

  // ---- for the technologies ----
  bool SetDigitBuffer(const char* digits);
  bool SetCPAResult(bool first, bool second);
  bool SetNotifiedTone(char tone);
  // The running operation's stream (the converter stream in memory mode with
  // conversion) and the technology's handle on it.
  bool GetStream(CStream** out);
  bool GetStreamHandle(CStreamHandle** out);
  // Replaces the streamer's stream with a new reference to 'stream'.
  bool SetStream(const CStream& stream);

  // Completion of Play and Record: duration, then handle and stream released.
  static bool StaticOnPlayRecordComplete(CDev* dev);

 protected:
  bool ChooseMode(CStream* stream, bool forRecord, bool* handle, bool* memory, bool* convert,
                  CDataFormat& deviceFormat);
  bool StartPlayRecord(bool forRecord, const CStream& stream, long maxTime, long maxSilence,
                       const char* termDigits);

 private:
  friend class CTrunkDev;

  bool OnPlayRecordComplete(bool result);
  bool RunHandleMode(bool forRecord, long maxTime, long maxSilence, const char* termDigits);
  bool RunMemoryMode(bool forRecord, CStream* stream, bool convert,
                     const CDataFormat& deviceFormat, long maxTime, long maxSilence,
                     const char* termDigits);
  bool ProfileFormat(bool* exists, CDataFormat* format);

  bool m_bHandleMode = false;
  bool m_bMemoryMode = false;
  char m_szDigitBuffer[kMediaDigitBufferSize] = {};
  CStreamer m_Streamer;
  int64_t m_iStartTime = 0;
  long m_lDuration = 0;
  bool m_bCPAFirst = false;
  bool m_bCPASecond = false;
  char m_cNotifiedTone = 0;
  // The monitor of the trunk that froze this device, told when it goes.
  CTrunkDevMediaMonitor* m_pTrunkFront = nullptr;
};

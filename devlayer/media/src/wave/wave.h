// CWave: a media device that plays and records through the wave interface
// (velim/wavedriver.h), always in memory mode: it reads the play stream or
// writes the record stream itself, 512 bytes per buffer, 128 buffers queued,
// driven by the completion messages that reach its hidden window. It has no
// signalling: keypad digits come from a partner device as technology
// message 0 (the character as wParam) and wait in its pending-digit buffer
// for get-digits and terminating digits. Tones and digits play as rendered
// tone streams. A record ends at its time limit, at a terminating digit, on
// silence (when the maximum silence is at least 1 s and below the maximum
// time) or when the input runs dry (the file back end's input file ended).
// The devices CWaveMedia, CSimMedia and the TAPI media derive from it.
// Errors are reported under the source "Wave".
#pragma once
#include <string>

#include "velim/event.h"
#include "velim/mediadev.h"
#include "wavedriver.h"
#include "wavesilence.h"

constexpr int kWaveBufferCount = 128;
constexpr int kWaveBufferBytes = 512;
constexpr int kWaveNoDevice = -2;
constexpr int kWavePlayDigits = 31;
constexpr int kWavePendingDigits = 63;
constexpr int kWaveTermDigits = 16;
constexpr int kWaveMaxGetDigits = 31;

// A wave message as a device event.
class CWMEvent : public TEvent<CWMEvent> {
 public:
  CWMEvent() = default;
  CWMEvent(UINT msg, WPARAM wp, LPARAM lp) : Msg(msg), wParam(wp), lParam(lp) {}

  bool Describe(char* text, int size, int* needed) const override;
  bool GetParams(int* p1, int* p2, int* p3, int* p4) const override;
  bool CopyFrom(const CWMEvent& other) override;

  UINT Msg = 0;
  WPARAM wParam = 0;  // the wave device's handle
  LPARAM lParam = 0;  // the WAVEHDR
};

class CWave : public CMediaDev {
 public:
  CWave();
  ~CWave() override;

  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;
  bool OnTechTimer(int timer) override;
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool DoPlayHandle(const char* termDigits) override;
  bool DoPlayMemory(const char* termDigits) override;
  bool DoPlayTone(const CTone& tone, const char* termDigits) override;
  bool DoPlayDigits(const char* digits) override;
  bool DoRecordHandle(long maxTime, long maxSilence, const char* termDigits) override;
  bool DoRecordMemory(long maxTime, long maxSilence, const char* termDigits) override;
  bool DoGetDigits(int maxDigits, long maxTime, long interDigitTime,
                   const char* termDigits) override;
  bool DoClearDigitBuffer() override;
  bool DoGetDigitCount(int* count) override;
  bool DoDial(const char* number, bool cpa) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                      CDataFormat& deviceFormat) override;
  bool ChooseRecordMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                        CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override;
  bool IsCPASupported(bool* supported) override;
  bool IsDialSupported(bool* supported) override;
  bool DoEnableDigitNotify(bool enable) override;
  bool DoEnableToneNotify(char tone, bool enable) override;

  // A keypad digit from the partner device.
  virtual bool OnDigit(char digit);
  // Get-digits took digits from the pending buffer.
  virtual bool OnDigitsTaken();

  // The router-information factory shared by the sound-card classes.
  static bool GetSharedRouterInfoFactory(CRouterInfoFactory** factory);
  int GetWaveOutId() const { return m_iWaveOutId; }
  int GetWaveInId() const { return m_iWaveInId; }
  const std::string& PendingDigits() const { return m_sPending; }

 protected:
  bool Report(int line, int code, const char* fmt, ...) __attribute__((format(printf, 4, 5)));

 private:
  // Buffer pool.
  bool AllocatePool();
  void FreePool();
  int FirstFreeBuffer() const;
  int FindBuffer(LPARAM hdr) const;
  int BuffersInUse() const;
  // Wave interface failures: error 2 (out) or 4 (in) with the step's name.
  bool WaveOutErr(const char* step, MMRESULT r);
  bool WaveInErr(const char* step, MMRESULT r);
  std::string FormatText() const;
  bool StreamFormat(WAVEFORMATEX* format);
  bool FormatAccepted(bool forRecord, const CDataFormat& format, bool* accepted);

  // Play.
  bool OpenWaveOut();
  bool StartPlay();
  bool SendOutBuffer();
  bool OnWomDone(WPARAM handle, LPARAM hdr);
  bool PlayComplete();
  bool StartTone(const CTone& tone);
  bool PlayNextDigit();
  // Record.
  bool OpenWaveIn();
  bool SendInBuffer();
  bool OnWimData(WPARAM handle, LPARAM hdr);
  bool WriteRecorded(const WAVEHDR& hdr, long* kept);
  bool RecordComplete();
  bool StopRecording();
  // Both.
  bool CloseWaveDevices();
  bool FailStart(bool forRecord);
  bool StopOperation();
  // Digits.
  bool SetTermDigits(const char* termDigits);
  size_t BufferedTermLength() const;
  bool CompleteGetDigits();
  bool KillDigitTimers();

  int m_iWaveOutId = kWaveNoDevice;
  int m_iWaveInId = kWaveNoDevice;
  WAVEFORMATEX m_Format{};
  HWAVEOUT m_hWaveOut = 0;
  HWAVEIN m_hWaveIn = 0;
  WAVEHDR* m_pHeaders = nullptr;
  unsigned char* m_pInUse = nullptr;
  char* m_pBuffers = nullptr;
  bool m_bEndOfStream = true;
  bool m_bFailed = false;
  bool m_bTonePlay = false;
  std::string m_sPlayDigits;
  size_t m_iNextPlayDigit = 0;
  std::string m_sPending;
  std::string m_sTerm;
  int m_iDigitsWanted = 0;
  int m_iInterDigitSeconds = 0;
  long m_lRecorded = 0;
  long m_lRecordLimit = 0;
  CWaveSilenceDetector m_Silence;
};

// CSimMedia: the simulated telephone's media device (TECHTYPE_SimMedia 2001).
// A wave device whose audio goes through the wave file back end (see
// src/wavefile_backend.h for its Velim.INI settings) and whose digits come
// from the simulated trunk: technology message 0 carries one keypad
// character. Whenever the pending digits change it posts a copy of them
// (new char[], at most 31 characters) to the trunk (TECHTYPE_SimTrunk, 0),
// which shows them on the phone. Errors are reported under "Wave".
#pragma once
#include <memory>
#include <string>

#include "velim/mediadev.h"

class CWaveFileBackend;

constexpr int kWavePendingDigits = 63;
constexpr int kWaveTermDigits = 16;
constexpr int kWaveMaxGetDigits = 31;
constexpr int kSimMediaDisplayDigits = 31;

class CSimMedia : public CMediaDev {
 public:
  CSimMedia();
  ~CSimMedia() override;
  static TECHTYPE GetClassTechType() { return TECHTYPE_SimMedia; }

  TECHTYPE GetTechType() override { return TECHTYPE_SimMedia; }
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

  // A keypad digit from the partner.
  bool OnDigit(char digit);
  // The pending digits changed: tell the trunk.
  bool OnDigitsTaken();

 private:
  bool SetTermDigits(const char* termDigits);
  // Length of the pending digits up to and including the first terminator; 0: none.
  size_t BufferedTermLength() const;
  bool PumpPlay();
  bool PumpRecord();
  bool FinishAudio(bool ok);
  bool CompleteGetDigits();
  bool SendDigitsToTrunk();
  bool Report(int line, int code, const std::string& text);

  std::unique_ptr<CWaveFileBackend> m_pBackend;
  std::string m_sPending;
  std::string m_sTerm;
  int m_iDigitsWanted = 0;
  int m_iInterDigitSeconds = 0;
  long m_lRecorded = 0;
  long m_lRecordLimit = 0;
  bool m_bPlaying = false;
  bool m_bRecording = false;
};

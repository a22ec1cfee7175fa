// CSapiTTS: the text-to-speech device (TECHTYPE_SapiTTS) over one mode of
// the speech-interface layer's older, mode-based interface. The engine gets
// the telephony audio destination wrapped around the device's audio object
// (CSapiAudio); its audio lands in a buffered stream that the media partner
// plays from prebufferAmount bytes on, or from the end of the engine's
// output. Text goes to the engine in chunks that end after a full stop or
// between words, at most three outstanding. Errors are reported with the
// sources "SapiTTS", "SapiTTSGS" and "SapiAudio".
#pragma once
#include <cstdint>
#include <vector>

#include "sapi/tts/sapi4.h"
#include "velim/ttsdev.h"

class CBufferedStream;
class CSapiAudio;
class CSapiTTSNotifySink;
class CSapiTTSBufNotifySink;
class CSapiTTSStreamMonitor;

class CSapiTTS : public CTTSDev {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_SapiTTS; }
  static RESTYPE GetClassResType() { return RESTYPE_TTS; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  // Where a chunk of n characters may end (see the class comment); n < 2
  // is refused (-1).
  static int SplitPoint(const char16_t* text, int n);

  CSapiTTS();
  ~CSapiTTS() override;

  TECHTYPE GetTechType() override { return TECHTYPE_SapiTTS; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override;
  bool OnTechTimer(int timer) override;

  bool NeedMedia(bool* need) override;
  bool DoSpeakHandle(const char* termDigits) override;
  bool DoSpeakMemory(const char* termDigits) override;
  bool DoGetSpeakElapsedChars(long* chars) override;
  bool DoGetSpeed(int* speed) override;
  bool DoSetSpeed(int speed) override;
  bool DoGetVolume(int* volume) override;
  bool DoSetVolume(int volume) override;
  bool DoSetPersonality(int personalityIndex) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChooseSpeakMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                       CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override;
  bool OnMediaCommandComplete(bool success) override;

  // ---- the audio object's routines (owner thread) ----
  bool OnAudioFlush();
  bool OnAudioPassNotify(void* sink, const IID& iid);
  bool OnAudioPosnGet(uint64_t* position);
  bool OnAudioClaim();
  bool OnAudioUnClaim();
  bool OnAudioTotalGet(uint64_t* total);
  bool OnAudioWaveFormatGet(sapitts::SDATA* format);
  HRESULT OnAudioWaveFormatSet(const sapitts::SDATA& format);
  bool OnAudioFreeSpace(DWORD* bytes, BOOL* eof);
  HRESULT OnAudioDataSet(const void* data, DWORD size);
  bool OnAudioBookMark(DWORD mark);
  // ---- the engine's sinks ----
  bool FeedText();
  bool TrackWord(DWORD byteOffset);
  void OnStreamRead() { m_bDataRead = true; }

 private:
  void ResetMembers();
  bool OpenEngine();
  bool ReadAudioFormat();
  bool ReleaseEngine();
  bool SelectMode(int personality);
  bool SelectedModeId(int personality, GUID* mode);
  bool LearnRanges();
  bool DeselectMode();
  bool FeedRound();
  bool SpeakChunk(const char16_t* text, int n);
  bool StopSpeaking();
  bool StartPlay();
  long PlayedPosition();
  bool DeliverBookmarks(long position, bool flush);
  bool ReadBookmark(bool* got);
  bool SpeedStep(bool up, DWORD* step);

  CBufferedStream* m_pBookmarkFifo = nullptr;
  int m_iPendingMarkId = -1;
  int m_iPendingMarkPos = -1;
  int m_iLastBookmarkPos = 0;
  bool m_bComInitialised = false;
  bool m_bTextPending = false;
  sapitts::IAudioTel* m_pAudioTel = nullptr;
  sapitts::ITTSCentral* m_pCentral = nullptr;
  sapitts::ITTSAttributes* m_pAttributes = nullptr;
  CSapiTTSNotifySink* m_pNotifySink = nullptr;
  CSapiTTSBufNotifySink* m_pBufNotifySink = nullptr;
  CSapiAudio* m_pAudio = nullptr;
  sapitts::IAudioDestNotifySink* m_pDestNotifySink = nullptr;
  DWORD m_dwNotifyKey = static_cast<DWORD>(-1);
  bool m_bDataRead = false;
  bool m_bTextDone = true;
  bool m_bPlayStarted = false;
  bool m_bTimerRunning = false;
  long m_lAudioBufferSize = 69536;
  long m_lPrebufferAmount = 65536;
  CSapiTTSStreamMonitor* m_pStreamMonitor = nullptr;
  CBufferedStream* m_pAudioStream = nullptr;
  CDataFormat* m_pAudioFormat = nullptr;
  std::vector<char16_t> m_TextBuffer;
  int m_iTextUsed = 0;
  int m_iTextBufferChars = 8192;
  char m_szTermDigits[64] = {};
  bool m_bTrackWords = false;
  int m_iWordPos = -1;
  int m_aChunkQueue[3] = {};
  int m_iDoneChars = 0;
  int m_iLastWordPos = 0;
  bool m_bModeSelected = false;
  DWORD m_dwDefaultSpeed = 0, m_dwMaxSpeed = 0, m_dwMinSpeed = 0;
  DWORD m_dwDefaultVolume = 0, m_dwMaxVolume = 0, m_dwMinVolume = 0;
};

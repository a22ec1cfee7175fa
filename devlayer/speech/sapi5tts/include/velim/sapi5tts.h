// CSapi5TTS: the text-to-speech device (TECHTYPE_Sapi5TTS) over one voice of
// the speech-interface layer. The voice writes its audio into an output
// stream of the device, which copies it into a buffered stream; the media
// partner plays that stream while the voice is still writing. The play
// starts at half a buffer or at the end of the voice's input. Errors are
// reported with the source "Sapi5TTS".
#pragma once
#include <map>
#include <mutex>

#include "sapi/tts/sapi5.h"
#include "velim/ttsdev.h"

class CSapi5TTSOutputStream;
class CSapi5TTSStreamMonitor;
class CBufferedStream;

class CSapi5TTS : public CTTSDev {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_Sapi5TTS; }
  static RESTYPE GetClassResType() { return RESTYPE_TTS; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  CSapi5TTS();
  ~CSapi5TTS() override;

  TECHTYPE GetTechType() override { return TECHTYPE_Sapi5TTS; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override;
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;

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

  // ---- for the output stream and the stream monitor ----
  // The voice's audio (any thread): copied while the device speaks.
  bool WriteAudio(const void* data, long size, long* written);
  bool PrunePositions(long readStart);
  bool ReportCommitNotImplemented();

 private:
  enum TechMsg { kMsgSpeakText = 0, kMsgSpeakFile = 1, kMsgStartPlay = 2 };

  bool OpenEngine();
  bool CreateVoice(bool recreate);
  bool ReadAudioFormat();
  bool SelectPersonality(int index);
  bool GetVoiceTokenId(int voiceIndex, std::u16string* id);
  bool ClearVoiceToken();
  bool ReleaseEngine();
  bool PrepareSpeak(const char* termDigits, TechMsg msg);
  bool SpeakText();
  bool SpeakFile();
  bool StartPlay();
  bool StopVoice(bool reset);
  bool RecreateVoice();
  void OnEndOfInput();
  static void StaticOnEndOfInput(WPARAM wParam, LPARAM lParam);

  bool m_bComInitialised = false;
  bool m_bVoiceSelected = false;
  CSapi5TTSStreamMonitor* m_pStreamMonitor = nullptr;
  CBufferedStream* m_pAudioStream = nullptr;
  bool m_bPlayStarted = false;
  char m_szTermDigits[64] = {};
  std::mutex m_WriteLock;
  std::mutex m_PositionLock;
  std::map<long, long> m_PositionMap;
  long m_lHighestPosition = -1;
  long m_lTextLength = 0;
  sapitts::ISpVoice* m_pVoice = nullptr;
  sapitts::ISpEventSource* m_pEventSource = nullptr;
  CSapi5TTSOutputStream* m_pOutputStream = nullptr;
  CDataFormat* m_pAudioFormat = nullptr;
  long m_lBufferSize = 0;
};

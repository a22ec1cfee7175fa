// Prompt play: the client's audio is buffered and played on the channel
// through user-defined I/O, so the board pulls from the buffer while the
// client is still sending. A short read while the client still sends is
// filled with silence; after the end of the prompt a short read ends the play.
#include <cstring>

#include "channels.h"
#include "host.h"
#include "provider.h"
#include "report.h"
#include "vendor/srl.h"

namespace {

constexpr int kStartThreshold = 4096;
constexpr unsigned long kPlayStreamingParameter = 0x30000007;  // set to 2 for a streamed prompt
constexpr int kPlayStreamingValue = 2;
constexpr unsigned char kSilence = 0xFF;  // taken as silence in either coding
constexpr uint16_t kMaxTimeNone = 0xFFFF;

DX_UIO g_sourceIo = {&CDialogicAudioProvider::StaticSourceRead, &CDialogicAudioProvider::StaticSourceWrite,
                     &CDialogicAudioProvider::StaticSourceSeek};

}  // namespace

bool CDialogicAudioProvider::SetPlayTransfer() {
  int value = kPlayStreamingValue;
  return dx_setchxfercnt(m_channel, DX_XFER_2K) == 0 && dx_setparm(m_channel, kPlayStreamingParameter, &value) == 0;
}

NuanceStatus CDialogicAudioProvider::StartPlayback(int* first, int* second) {
  *first = *second = -1;
  if (m_playState != kIdle) return NUANCE_AUDIO_WRONG_STATE;
  m_playState = kReceiving;
  *second = 100;
  m_playTpt = DV_TPT{IO_EOT, DX_MAXTIME, kMaxTimeNone, 0, 0, 0, nullptr};
  // The board hands the entry's handle back to the read routine: the channel's.
  m_playIott = DX_IOTT{static_cast<uint16_t>(IO_UIO | IO_EOT), nullptr, nullptr, m_channel, 0, -1, nullptr};
  DX_UIO* previous = nullptr;
  if (dx_setdevuio(m_channel, &g_sourceIo, &previous) != 0)
    return SHIM_ERROR(" Could not install user-defined I/O functions for prompt play"), NUANCE_AUDIO_FAILED;
  const bool known = m_format.encoding == AUDIO_ENCODING_MULAW || m_format.encoding == AUDIO_ENCODING_ALAW;
  if (!known || m_format.samplesPerSecond != 8000 || m_format.bitsPerSample != 8)
    return SHIM_ERROR(" Unsupported audio data format"), NUANCE_AUDIO_FAILED;
  m_playXpb = DX_XPB{FILE_FORMAT_VOX, m_format.encoding == AUDIO_ENCODING_ALAW ? DATA_FORMAT_ALAW : DATA_FORMAT_MULAW,
                     DRT_8KHZ, 8};
  m_playBuffer.Reset();
  EmptyDigits();
  if (m_playing) {
    m_playing = false;
    if (dx_stopch(m_channel, EV_SYNC) != 0) return SHIM_ERROR(" Could not kill prior prompt play"), NUANCE_AUDIO_FAILED;
  }
  SetPlayTransfer();
  m_playDone = false;
  m_firstAudioSeen = false;
  ShimProgress(" Waiting for audio data from recclient.\n");
  return NUANCE_OK;
}

NuanceStatus CDialogicAudioProvider::WritePlayback(const char* data, int length, int, int* accepted) {
  *accepted = 0;
  if (m_playState != kReceiving) return NUANCE_AUDIO_WRONG_STATE;
  if (!m_firstAudioSeen) {
    ShimProgress(" Beginning of audio data received from Nuance.  Buffering.\n");
    m_firstAudioSeen = true;
  }
  if (!m_playBuffer.Write(data, length, accepted)) return NUANCE_AUDIO_FAILED;
  if (m_playing) return NUANCE_OK;
  int held = 0;
  m_playBuffer.GetDataSize(&held);
  if (held < kStartThreshold) return NUANCE_OK;
  ShimProgress(" Sufficient audio data buffered.  Beginning playback.\n");
  return StartPlay();
}

NuanceStatus CDialogicAudioProvider::EndPlayback() {
  if (m_playState != kReceiving) return NUANCE_AUDIO_WRONG_STATE;
  m_playState = kAllReceived;
  if (m_playing) return NUANCE_OK;
  const NuanceStatus status = StartPlay();
  if (status == NUANCE_OK) ShimProgress(" All audio data received, beginning playback\n");
  return status;
}

// A play that could not start is not running: nothing would ever end it.
NuanceStatus CDialogicAudioProvider::StartPlay() {
  m_playing = true;
  SetPlayTransfer();
  if (dx_playiottdata(m_channel, &m_playIott, &m_playTpt, &m_playXpb, EV_ASYNC) != 0) {
    m_playing = false;
    return SHIM_ERROR(" Could not start prompt play"), NUANCE_AUDIO_FAILED;
  }
  return NUANCE_OK;
}

NuanceStatus CDialogicAudioProvider::StopPlayback(int* played) {
  *played = 0;
  m_playState = kIdle;
  if (!m_playing) return NUANCE_OK;
  m_playing = false;
  if (dx_stopch(m_channel, EV_SYNC) != 0) return SHIM_ERROR(" Could not kill prompt play"), NUANCE_AUDIO_FAILED;
  dx_setchxfercnt(m_channel, DX_XFER_32K);
  return NUANCE_OK;
}

int CDialogicAudioProvider::SourceRead(char* buffer, int count) {
  int got = 0;
  bool empty = true;
  if (!m_playBuffer.Read(buffer, count, &got, &empty)) return -1;
  if (got == count || m_playState != kReceiving) return got;
  std::memset(buffer + got, kSilence, count - got);
  if (DebugLevel() > 0)
    SHIM_WARNING(" Padding %d byte buffer with %d bytes of silence due to buffer underrun.", count, count - got);
  return count;
}

int CDialogicAudioProvider::StaticSourceRead(int device, char* buffer, unsigned count) {
  shim::ProviderRef provider;
  if (shim::FindProvider(device, &provider) != shim::Lookup::Found) return -1;
  return provider->SourceRead(buffer, static_cast<int>(count));
}

int CDialogicAudioProvider::StaticSourceWrite(int, char*, unsigned) {
  SHIM_ERROR(" Error, StaticSourceWrite called!");
  return -1;
}

long CDialogicAudioProvider::StaticSourceSeek(int, long offset, int) { return offset; }

// The wave audio interface the wave devices play and record through: devices
// opened with a format and a callback window, buffers (WAVEHDR) queued to
// them and handed back one by one as MM_WOM_DONE / MM_WIM_DATA messages
// (wParam the device handle, lParam the header) on the opening thread.
// The audio goes to one back end chosen in Velim.INI:
//   [WaveDevice]
//   Backend=alsa            (default) the sound card through ALSA
//   Backend=file            what is played goes to a WAV file, recordings
//                           come from one:
//   OutputFile=<path>       the WAV file each opening for play writes afresh
//   OutputAppend=1          each opening for play adds to the output file
//                           instead, when it holds the same format
//   InputFile=<path>        the WAV file each opening for record reads from
//                           its start, converted to the opened format; once
//                           it has run dry, buffers come back empty
//   RealTime=1              the file back end keeps the pace of the audio
// Everything runs on the opening thread, driven by messages to a hidden
// window of the driver's own; the opening thread must pump messages.
#pragma once
#include <cstdint>
#include <string>

#include "platform/wintypes.h"
#include "velim/waveformat.h"

using MMRESULT = UINT;
using HWAVEOUT = uintptr_t;
using HWAVEIN = uintptr_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr DWORD WAVE_FORMAT_QUERY = 0x1;
constexpr DWORD WAVE_MAPPED = 0x4;
constexpr DWORD CALLBACK_WINDOW = 0x10000;

constexpr DWORD WHDR_DONE = 0x1;
constexpr DWORD WHDR_PREPARED = 0x2;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;

constexpr int MAXERRORLENGTH = 256;
constexpr int MAXPNAMELEN = 32;


struct WAVEHDR {
  char* lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  uintptr_t dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  uintptr_t reserved;
};

// Standard formats a device takes (dwFormats): 11, 22 and 44 kHz, mono or
// stereo, 8 or 16 bits.
constexpr DWORD WAVE_FORMAT_1M08 = 0x1, WAVE_FORMAT_1S08 = 0x2, WAVE_FORMAT_1M16 = 0x4,
                WAVE_FORMAT_1S16 = 0x8, WAVE_FORMAT_2M08 = 0x10, WAVE_FORMAT_2S08 = 0x20,
                WAVE_FORMAT_2M16 = 0x40, WAVE_FORMAT_2S16 = 0x80, WAVE_FORMAT_4M08 = 0x100,
                WAVE_FORMAT_4S08 = 0x200, WAVE_FORMAT_4M16 = 0x400, WAVE_FORMAT_4S16 = 0x800;
// Play controls (dwSupport); the devices here have none of them.
constexpr DWORD WAVECAPS_PITCH = 0x1, WAVECAPS_PLAYBACKRATE = 0x2, WAVECAPS_VOLUME = 0x4,
                WAVECAPS_LRVOLUME = 0x8, WAVECAPS_SYNC = 0x10, WAVECAPS_SAMPLEACCURATE = 0x20;

// wMid and wPid: Linux sound cards carry no multimedia maker or product
// number; both are 0.
struct WAVECAPS {
  char szPname[MAXPNAMELEN];
  DWORD dwChannels;
  WORD wMid;
  WORD wPid;
  DWORD dwSupport;
};

UINT waveOutGetNumDevs();
UINT waveInGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT id, WAVECAPS* caps);
MMRESULT waveInGetDevCaps(UINT id, WAVECAPS* caps);
// The result's text; for the calling thread's last failure, with its cause.
// The standard formats (WAVE_FORMAT_1M08 ...) the device takes, each asked
// of it in query mode (a sound card is opened once per format).
DWORD WaveStandardFormats(UINT id, bool input);
MMRESULT waveOutGetErrorText(MMRESULT result, char* text, UINT size);
MMRESULT waveInGetErrorText(MMRESULT result, char* text, UINT size);

// flags: WAVE_FORMAT_QUERY only checks the format (out may be null);
// CALLBACK_WINDOW with callback the window that gets the messages.
MMRESULT waveOutOpen(HWAVEOUT* out, UINT id, const WAVEFORMATEX* format, uintptr_t callback,
                     uintptr_t instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT size);
MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* hdr, UINT size);
// Hands every queued buffer back as done.
MMRESULT waveOutReset(HWAVEOUT h);
MMRESULT waveOutClose(HWAVEOUT h);

MMRESULT waveInOpen(HWAVEIN* out, UINT id, const WAVEFORMATEX* format, uintptr_t callback,
                    uintptr_t instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* hdr, UINT size);
MMRESULT waveInStart(HWAVEIN h);
MMRESULT waveInStop(HWAVEIN h);
MMRESULT waveInReset(HWAVEIN h);
MMRESULT waveInClose(HWAVEIN h);

// The wave interface's devices: buffer queues moved through a back end, one
// buffer per step, each step a message to the driver's own hidden window on
// the opening thread. A step runs after the completion posted before it has
// been handled, so a stopped record or play never runs ahead of its owner.
#include "wavedriver.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/window.h"
#include "wavebackend.h"

namespace {

// Implements the wave calls as queues of caller-owned headers. A handle is a number looked up in
// g_channels. Queueing a prepared header schedules a step, ChannelProc runs it, Step moves bytes
// through the back end, and Complete posts the header back to the callback window. Callers open,
// prepare and queue, then reset before they unprepare and close.
constexpr UINT kStepMsg = WM_USER + 1;

// One open device. The queue does not own its headers, so each must stay alive until it has been
// completed.
struct WaveChannel {
  uintptr_t handle = 0;
  bool input = false;
  HWND callback = 0;
  HWND window = 0;
  std::unique_ptr<CWaveBackend> backend;
  std::deque<WAVEHDR*> queue;
  long offset = 0;  // bytes moved of the front buffer
  // Used for input only; output runs as soon as something is queued.
  bool started = false;
  // Stays set until the device is closed; from then on buffers complete without reaching the back
  // end.
  bool failed = false;
};

// Covers the map and the handle counter, not the fields of a channel, which belong to the opening
// thread.
std::mutex g_lock;
std::map<uintptr_t, std::shared_ptr<WaveChannel>> g_channels;
// Starts at 1 because 0 stands for "no device" in the callers.
uintptr_t g_nextHandle = 1;

thread_local MMRESULT t_lastResult = MMSYSERR_NOERROR;
thread_local std::string t_lastDetail;

// Remembers the failure for this thread, so that ErrorText can add the detail later. Successful
// calls do not clear it.
MMRESULT Fail(MMRESULT result, const std::string& detail) {
  t_lastResult = result;
  t_lastDetail = detail;
  return result;
}

// The direction must match too: an output handle given to an input call is not found. The returned
// shared pointer keeps the channel alive after the lock is released.
std::shared_ptr<WaveChannel> Find(uintptr_t handle, bool input) {
  std::lock_guard lock(g_lock);
  auto it = g_channels.find(handle);
  if (it == g_channels.end() || it->second->input != input) return nullptr;
  return it->second;
}

bool Running(const WaveChannel& ch) { return !ch.queue.empty() && (!ch.input || ch.started); }

// Does nothing when there is nothing to run; Queue or waveInStart gets things moving again. The
// handle doubles as timer id, which is how ChannelProc finds the channel for both kinds of
// message.
void Schedule(WaveChannel& ch, UINT ms) {
  if (!Running(ch)) return;
  if (ms == 0)
    PostMessage(ch.window, kStepMsg, ch.handle, 0);
  else
    SetTimer(ch.window, ch.handle, ms, nullptr);
}

// Flags and byte count are final before the message is posted, so the owner may queue the header
// again as soon as it handles it.
void Complete(WaveChannel& ch) {
  WAVEHDR* hdr = ch.queue.front();
  ch.queue.pop_front();
  if (ch.input) hdr->dwBytesRecorded = static_cast<DWORD>(ch.offset);
  ch.offset = 0;
  hdr->dwFlags = (hdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  PostMessage(ch.callback, ch.input ? MM_WIM_DATA : MM_WOM_DONE, ch.handle,
              reinterpret_cast<LPARAM>(hdr));
}

// Moves the front buffer on; a failing back end lets the rest go by empty.
void Step(WaveChannel& ch) {
  if (!Running(ch)) return;
  WAVEHDR* hdr = ch.queue.front();
  // Only the rest of the buffer: with 512 bytes and 200 already moved, 312 are wanted.
  const long want = static_cast<long>(hdr->dwBufferLength) - ch.offset;
  long moved = 0;
  if (!ch.failed && !(ch.input && ch.backend->InputEnded())) {
    std::string detail;
    moved = ch.backend->Transfer(hdr->lpData + ch.offset, want, &detail);
    if (moved < 0) {
      // Printed once per device, as the failed flag keeps later steps away from Transfer.
      std::fprintf(stderr, "wave device: %s\n", detail.c_str());
      ch.failed = true;
      moved = 0;
    }
  }
  ch.offset += moved;
  // Asked again because the transfer just made may have reached the end of the input. A partly
  // filled buffer is then handed back with what it holds.
  const bool over = ch.failed || (ch.input && ch.backend->InputEnded());
  // A short transfer keeps the buffer at the front and its offset in place, and the next step
  // continues from there.
  if (moved < want && !over) return Schedule(ch, ch.backend->RetryMs());
  // Saved first, because Complete sets the offset to zero while the pace depends on the whole
  // buffer.
  const long bytes = ch.offset;
  Complete(ch);
  Schedule(ch, ch.backend->PaceMs(bytes));
}

LRESULT ChannelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kStepMsg && msg != WM_TIMER) return DefWindowProc(hwnd, msg, wp, lp);
  // Window timers repeat, so this one is stopped to make it fire once per Schedule.
  if (msg == WM_TIMER) KillTimer(hwnd, wp);
  std::shared_ptr<WaveChannel> ch;
  {
    std::lock_guard lock(g_lock);
    auto it = g_channels.find(wp);
    if (it != g_channels.end()) ch = it->second;
  }
  // A message left over from a closed channel finds no entry and is dropped.
  if (ch && ch->window == hwnd) Step(*ch);
  return 0;
}

bool ValidFormat(const WAVEFORMATEX* f) {
  return f && f->nChannels > 0 && f->nSamplesPerSec > 0 && f->wBitsPerSample > 0;
}

MMRESULT Open(uintptr_t* out, bool input, UINT id, const WAVEFORMATEX* format, uintptr_t callback,
              DWORD flags) {
  if (!ValidFormat(format)) return Fail(WAVERR_BADFORMAT, "no usable format given");
  std::string detail;
  auto backend = MakeWaveBackend(&detail);
  if (!backend) return Fail(MMSYSERR_NODRIVER, detail);
  const bool query = flags & WAVE_FORMAT_QUERY;
  // A query is exempt: it creates no channel and posts no messages.
  if (!query && (!out || !(flags & CALLBACK_WINDOW) || !callback))
    return Fail(MMSYSERR_INVALPARAM, "a wave device needs a callback window");
  MMRESULT r = backend->Open(id, input, *format, query, &detail);
  if (r != MMSYSERR_NOERROR) return Fail(r, detail);
  if (query) return MMSYSERR_NOERROR;
  auto ch = std::make_shared<WaveChannel>();
  ch->input = input;
  ch->callback = static_cast<HWND>(callback);
  ch->backend = std::move(backend);
  ch->window = plat::CreateHiddenWindow("QelWaveDevice", "", &ChannelProc);
  if (!ch->window) {
    ch->backend->Close(&detail);
    return Fail(MMSYSERR_NOMEM, "cannot create the wave device's window");
  }
  {
    // The number is taken and the channel entered under one lock, so two threads opening at once
    // get different handles.
    std::lock_guard lock(g_lock);
    ch->handle = g_nextHandle++;
    g_channels[ch->handle] = ch;
  }
  *out = ch->handle;
  // Posted and not sent, so the owner handles it after this call has returned the handle.
  PostMessage(ch->callback, input ? MM_WIM_OPEN : MM_WOM_OPEN, ch->handle, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT Prepare(uintptr_t h, bool input, WAVEHDR* hdr) {
  if (!Find(h, input)) return Fail(MMSYSERR_INVALHANDLE, "");
  if (!hdr || !hdr->lpData) return Fail(MMSYSERR_INVALPARAM, "");
  hdr->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

// Refuses a header that is still queued, so callers reset the device first.
MMRESULT Unprepare(uintptr_t h, bool input, WAVEHDR* hdr) {
  if (!Find(h, input)) return Fail(MMSYSERR_INVALHANDLE, "");
  if (!hdr) return Fail(MMSYSERR_INVALPARAM, "");
  if (hdr->dwFlags & WHDR_INQUEUE) return Fail(WAVERR_STILLPLAYING, "");
  hdr->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

// Takes a prepared header that is not queued yet. The header itself goes into the queue, not a
// copy.
MMRESULT Queue(uintptr_t h, bool input, WAVEHDR* hdr) {
  auto ch = Find(h, input);
  if (!ch) return Fail(MMSYSERR_INVALHANDLE, "");
  if (!hdr) return Fail(MMSYSERR_INVALPARAM, "");
  if (!(hdr->dwFlags & WHDR_PREPARED)) return Fail(WAVERR_UNPREPARED, "");
  if (hdr->dwFlags & WHDR_INQUEUE) return Fail(WAVERR_STILLPLAYING, "");
  hdr->dwFlags = (hdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  hdr->dwBytesRecorded = 0;
  ch->queue.push_back(hdr);
  // Only the first buffer starts a step. Later ones are reached by the step already due, and
  // another would upset the pacing. Input that has not been started schedules nothing here.
  if (ch->queue.size() == 1) Schedule(*ch, 0);
  return MMSYSERR_NOERROR;
}

// Returns all queued headers in order, with partial input counted in the front one. A step message
// already posted then finds an empty queue and does nothing. Input needs waveInStart again
// afterwards.
MMRESULT Reset(uintptr_t h, bool input) {
  auto ch = Find(h, input);
  if (!ch) return Fail(MMSYSERR_INVALHANDLE, "");
  KillTimer(ch->window, ch->handle);
  ch->backend->Drop();
  while (!ch->queue.empty()) Complete(*ch);
  ch->started = false;
  return MMSYSERR_NOERROR;
}

MMRESULT Close(uintptr_t h, bool input) {
  auto ch = Find(h, input);
  if (!ch) return Fail(MMSYSERR_INVALHANDLE, "");
  if (!ch->queue.empty()) return Fail(WAVERR_STILLPLAYING, "");
  {
    std::lock_guard lock(g_lock);
    // Once it is out of the map, later calls with this handle fail; the local pointer keeps the
    // channel alive to the end of this function.
    g_channels.erase(h);
  }
  DestroyWindow(ch->window);
  std::string detail;
  const bool kept = ch->backend->Close(&detail);
  PostMessage(ch->callback, input ? MM_WIM_CLOSE : MM_WOM_CLOSE, h, 0);
  // An error here means the back end could not finish properly; the handle is gone all the same.
  return kept ? MMSYSERR_NOERROR : Fail(MMSYSERR_ERROR, detail);
}

const char* ResultText(MMRESULT r) {
  switch (r) {
    case MMSYSERR_NOERROR: return "No error.";
    case MMSYSERR_BADDEVICEID: return "There is no wave device with that id.";
    case MMSYSERR_INVALHANDLE: return "The wave device handle is not valid.";
    case MMSYSERR_NODRIVER: return "No wave back end is available.";
    case MMSYSERR_NOMEM: return "Out of memory for the wave device.";
    case MMSYSERR_NOTSUPPORTED: return "The wave device does not support this.";
    case MMSYSERR_INVALPARAM: return "A parameter of the wave call is not valid.";
    case WAVERR_BADFORMAT: return "The wave device does not take this format.";
    case WAVERR_STILLPLAYING: return "The wave device still holds buffers.";
    case WAVERR_UNPREPARED: return "The wave buffer was not prepared.";
    default: return "The wave device failed.";
  }
}

MMRESULT ErrorText(MMRESULT r, char* text, UINT size) {
  if (!text || size == 0) return MMSYSERR_INVALPARAM;
  std::string s = ResultText(r);
  // The detail is added only if r equals this thread's last failure, as in "The wave device does
  // not take this format. (no usable format given)".
  if (r == t_lastResult && !t_lastDetail.empty()) s += " (" + t_lastDetail + ")";
  std::snprintf(text, size, "%s", s.c_str());
  return MMSYSERR_NOERROR;
}

// Builds a bit mask by querying each standard format; formats that fail for whatever reason just
// leave their bit clear.
DWORD StandardFormats(UINT id, bool input) {
  struct Row {
    DWORD flag;
    DWORD rate;
    WORD channels, bits;
  };
  static const Row kRows[] = {
      {WAVE_FORMAT_1M08, 11025, 1, 8},  {WAVE_FORMAT_1S08, 11025, 2, 8},  {WAVE_FORMAT_1M16, 11025, 1, 16},
      {WAVE_FORMAT_1S16, 11025, 2, 16}, {WAVE_FORMAT_2M08, 22050, 1, 8},  {WAVE_FORMAT_2S08, 22050, 2, 8},
      {WAVE_FORMAT_2M16, 22050, 1, 16}, {WAVE_FORMAT_2S16, 22050, 2, 16}, {WAVE_FORMAT_4M08, 44100, 1, 8},
      {WAVE_FORMAT_4S08, 44100, 2, 8},  {WAVE_FORMAT_4M16, 44100, 1, 16}, {WAVE_FORMAT_4S16, 44100, 2, 16}};
  DWORD formats = 0;
  std::string detail;
  for (const Row& r : kRows) {
    // Bytes per sample frame: 2 channels of 16 bits give 4, and at 44100 Hz that makes 176400
    // bytes per second.
    const WORD align = static_cast<WORD>(r.channels * r.bits / 8);
    const WAVEFORMATEX f{WAVE_FORMAT_PCM, r.channels, r.rate, r.rate * align, align, r.bits, 0};
    // Each query gets a fresh back end, as one object stands for one device.
    auto backend = MakeWaveBackend(&detail);
    if (backend && backend->Open(id, input, f, true, &detail) == MMSYSERR_NOERROR) formats |= r.flag;
  }
  return formats;
}

MMRESULT Caps(UINT id, WAVECAPS* caps) {
  if (!caps) return Fail(MMSYSERR_INVALPARAM, "");
  std::string name;
  if (WaveBackendName() == "file") {
    if (id != 0) return Fail(MMSYSERR_BADDEVICEID, "the file back end has device 0 only");
    name = "Wave file";
  } else if (!AlsaDeviceName(id, &name)) {
    return Fail(MMSYSERR_BADDEVICEID, "no sound card " + std::to_string(id));
  }
  std::snprintf(caps->szPname, sizeof caps->szPname, "%s", name.c_str());
  // A fixed value; the device is not asked for it.
  caps->dwChannels = 2;
  caps->wMid = 0;
  caps->wPid = 0;
  caps->dwSupport = 0;
  return MMSYSERR_NOERROR;
}

// An unknown back end name counts as no devices and raises no error.
UINT DeviceCount() {
  const std::string name = WaveBackendName();
  if (name == "file") return 1;
  return name == "alsa" ? AlsaDeviceCount() : 0;
}

}  // namespace

UINT waveOutGetNumDevs() { return DeviceCount(); }
UINT waveInGetNumDevs() { return DeviceCount(); }
MMRESULT waveOutGetDevCaps(UINT id, WAVECAPS* caps) { return Caps(id, caps); }
MMRESULT waveInGetDevCaps(UINT id, WAVECAPS* caps) { return Caps(id, caps); }
DWORD WaveStandardFormats(UINT id, bool input) { return StandardFormats(id, input); }
MMRESULT waveOutGetErrorText(MMRESULT r, char* text, UINT size) { return ErrorText(r, text, size); }
MMRESULT waveInGetErrorText(MMRESULT r, char* text, UINT size) { return ErrorText(r, text, size); }

// The unnamed argument is ignored, as is the header size in the calls below.
MMRESULT waveOutOpen(HWAVEOUT* out, UINT id, const WAVEFORMATEX* format, uintptr_t callback,
                     uintptr_t, DWORD flags) {
  return Open(out, false, id, format, callback, flags);
}
MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT) { return Prepare(h, false, hdr); }
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* hdr, UINT) { return Unprepare(h, false, hdr); }
MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* hdr, UINT) { return Queue(h, false, hdr); }
MMRESULT waveOutReset(HWAVEOUT h) { return Reset(h, false); }
MMRESULT waveOutClose(HWAVEOUT h) { return Close(h, false); }

MMRESULT waveInOpen(HWAVEIN* out, UINT id, const WAVEFORMATEX* format, uintptr_t callback,
                    uintptr_t, DWORD flags) {
  return Open(out, true, id, format, callback, flags);
}
MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT) { return Prepare(h, true, hdr); }
MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* hdr, UINT) { return Unprepare(h, true, hdr); }
MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* hdr, UINT) { return Queue(h, true, hdr); }

// Buffers may be queued before this call; they begin to fill only now.
MMRESULT waveInStart(HWAVEIN h) {
  auto ch = Find(h, true);
  if (!ch) return Fail(MMSYSERR_INVALHANDLE, "");
  ch->started = true;
  Schedule(*ch, 0);
  return MMSYSERR_NOERROR;
}

// The buffer being filled comes back with what it holds; empty ones stay queued.
MMRESULT waveInStop(HWAVEIN h) {
  auto ch = Find(h, true);
  if (!ch) return Fail(MMSYSERR_INVALHANDLE, "");
  ch->started = false;
  KillTimer(ch->window, ch->handle);
  // With no bytes in the front buffer, no completion is posted.
  if (!ch->queue.empty() && ch->offset > 0) Complete(*ch);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN h) { return Reset(h, true); }
MMRESULT waveInClose(HWAVEIN h) { return Close(h, true); }

// CSapi5VR's audio: the prompt played on the channel through user I/O, the
// caller recorded by streaming (full duplex) or by a user-I/O recording after
// the prompt (half duplex), the record buffer and the recogniser's reads.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/process.h"
#include "sapi5vr.h"
#include "vendor/srl.h"
#include "velim/enum_names.h"
#include "velim/handlefactory.h"
#include "velim/ovglobal.h"
#include "velim/stream.h"
#include "platform/path.h"

// Connects the channel's audio to the record stream and the prompt stream. In full duplex
// StartRecognition sets the speech-processing parameters, starts streaming and then plays the
// prompt; in half duplex it only plays the prompt, and StartRecording has to follow. Both ways of
// recording end in StreamCallback, which fills the record stream that ReadAudio drains. The
// library's callbacks know only a channel number, so a locked map leads them back to the device.
// User-I/O functions and speech parameters are changed for the run, and StopStreaming puts them
// back.
#define VRSTORE() ErrStore("Sapi5VR", __LINE__)

namespace {

// Continuous speech processing parameters, in the order they are set.
struct Sapi5AudioCspParam {
  // The id goes to ec_setparm, while code and text are the error reported when that parameter
  // cannot be set.
  unsigned long id;
  int code;
  const char* text;
};
// The order must match the values array in SetCspParams, which pairs the two by index.
constexpr Sapi5AudioCspParam kSapi5AudioCspParams[] = {
    {0x2000021B, 38, "Could not set DXCH_EC_TAP_LENGTH"}, {0x2000021D, 36, "Could not set DXCH_BARGEIN"},
    {0x2000021F, 40, "Could not set ECCH_VADINITIATED"},  {0x30000005, 41, "Could not set ECCH_XFERBUFFERSIZE"},
    {0x2000021C, 37, "Could not set ECCH_NLP"},
};
// Counts all attempts, the first included. With 50 ms between them, a channel that stays busy
// costs up to 39 waits, or 1950 ms, for one parameter.
constexpr int kBusyRetries = 40;
constexpr DWORD kBusyRetryMs = 50;
constexpr long kChannelBusy = 9;

// IO_EOT marks the entry as the last in the transfer table, so a single DX_IOTT is enough.
constexpr uint16_t kUserIoLast = IO_UIO | IO_EOT;
constexpr unsigned short kPlayMode = 0x8000;    // asynchronous
constexpr unsigned short kRecordMode = 0x9000;  // asynchronous, no beep unless asked
constexpr unsigned short kRecordBeep = 0x0001;
constexpr unsigned long kStopStream = 3;

// Guards the map alone. A device found here is used after the lock is released, so it must outlive
// any callback that may still be running on its channel.
std::mutex g_mapLock;
// Built on first use, so it does not depend on the initialisation order of other sources. Callers
// hold g_mapLock.
std::map<int, CSapi5VR*>& ChannelMap() {
  static std::map<int, CSapi5VR*> map;
  return map;
}

CSapi5VR* Sapi5AudioDeviceOf(int channel) {
  std::lock_guard l(g_mapLock);
  auto it = ChannelMap().find(channel);
  return it == ChannelMap().end() ? nullptr : it->second;
}

// A handle the device never opens: its play mode has no handle mode.
class CSapi5VRHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override {
    return ErrStore("Sapi5VR", __LINE__), Err_(70, "Bad file format, CSapi5VR::FormatToXPB, header type=%s", "handle");
  }
  bool Close() override { return true; }
};

}  // namespace

// The user-I/O functions; the channel handle stands for the device.
struct Sapi5VRUserIo {
  // The library passes back io_fhandle, which PlayPrompt set to the channel number, so fd is a map
  // key and not a file. Returns the bytes read, or -1 if the device, its stream or the read fails.
  static int SourceRead(int fd, char* buffer, unsigned count) {
    CSapi5VR* dev = Sapi5AudioDeviceOf(fd);
    CStream* prompt = nullptr;
    if (!dev || !dev->GetStream(&prompt) || !prompt) return -1;
    long read = 0;
    bool end = false;
    if (!prompt->Read(buffer, static_cast<long>(count), static_cast<long>(count), &read, &end)) return -1;
    return static_cast<int>(read);
  }
  static int SourceWrite(int, char*, unsigned) {
    ErrStore("Sapi5VR", __LINE__);
    Warn_(76, "CSapi5VR::SourceWrite called");
    return -1;
  }
  static int SinkRead(int, char*, unsigned) {
    ErrStore("Sapi5VR", __LINE__);
    Warn_(101, "CSapi5VR::SinkRead was called unexpectedly!");
    return -1;
  }
  // Claims the whole count even if the record stream took less, because StreamCallback treats a
  // full stream as a warning. Only an unknown channel or a failed write gives -1.
  static int SinkWrite(int fd, char* buffer, unsigned count) {
    CSapi5VR* dev = Sapi5AudioDeviceOf(fd);
    if (!dev || !dev->StreamCallback(buffer, static_cast<long>(count))) return -1;
    return static_cast<int>(count);
  }
  // Moves nothing and echoes the offset as if the seek had worked; both streams are used strictly
  // in sequence.
  static long Seek(int, long offset, int) { return offset; }
};

namespace {
DX_UIO kPlayUio{&Sapi5VRUserIo::SourceRead, &Sapi5VRUserIo::SourceWrite, &Sapi5VRUserIo::Seek};
DX_UIO kRecordUio{&Sapi5VRUserIo::SinkRead, &Sapi5VRUserIo::SinkWrite, &Sapi5VRUserIo::Seek};
}  // namespace

bool CSapi5VR::RegisterChDev(int channel, CSapi5VR* dev) {
  try {
    std::lock_guard l(g_mapLock);
    // Replaces any device already registered for the channel. Allocation may throw here, and the
    // handler turns that into an ordinary error.
    ChannelMap()[channel] = dev;
  } catch (...) {
    return VRSTORE(), Err_(78, "CSapi5VR::RegisterChDev, Exception in map::insert");
  }
  return true;
}

bool CSapi5VR::UnregisterChDev(int channel) {
  try {
    std::lock_guard l(g_mapLock);
    // Erasing a channel that was not registered does nothing and still counts as success.
    ChannelMap().erase(channel);
  } catch (...) {
    return VRSTORE(), Err_(79, "CSapi5VR::UnregisterChDev, Exception in map::erase");
  }
  return true;
}

bool CSapi5VR::GetStreamHandleFactory(CStreamHandleFactory** out) {
  // One static factory serves every device, so the pointer handed out is not the caller's to
  // delete.
  static TStreamHandleListFactory<CSapi5VRHandle> factory;
  *out = &factory;
  return true;
}

// Pull mode; converted unless the prompt is already 8 kHz mono telephone audio.
bool CSapi5VR::ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat) {
  *handle = false;
  *memory = true;
  CDataFormat f;
  if (!stream || !stream->GetFormat(&f)) return false;
  const CODING c = f.GetCoding();
  const int bits = f.GetBitsPerSample();
  // 8 kHz mono counts as native with 4-bit ADPCM or 8-bit mu-law or A-law. 8 kHz mono linear at 16
  // bits therefore still goes through conversion.
  const bool native = f.GetSamplesPerSecond() == 8000 && f.GetChannelCount() == 1 &&
                      ((c == CODING_ADPCM && bits == 4) || ((c == CODING_Mulaw || c == CODING_Alaw) && bits == 8));
  *convert = !native;
  // The device format is filled in only when converting; for a native prompt the caller's value is
  // left as it was.
  if (*convert && audioFormat) deviceFormat.Set(*audioFormat);
  return true;
}

bool CSapi5VR::FormatToXPB(int fileType, const CDataFormat& format, DX_XPB* xpb) {
  std::memset(xpb, 0, sizeof *xpb);
  // Raw and IPF data are both described to the driver as headerless VOX.
  if (fileType == FILETYPE_Raw || fileType == FILETYPE_IPF) xpb->wFileFormat = FILE_FORMAT_VOX;
  else if (fileType == FILETYPE_Wave) xpb->wFileFormat = FILE_FORMAT_WAVE;
  else
    return VRSTORE(), Err(70, "Bad file format, CSapi5VR::FormatToXPB, header type=%s",
                          FileTypeToStr(static_cast<FILETYPE>(fileType)));
  switch (format.GetCoding()) {
    case CODING_ADPCM: xpb->wDataFormat = DATA_FORMAT_DIALOGIC_ADPCM; break;
    case CODING_Linear: xpb->wDataFormat = DATA_FORMAT_PCM; break;
    case CODING_Mulaw: xpb->wDataFormat = DATA_FORMAT_MULAW; break;
    case CODING_Alaw: xpb->wDataFormat = DATA_FORMAT_ALAW; break;
    default: return VRSTORE(), Err(71, "Bad file format, CSapi5VR::FormatToXPB, coding=%s", CodingToStr(format.GetCoding()));
  }
  const long r = format.GetSamplesPerSecond();
  // The bands turn nearby rates into the driver's nominal ones: 8000 falls in 7501 to 9500 and
  // gives DRT_8KHZ, and 11025 gives DRT_11KHZ. Rates such as 16000 are refused, so they must be
  // converted beforehand.
  if (r >= 4501 && r <= 7500) xpb->nSamplesPerSec = DRT_6KHZ;
  else if (r >= 7501 && r <= 9500) xpb->nSamplesPerSec = DRT_8KHZ;
  else if (r >= 9501 && r <= 12500) xpb->nSamplesPerSec = DRT_11KHZ;
  else return VRSTORE(), Err(72, "Unsupported rate of %d", static_cast<int>(r));
  xpb->wBitsPerSample = static_cast<uint16_t>(format.GetBitsPerSample());
  return true;
}

bool CSapi5VR::StartRecognition(const char* digits) {
  int needed = 0;
  OvCopyString(digits ? digits : "", termDigits, sizeof termDigits, &needed);
  if (halfDuplex) return PlayPrompt();
  // The five values follow the parameter table. A transfer buffer of 1536 bytes holds 192 ms of 8
  // kHz, 8-bit audio.
  if (!SetCspParams(128, 0, 0, 1536, 1)) return false;
  recordTpt = DV_TPT{};
  recordTpt.tp_type = IO_EOT;
  recordTpt.tp_termno = DX_MAXTIME;
  // The largest value the field takes. In the default units of 100 ms this is about 109 minutes,
  // so recognition normally ends through StopStreaming and not by this limit.
  recordTpt.tp_length = 0xFFFF;
  if (!FormatToXPB(FILETYPE_Raw, *audioFormat, &recordXpb)) return false;
  OpenSaveFile(82);
  // Both flags are reset before ec_stream, because its callback may run as soon as the call is
  // made.
  firstData = false;
  speechStarted = false;
  if (ec_stream(channel, &recordTpt, &recordXpb, &CSapi5VR::CspStreamCallback, kRecordMode) == -1)
    return VRSTORE(), Err(83, "Could not start streaming audio");
  // Audio that arrives before the prompt has started is dropped, since streaming is still false.
  // If the prompt fails, the stream already running is stopped and the parameters are put back
  // before failure is returned.
  if (PlayPrompt()) return streaming = true, true;
  ec_stopch(channel, kStopStream, 0);
  RestoreCspParams();
  return false;
}

bool CSapi5VR::StartRecording() {
  recordTpt = DV_TPT{};
  recordTpt.tp_type = IO_EOT;
  recordTpt.tp_termno = DX_DIGTYPE;
  recordTpt.tp_length = 0;
  if (!FormatToXPB(FILETYPE_Raw, *audioFormat, &recordXpb)) return false;
  iott = DX_IOTT{};
  iott.io_type = kUserIoLast;
  iott.io_fhandle = channel;
  // No byte limit: the recording runs until it is terminated or stopped.
  iott.io_length = -1;
  if (!SetRecordUserIo()) return false;
  OpenSaveFile(103);
  firstData = false;
  speechStarted = false;
  // Streaming before the recording starts: the first audio may arrive at once.
  streaming = true;
  if (dx_reciottdata(channel, &iott, &recordTpt, &recordXpb, kRecordMode | (recordBeep ? kRecordBeep : 0)) == -1) {
    // Nothing is recording after a failed start, so the gate set just above has to be closed
    // again.
    streaming = false;
    return VRSTORE(), ApiErr(104);
  }
  return true;
}

void CSapi5VR::OpenSaveFile(int warning) {
  // The previous recording's file is closed even when saving has since been switched off. Failure
  // to open the new one only warns, and recognition goes on without a copy.
  CloseSaveFile();
  if (!saveAudio) return;
  // A caller's voice: for the owner and group only, and never a FIFO to wait on.
  saveFile = plat::OpenFileCreating(saveFileName, "wb", plat::kCallerDataFileMode);
  if (!saveFile) VRSTORE(), Warn(warning, "Could not open audio data file (for audio saving)");
}

bool CSapi5VR::StreamCallback(const char* data, long count) {
  // A buffer that arrives before or after the wanted period is reported as handled, so that it
  // does not look like an error to the library.
  if (!streaming) return true;
  long written = 0;
  if (!recordStream->Write(data, count, &written)) return false;
  // What did not fit is lost, but the recording continues.
  if (written < count) VRSTORE(), Warn(80, "CSapi5VR::StreamCallback, Record stream full");
  // Only the bytes the stream accepted are saved, so the file matches what the recogniser can
  // read. Both tests are needed, as saving may be switched on in mid-recording when no file is
  // open.
  if (saveAudio && saveFile &&
      std::fwrite(data, 1, static_cast<size_t>(written), saveFile) != static_cast<size_t>(written))
    VRSTORE(), Warn(81, "Could not write to audio data file (for audio saving)");
  // The exchange returns the old value: the first buffer sees false and posts the message, and
  // later ones see true and stop here.
  if (firstData.exchange(true)) return true;
  return PostTechMsg(0, 0, 0);
}

int CSapi5VR::CspStreamCallback(int channel, char* buffer, unsigned length) {
  CSapi5VR* dev = Sapi5AudioDeviceOf(channel);
  if (!dev) return -1;
  return dev->StreamCallback(buffer, static_cast<long>(length)) ? static_cast<int>(length) : -1;
}

bool CSapi5VR::ReadAudio(void* data, long size, long* read) {
  *read = 0;
  auto* out = static_cast<char*>(data);
  // Blocks until the request is filled or inputRunning is cleared. In the second case it still
  // returns true, with a short count that may be 0, so callers must look at *read.
  while (inputRunning && *read < size) {
    long got = 0;
    bool end = false;
    // Asks only for the rest: after 300 of 1000 bytes, the next read wants 700 and stores them at
    // offset 300.
    if (!recordStream->Read(out + *read, size - *read, size - *read, &got, &end)) return false;
    *read += got;
    if (*read < size) Sleep(1);
  }
  return true;
}

bool CSapi5VR::PlayPrompt() {
  CStream* prompt = nullptr;
  CDataFormat format;
  if (!GetStream(&prompt) || !prompt || !prompt->GetFormat(&format)) return false;
  playTpt = DV_TPT{};
  playTpt.tp_type = IO_EOT;
  playTpt.tp_termno = DX_MAXTIME;
  playTpt.tp_length = 0xFFFF;
  iott = DX_IOTT{};
  iott.io_type = kUserIoLast;
  iott.io_fhandle = channel;
  iott.io_length = -1;
  if (!SetPlayUserIo() || !FormatToXPB(FILETYPE_Raw, format, &playXpb)) return false;
  if (dx_playiottdata(channel, &iott, &playTpt, &playXpb, kPlayMode) == -1) return VRSTORE(), ApiErr(77);
  // Set only once the play has really started, so a failed start leaves it unchanged.
  promptPlaying = true;
  return true;
}

bool CSapi5VR::SetPlayUserIo() {
  // A table still saved from an earlier play is restored first. Otherwise the functions saved
  // below would be this device's own, and the original ones would be lost.
  if (uioSaved && !RestoreUserIo()) return false;
  if (dx_setdevuio(channel, &kPlayUio, &savedUio) < 0) return VRSTORE(), ApiErr(73);
  if (savedUio) savedCopy = *savedUio;
  uioSaved = true;
  return true;
}

bool CSapi5VR::SetRecordUserIo() {
  // Unlike SetPlayUserIo this does not restore first, so the prompt's functions must already have
  // been put back before recording.
  if (dx_setdevuio(channel, &kRecordUio, &savedUio) < 0) return VRSTORE(), ApiErr(102);
  if (savedUio) savedCopy = *savedUio;
  uioSaved = true;
  return true;
}

bool CSapi5VR::RestoreUserIo() {
  if (!uioSaved) return VRSTORE(), Err(74, "Cannot restore unsaved user i/o functions");
  // Cleared before the driver call, so a failed restore is not tried again; a second call reports
  // error 74 instead.
  uioSaved = false;
  if (dx_setdevuio(channel, &savedCopy, nullptr) != 0) return VRSTORE(), ApiErr(75);
  return true;
}

bool CSapi5VR::SetCspParams(int tapLength, int bargeIn, int vadInitiated, int bufferSize, int nlp) {
  const int values[] = {tapLength, bargeIn, vadInitiated, bufferSize, nlp};
  for (size_t i = 0; i < std::size(kSapi5AudioCspParams); ++i) {
    // ec_setparm takes the address of the value, so each parameter gets its own writable copy.
    int value = values[i];
    int r = ec_setparm(channel, kSapi5AudioCspParams[i].id, &value);
    // Only a busy channel is worth waiting for; any other error ends the loop at once. Parameters
    // set before the failing one keep their new values.
    for (int tries = 1; r == -1 && tries < kBusyRetries && ATDV_LASTERR(channel) == kChannelBusy; ++tries) {
      Sleep(kBusyRetryMs);
      r = ec_setparm(channel, kSapi5AudioCspParams[i].id, &value);
    }
    if (r == -1) return VRSTORE(), Err_(kSapi5AudioCspParams[i].code, "%s", kSapi5AudioCspParams[i].text);
  }
  return true;
}

bool CSapi5VR::RestoreCspParams() {
  CT_DEVINFO info{};
  if (dx_getctinfo(channel, &info) == -1) return VRSTORE(), Err(98, "Could not get CTInfo");
  // The tap length depends on the board family, 128 for DM3 and 48 for others. The other values
  // undo the set-up made for recognition: voice-initiated streaming on, a 16384-byte buffer and
  // NLP off.
  return SetCspParams(info.ct_devfamily == CT_DFDM3 ? 128 : 48, 0, 1, 16384, 0);
}

bool CSapi5VR::StopStreaming() {
  // The gate closes before the channel is stopped, so buffers still arriving during the stop are
  // dropped.
  streaming = false;
  if (halfDuplex) {
    if (dx_stopch(channel, 0) == -1) VRSTORE(), ApiErr(100);
    return !uioSaved || RestoreUserIo();
  }
  // A failed stop is only logged, so that the user-I/O functions and parameters are still put
  // back.
  if (ec_stopch(channel, kStopStream, 0) == -1) VRSTORE(), Err(48, "Could not stop CSP streaming");
  if (uioSaved) RestoreUserIo();
  return RestoreCspParams();
}

bool CSapi5VR::ReportNotImplemented() { return VRSTORE(), Err(16, "Not implemented"); }

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE

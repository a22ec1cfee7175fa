// COsrVR's audio path: the voice channel of its proxy, the prompt played on
// it through user I/O, and the echo-cancelled stream of the caller's audio
// into the speech channel.
#include <cstring>

#include "osrvr.h"
#include "osrvrspeechchan.h"
#include "sharedboard.h"
#include "srlevent.h"
#include "vendor/srl.h"
#include "velim/busutil.h"
#include "velim/dataformat.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/handlefactory.h"
#include "velim/ovglobal.h"
#include "velim/stream.h"
#include "velim/vrshared.h"

// Moves audio both ways over one shared voice channel. Attach takes the channel from the proxy and
// registers its handle, the key by which the board's plain callbacks find the device again.
// StartStreaming sets the echo canceller, activates the grammar, starts the recogniser and then
// the stream, whose buffers StreamCallback feeds to the speech channel; PlayPrompt has the board
// pull the prompt through ReadPrompt. Voice events end the prompt or, on a terminating digit, the
// whole recognition, and the stop methods may be repeated because flags guard them.
#define VRSTORE() ErrStore("OsrVr", __LINE__)
#define MEDIASTORE() ErrStore("OsrVrMedia", __LINE__)

namespace {

// Attach passes the count 3 for this table as a literal, so a change in its length has to be made
// there too.
constexpr int kSrlTypes[] = {TDX_CST, TDX_PLAY, TDX_RECORD};
constexpr unsigned kEventMask = 0x59 | 0x80;  // the media device's mask and digits
constexpr unsigned short kAsync = 0x8000;
constexpr unsigned short kStreamMode = 0x9000;
constexpr unsigned long kStopBoth = 3;
constexpr long kDigitReceived = DE_DIGITS;

// Echo-canceller parameters in the order they are set.
struct CspParam {
  // The value in the table is the one used while streaming. RestoreCsp keeps the idle values in an
  // array of its own, matched by position, so the two must stay in the same order.
  unsigned long id;
  int code;
  const char* text;
  int streaming;
};
constexpr CspParam kCspParams[] = {
    {0x2000021B, 12, "Could not set DXCH_EC_TAP_LENGTH", 128},
    {0x2000021D, 13, "Could not set DXCH_BARGEIN", 0},
    {0x2000021F, 14, "Could not set ECCH_VADINITIATED", 0},
    {0x30000005, 15, "Could not set ECCH_XFERBUFFERSIZE", 1536},
    {0x2000021C, 16, "Could not set ECCH_NLP", 1},
};

void OnSrlEvent(void* user, const CSrlEvent& event) { CDev::StaticOnTechEvent(static_cast<CDev*>(user), event); }

// Gives null when the handle is not registered or belongs to a device of another class. The
// callbacks rely on this, as they receive a handle and no object pointer.
COsrVR* DeviceOf(int handle) { return dynamic_cast<COsrVR*>(CDevIdToDev::Find(static_cast<uint32_t>(handle))); }

// The device never asks for handle mode: its handles serve no play.
class COsrVRHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return false; }
  bool Close() override { return true; }
};

}  // namespace

// The board's user I/O takes plain functions. Their fd is the io_fhandle that PlayPrompt sets to
// the voice handle, which is how Read gets back to its device.
struct OsrVRUserIo {
  static int Read(int fd, char* buffer, unsigned count) {
    COsrVR* dev = DeviceOf(fd);
    return dev ? dev->ReadPrompt(buffer, count) : -1;
  }
  // The table is installed for playing, which reads, so a write is reported and refused.
  static int Write(int, char*, unsigned) {
    MEDIASTORE();
    Warn_(86, "COsrVR::SourceWrite called");
    return -1;
  }
  // Moves nothing and answers with the offset asked for.
  static long Seek(int, long offset, int) { return offset; }
};

namespace {
DX_UIO kPromptUio{&OsrVRUserIo::Read, &OsrVRUserIo::Write, &OsrVRUserIo::Seek};
}  // namespace

// Each step needs the one before: the proxy gives the name, the name the shared device, and the
// device the handle. After the handle is set a failure leaves it in place, and the caller is
// expected to run Detach.
bool COsrVR::Attach() {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  if (!GetDependentServerTech(&tech, &index)) return false;
  if (tech != TECHTYPE_R4DxMedia)
    return MEDIASTORE(), Err(9, "OsrVR requires R4DxMedia Proxy Server but received %s.", StripPrefix(TechTypeToStr(tech)));
  int needed = 0;
  if (!CDevMgr::GetDevStrTech(tech, index, REGID_DialogicDevName, partnerName, sizeof partnerName, &needed)) {
    // A name that does not fit gets its own error; 31 characters is the longest that partnerName
    // holds. Other failures pass on a plain false.
    if (needed > static_cast<int>(sizeof partnerName))
      return MEDIASTORE(), Err(10, "Device name too long, must be < %d", static_cast<int>(sizeof partnerName));
    return false;
  }
  CSharedDevice* shared = nullptr;
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, partnerName, &shared) || !shared->GetHandle(&dxHandle)) {
    // Marks the device as unattached, so that the Detach which follows has nothing to give back.
    dxHandle = -1;
    return false;
  }
  if (!srlAttachment.Attach(&OnSrlEvent, this, dxHandle, kSrlTypes, 3)) return false;
  // From here on DeviceOf can find this object, which the stream callback and the prompt read
  // depend on.
  if (!CDevIdToDev::RegisterDev(static_cast<uint32_t>(dxHandle), this)) return false;
  if (dx_setevtmsk(dxHandle, kEventMask) == -1) return MEDIASTORE(), ApiErr(11);
  return true;
}

void COsrVR::Detach() {
  if (dxHandle == -1) return;
  // The lookup goes first, so that a callback starting after this no longer finds the device.
  CDevIdToDev::UnregisterDev(static_cast<uint32_t>(dxHandle));
  srlAttachment.Detach();
  CSharedDevice* shared = nullptr;
  // The shared device is asked for again by name, because Attach keeps its handle and not the
  // pointer.
  if (CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, partnerName, &shared)) shared->Close();
  dxHandle = -1;
}

bool COsrVR::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleListFactory<COsrVRHandle> factory;
  *out = &factory;
  return true;
}

// Always chooses memory mode. A prompt needs converting when the board cannot play its format, and
// wanted then names the device's own format, 8-bit mu-law at 8000 samples a second.
bool COsrVR::ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& wanted) {
  *handle = false;
  *memory = true;
  CDataFormat f;
  if (!stream || !stream->GetFormat(&f)) return false;
  *convert = !IsBoardPromptFormat(f);
  if (deviceFormat) wanted.Set(*deviceFormat);
  return true;
}

bool COsrVR::FormatToXPB(int fileType, const CDataFormat& format, DX_XPB* xpb) {
  // Fields not set below stay zero, whatever the caller's structure held before.
  std::memset(xpb, 0, sizeof *xpb);
  if (fileType == FILETYPE_Raw || fileType == FILETYPE_IPF) xpb->wFileFormat = FILE_FORMAT_VOX;
  else if (fileType == FILETYPE_Wave) xpb->wFileFormat = FILE_FORMAT_WAVE;
  else
    return MEDIASTORE(), Err(2, "Bad file format, COsrVR::FormatToXPB, header type=%s",
                             FileTypeToStr(static_cast<FILETYPE>(fileType)));
  switch (format.GetCoding()) {
    case CODING_ADPCM: xpb->wDataFormat = DATA_FORMAT_DIALOGIC_ADPCM; break;
    case CODING_Linear: xpb->wDataFormat = DATA_FORMAT_PCM; break;
    case CODING_Mulaw: xpb->wDataFormat = DATA_FORMAT_MULAW; break;
    case CODING_Alaw: xpb->wDataFormat = DATA_FORMAT_ALAW; break;
    default:
      return MEDIASTORE(), Err(3, "Bad file format, COsrVR::FormatToXPB, coding=%s", CodingToStr(format.GetCoding()));
  }
  const long rate = format.GetSamplesPerSecond();
  // Rates from 7501 to 9499 are accepted and played as 8 kHz; 7500, 9500 and 11025 are refused.
  if (rate <= 7500 || rate >= 9500) return MEDIASTORE(), Err(4, "Unsupported rate of %d", static_cast<int>(rate));
  xpb->nSamplesPerSec = DRT_8KHZ;
  xpb->wBitsPerSample = static_cast<uint16_t>(format.GetBitsPerSample());
  return true;
}

// ---- the echo canceller ----

bool COsrVR::SetStreamingCsp() {
  for (const CspParam& p : kCspParams) {
    // ec_setparm takes the value by address, so it is copied out of the constant table.
    int value = p.streaming;
    if (ec_setparm(dxHandle, p.id, &value) == -1) return MEDIASTORE(), Err(p.code, "%s", p.text);
  }
  return true;
}

bool COsrVR::RestoreCsp() {
  CT_DEVINFO info{};
  if (dx_getctinfo(dxHandle, &info) == -1) return MEDIASTORE(), Err(17, "Could not get CTInfo");
  // In the order of kCspParams: the buffer size at position 3, for instance, goes from 1536 back
  // to 0x4000. The tap length at position 0 depends on the board family, 128 on DM3 and 48 on
  // others.
  const int values[] = {info.ct_devfamily == CT_DFDM3 ? 128 : 48, 0, 1, 0x4000, 0};
  for (size_t i = 0; i < std::size(kCspParams); ++i) {
    int value = values[i];
    if (ec_setparm(dxHandle, kCspParams[i].id, &value) == -1)
      return MEDIASTORE(), Err(kCspParams[i].code, "%s", kCspParams[i].text);
  }
  return true;
}

// ---- streaming ----

bool COsrVR::StartStreaming() {
  if (!SetStreamingCsp()) return false;
  // The echo canceller goes back to its idle settings whatever step fails.
  if (!channel->ActivateGrammar(grammars[kind], static_cast<unsigned>(defaultWeight))) {
    RestoreCsp();
    return false;
  }
  if (!channel->StartRecognition()) {
    // The steps already taken are undone in reverse: first the grammar, then the echo canceller.
    channel->DeactivateGrammar(grammars[kind]);
    RestoreCsp();
    return false;
  }
  streamTpt = DV_TPT{};
  // The table has one entry, a time limit at the largest value of a 16-bit field, so normally
  // StopStreaming ends the stream.
  streamTpt.tp_type = IO_EOT;
  streamTpt.tp_termno = DX_MAXTIME;
  streamTpt.tp_length = 0xFFFF;
  streamXpb = DX_XPB{};
  streamXpb.wFileFormat = FILE_FORMAT_VOX;
  // Follows the format that the speech channel was created with. "alaw" in any letter case gives
  // A-law, and other text gives mu-law.
  streamXpb.wDataFormat = strcasecmp(audioFormat, "alaw") == 0 ? DATA_FORMAT_ALAW : DATA_FORMAT_MULAW;
  streamXpb.nSamplesPerSec = DRT_8KHZ;
  streamXpb.wBitsPerSample = 8;
  if (ec_stream(dxHandle, &streamTpt, &streamXpb, &COsrVR::StreamCallback, kStreamMode) == -1) {
    RestoreCsp();
    channel->StopRecognizer();
    return VRSTORE(), Err(9, "Could not start streaming audio");
  }
  // Set once the board has accepted the stream; before that StopStreaming would do nothing.
  streaming = true;
  return true;
}

// Once the stream has stopped no callback runs any more: the board calls it
// under the lock ec_stopch takes.
void COsrVR::StopStreaming() {
  if (!channel || dxHandle == -1 || !streaming) return;
  // Cleared first, so a repeated call returns at once.
  streaming = false;
  channel->StopRecognizer();
  // A failure is reported but does not keep the echo canceller from going back to its idle
  // settings.
  if (ec_stopch(dxHandle, kStopBoth, 0) == -1) VRSTORE(), Err(10, "Could not stop CSP streaming");
  RestoreCsp();
}

int COsrVR::StreamCallback(int handle, char* buffer, unsigned length) {
  COsrVR* dev = DeviceOf(handle);
  // A buffer may arrive when the device is no longer registered or has no speech channel; -1 then
  // refuses it. Otherwise the full length is returned, whatever Feed does with the data.
  if (!dev || !dev->channel) return -1;
  dev->channel->Feed(buffer, static_cast<long>(length));
  return static_cast<int>(length);
}

// ---- the prompt ----

int COsrVR::ReadPrompt(char* buffer, unsigned count) {
  CStream* prompt = nullptr;
  if (!GetStream(&prompt) || !prompt) return -1;
  long read = 0;
  bool end = false;
  // The end flag is not passed on; the board sees the byte count alone.
  if (!prompt->Read(buffer, static_cast<long>(count), static_cast<long>(count), &read, &end)) return -1;
  return static_cast<int>(read);
}

bool COsrVR::SetPromptUserIo() {
  // The old functions can still be saved if the last play's end event came outside Recognizing,
  // where OnVoiceEvent ignores it. Without this step the next save would store the prompt's own
  // table and lose the original.
  if (uioSaved) RestoreUserIo();
  DX_UIO* previous = nullptr;
  if (dx_setdevuio(dxHandle, &kPromptUio, &previous) < 0) return MEDIASTORE(), ApiErr(5);
  // Kept as a copy, with zeroes if the channel had no earlier table.
  savedCopy = previous ? *previous : DX_UIO{};
  uioSaved = true;
  return true;
}

void COsrVR::RestoreUserIo() {
  if (!uioSaved) return;
  // Cleared before the call, so a failed restore is reported once and not tried again.
  uioSaved = false;
  if (dx_setdevuio(dxHandle, &savedCopy, nullptr) != 0) MEDIASTORE(), ApiErr(7);
}

bool COsrVR::PlayPrompt() {
  CStream* prompt = nullptr;
  CDataFormat format;
  if (!GetStream(&prompt) || !prompt || !prompt->GetFormat(&format)) return false;
  unsigned short mask = 0;
  if (!TermDigitsToMask(termDigits, &mask)) return false;
  playTpt[0] = DV_TPT{};
  // With no terminating digits the mask is 0 and the time limit is the last entry. With digits it
  // is marked as continued, and the second entry ends the play on any digit in the mask.
  playTpt[0].tp_type = mask ? IO_CONT : IO_EOT;
  playTpt[0].tp_termno = DX_MAXTIME;
  playTpt[0].tp_length = 0xFFFF;
  playTpt[0].tp_flags = TF_MAXTIME;
  playTpt[1] = DV_TPT{};
  if (mask) {
    playTpt[1].tp_type = IO_EOT;
    playTpt[1].tp_termno = DX_DIGMASK;
    playTpt[1].tp_length = mask;
    playTpt[1].tp_flags = TF_DIGMASK;
  }
  playIott = DX_IOTT{};
  // IO_UIO makes the board fetch the data through kPromptUio. The length of -1 sets no byte limit,
  // so the prompt plays until its data ends.
  playIott.io_type = IO_UIO | IO_EOT;
  playIott.io_fhandle = dxHandle;
  playIott.io_length = -1;
  if (!SetPromptUserIo() || !FormatToXPB(FILETYPE_Raw, format, &playXpb)) return false;
  if (dx_playiottdata(dxHandle, &playIott, playTpt, &playXpb, kAsync) == -1) return VRSTORE(), ApiErr(7);
  promptPlaying = true;
  return true;
}

// Does not restore the user I/O functions; that waits for the play's end event or the next prompt.
void COsrVR::StopPrompt() {
  if (!promptPlaying) return;
  promptPlaying = false;
  if (dx_stopch(dxHandle, 0) == -1) VRSTORE(), Err(8, "Could not stop prompt play");
}

// ---- voice-channel events ----

bool COsrVR::OnVoiceEvent(const CEvent& event) {
  // The cast holds because DoEventNotify has already checked the type.
  const auto& srl = static_cast<const CSrlEvent&>(event);
  // Ignores events that arrive after a recognition has ended or before one has begun.
  if (GetState() != DEVSTATE_Recognizing) return true;
  if (srl.Type == TDX_PLAY) {
    promptPlaying = false;
    RestoreUserIo();
    return channel->PromptDone();
  }
  if (srl.Type != TDX_CST) return true;
  // The length is checked before the copy, which would otherwise read past the event's data.
  if (srl.Length < static_cast<int>(sizeof(DX_CST)))
    return MEDIASTORE(), Err(1, "Event 0x%x has %ld bytes of data < sizeof(DX_CST)=%ld", static_cast<unsigned>(srl.Type),
                             static_cast<long>(srl.Length), static_cast<long>(sizeof(DX_CST)));
  DX_CST cst{};
  std::memcpy(&cst, srl.Data, sizeof cst);
  // The test for 0 is needed because strchr also finds the terminator: a zero would match any
  // digit string, even an empty one. With termDigits "#", the code 35 matches.
  if (cst.cst_event == kDigitReceived && cst.cst_data != 0 && std::strchr(termDigits, static_cast<char>(cst.cst_data))) {
    StopPrompt();
    // The state stays Recognizing here; the recogniser's ending status sets it to Idle.
    StopStreaming();
  }
  return true;
}

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE

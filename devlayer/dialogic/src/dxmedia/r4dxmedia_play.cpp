// CR4DxMedia: play and record, by file handles (the board reads the files)
// or through the user-I/O routines (the board pulls the held stream).
#include <algorithm>
#include <cstring>

#include "dxinternal.h"
#include "r4dxmedia.h"
#include "r4streamhandle.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/handlefactory.h"

namespace {

// Exact rates, narrower than the bands in kRates: 8100 Hz has a board code there but is not native
// here, so ChooseMode has it converted.
constexpr long kNativeRates[] = {6000, 8000, 11025};

struct CodingRow {
  CODING coding;
  uint16_t dataFormat;
};
constexpr CodingRow kCodings[] = {
    {CODING_ADPCM, DATA_FORMAT_DIALOGIC_ADPCM}, {CODING_Linear, DATA_FORMAT_PCM},
    {CODING_Mulaw, DATA_FORMAT_MULAW},          {CODING_Alaw, DATA_FORMAT_ALAW},
    {CODING_G726, DATA_FORMAT_G726},            {CODING_TrueSpeech, DATA_FORMAT_TRUESPEECH},
    {CODING_G721, DATA_FORMAT_G721},            {CODING_IMA_ADPCM, DATA_FORMAT_IMA_ADPCM},
    {CODING_GSM_610, DATA_FORMAT_GSM610_MICROSOFT}};

// A band of sample rates, both ends included, that share one board code.
struct RateRow {
  long low, high;
  uint32_t code;
};
// The bands leave gaps: 7600 and 9000 both become DRT_8KHZ, but 7000 matches no row and
// FormatToXPB rejects it.
constexpr RateRow kRates[] = {{5501, 6499, DRT_6KHZ}, {7501, 9499, DRT_8KHZ}, {10501, 11499, DRT_11KHZ}};

// Decides whether the board can take the format as it is. Mono 8-bit mu-law at 8000 Hz passes;
// 16-bit linear does not. The three flags are what this channel supports beyond the common
// codings.
bool IsNative(const CDataFormat& f, bool g726, bool g721, bool trueSpeech) {
  const long rate = f.GetSamplesPerSecond();
  if (f.GetChannelCount() != 1 || std::find(std::begin(kNativeRates), std::end(kNativeRates), rate) == std::end(kNativeRates))
    return false;
  const int bits = f.GetBitsPerSample();
  switch (f.GetCoding()) {
    case CODING_ADPCM:
    case CODING_IMA_ADPCM: return bits == 4;
    case CODING_Mulaw:
    case CODING_Alaw:
    case CODING_Linear: return bits == 8;
    case CODING_GSM_610: return rate == 8000;
    case CODING_G726: return bits == 4 && g726;
    case CODING_G721: return bits == 4 && g721;
    case CODING_TrueSpeech: return rate == 8000 && trueSpeech;
    default: return false;
  }
}

}  // namespace

// One factory serves all channels and lives until the process ends; the caller gets a pointer to
// it, not ownership.
bool CR4DxMedia::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleListFactory<CR4StreamHandle> s_factory;
  *out = &s_factory;
  return true;
}

bool CR4DxMedia::ExposeSegment(bool* expose) {
  *expose = true;
  return true;
}

// Memory mode is always offered. File-handle mode is offered only for a file stream in a native
// format, because the board then reads the file itself and nothing can convert on the way. The
// target is always set, to 6000 Hz 4-bit mono ADPCM, also when no conversion is needed.
bool CR4DxMedia::ChooseMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& target) {
  *memory = true;
  CDataFormat format;
  if (!stream->GetFormat(&format)) return false;
  *convert = !IsNative(format, m_supportsG726, m_supportsG721, m_supportsTrueSpeech);
  target.Set(CODING_ADPCM, 6000, 4, 1);
  *handle = false;
  if (!stream->IsFile() || *convert) return true;
  CStream* first = nullptr;
  FILETYPE type = FILETYPE_Undefined;
  if (!stream->GetMember(0, &first) || !first->GetFileType(&type)) return false;
  // Assigns and returns in one step: other file types may go by handle from any start position.
  if (type != FILETYPE_Wave) return *handle = true;
  long start = 0;
  // A wave file qualifies only from its very beginning; one starting at 15 tenths goes through
  // memory. Only the first member of the stream is examined.
  if (!first->GetStartPos(&start, UNITS_Tenths)) return false;
  *handle = start == 0;
  return true;
}

bool CR4DxMedia::ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                                CDataFormat& deviceFormat) {
  return ChooseMode(stream, handle, memory, convert, deviceFormat);
}

bool CR4DxMedia::ChooseRecordMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                                  CDataFormat& deviceFormat) {
  return ChooseMode(stream, handle, memory, convert, deviceFormat);
}

// Translates file type, coding, rate and bits into the board's transfer block, and fails at the
// first one without a board code. The memory modes pass FILETYPE_Raw, because the user-I/O
// routines carry bare audio without a file header.
bool CR4DxMedia::FormatToXPB(FILETYPE type, const CDataFormat& format, DX_XPB* xpb) {
  if (type == FILETYPE_Raw || type == FILETYPE_IPF)
    xpb->wFileFormat = FILE_FORMAT_VOX;
  else if (type == FILETYPE_Wave)
    xpb->wFileFormat = FILE_FORMAT_WAVE;
  else
    return DXERR(), Err(9, "Invalid file format, header type=%s", FileTypeToStr(type));
  const CODING coding = format.GetCoding();
  auto row = std::find_if(std::begin(kCodings), std::end(kCodings), [&](const CodingRow& r) { return r.coding == coding; });
  if (row == std::end(kCodings)) return DXERR(), Err(10, "Invalid file format coding=%s", CodingToStr(coding));
  xpb->wDataFormat = row->dataFormat;
  const long rate = format.GetSamplesPerSecond();
  auto r = std::find_if(std::begin(kRates), std::end(kRates), [&](const RateRow& x) { return rate >= x.low && rate <= x.high; });
  if (r == std::end(kRates)) return DXERR(), Err(11, "Unsupported rate (samples per second) %d", static_cast<int>(rate));
  xpb->nSamplesPerSec = r->code;
  // These two codings are passed with 0 bits per sample, whatever the format says.
  const bool noBits = coding == CODING_TrueSpeech || coding == CODING_GSM_610;
  xpb->wBitsPerSample = static_cast<uint16_t>(noBits ? 0 : format.GetBitsPerSample());
  return true;
}

// Builds one transfer entry per file, then starts a single asynchronous play over the whole list.
// The format block is filled from the first file, which is why FillPlayEntry insists that the
// others match it.
bool CR4DxMedia::DoPlayHandle(const char* termDigits) {
  if (m_disabled) return DXERR(), Err(78, "%s", kDxDisabled);
  CStream* stream = nullptr;
  CStreamHandle* list = nullptr;
  long count = 0;
  if (!GetStream(&stream) || !GetStreamHandle(&list) || !stream->GetCount(&count)) return false;
  if (count > kDxTransferEntries)
    return DXERR(), Err(27, "Handle list has %d files, max is %d", static_cast<int>(count), kDxTransferEntries);
  // An empty list has to stop here: the last entry is found at count - 1.
  if (count == 0) return DXERR(), Err(92, "Internal error - Handle list is empty.");
  if (!BuildPlayTpt(-1, -1, termDigits)) return false;
  FILETYPE firstType = FILETYPE_Undefined;
  CDataFormat firstFormat;
  for (int i = 0; i < count; ++i)
    if (!FillPlayEntry(i, list, stream, &firstType, &firstFormat)) return false;
  DX_IOTT& last = m_iott[static_cast<size_t>(count - 1)];
  // FillPlayEntry marks each entry as continued. The last one must end the list instead, or the
  // board would read on past it; its IO_WAV bit is kept.
  last.io_type = static_cast<uint16_t>((last.io_type & ~IO_CONT) | IO_EOT);
  if (!FormatToXPB(firstType, firstFormat, &m_xpb)) return false;
  // The call returns while the play is still running, so the tables are members rather than
  // locals. The end arrives as TDX_PLAY in OnSrl.
  if (dx_playiottdata(m_handle, m_iott.data(), m_tpt.data(), &m_xpb, EV_ASYNC) != 0) return DXERR(), ApiErr(31);
  return true;
}

// Fills entry i for file i. The first file sets the type and format, and each later one must match
// both, so entries have to be filled in order from 0.
bool CR4DxMedia::FillPlayEntry(int i, CStreamHandle* list, CStream* stream, FILETYPE* firstType,
                               CDataFormat* firstFormat) {
  CStreamHandle* handle = nullptr;
  CStream* member = nullptr;
  FILETYPE type = FILETYPE_Undefined;
  CDataFormat format;
  if (!list->GetHandle(i, &handle) || !stream->GetMember(i, &member) || !member->GetFileType(&type) ||
      !member->GetFormat(&format))
    return false;
  if (i == 0) {
    *firstType = type;
    firstFormat->Set(format);
  } else if (type != *firstType) {
    return DXERR(), Err(28, "Cannot play different file types, first=%s, current=%s", FileTypeToStr(*firstType),
                        FileTypeToStr(type));
  } else if (!(format == *firstFormat)) {
    return DXERR(), Err(29, "Cannot play files with different data formats");
  }
  auto* r4 = dynamic_cast<CR4StreamHandle*>(handle);
  if (!r4) return DXERR(), Err(30, "Handle type not R4");
  int file = -1;
  long bytes = 0, offset = 0, startTenths = 0, startBytes = 0;
  if (!r4->GetFileHandle(&file) || !member->GetByteCount(&bytes) || !member->GetBytesOffset(&offset) ||
      !member->GetStartPos(&startTenths, UNITS_Tenths) || !firstFormat->TenthsToBytes(startTenths, &startBytes))
    return false;
  // Plays from the start position to the end, or for the set length if that is shorter. With 8000
  // bytes a second, 80000 bytes and a start of 20 tenths, 64000 bytes remain; a length of 50
  // tenths cuts that to 40000. A length of 0 means play to the end.
  long play = bytes - startBytes;
  if (member->LengthSet()) {
    long tenths = 0, lengthBytes = 0;
    if (!member->GetLength(&tenths, UNITS_Tenths) || !firstFormat->TenthsToBytes(tenths, &lengthBytes)) return false;
    if (tenths != 0) play = std::min(lengthBytes, play);
  }
  const bool wave = type == FILETYPE_Wave;
  DX_IOTT& e = m_iott[static_cast<size_t>(i)];
  // The table is reused between plays, so leftovers of an earlier entry are wiped first.
  e = DX_IOTT{};
  e.io_type = wave ? static_cast<uint16_t>(IO_CONT | IO_WAV) : IO_CONT;
  e.io_fhandle = file;
  // For a wave file the offset leaves out the position of the audio within the file; for other
  // types it is added: audio at byte 100 with a start of 16000 bytes gives 16100.
  e.io_offset = static_cast<int>(wave ? startBytes : offset + startBytes);
  e.io_length = static_cast<int>(play);
  return true;
}

// Points the channel at the play or the record routines. Saved routines are put back first, and a
// failure to do so is recorded but does not stop the new ones from going in.
bool CR4DxMedia::InstallUserIo(bool forRecord) {
  if (m_userIoSaved && dx_setdevuio(m_handle, &m_savedUio, nullptr) != 0) DXERR(), ApiErr(38);
  DX_UIO uio = forRecord ? DX_UIO{&RecordRead, &RecordWrite, &RecordSeek} : DX_UIO{&PlayRead, &PlayWrite, &PlaySeek};
  DX_UIO* previous = nullptr;
  if (dx_setdevuio(m_handle, &uio, &previous) < 0) return DXERR(), ApiErr(forRecord ? 36 : 33);
  // Only the first installation saves what was there before; later ones must not overwrite it with
  // this class's own routines.
  if (previous && !m_userIoSaved) m_savedUio = *previous;
  m_userIoSaved = true;
  return true;
}

bool CR4DxMedia::DoPlayMemory(const char* termDigits) {
  if (m_disabled) return DXERR(), Err(79, "%s", kDxDisabled);
  CStream* stream = nullptr;
  CDataFormat format;
  if (!GetStream(&stream) || !stream->GetFormat(&format) || !BuildPlayTpt(-1, -1, termDigits)) return false;
  m_iott = {};
  // The device id takes the place of a file handle. The board passes it to PlayRead, which finds
  // this object by it. The length of -1 sets no limit, so the routine decides where the audio
  // ends.
  m_iott[0] = DX_IOTT{static_cast<uint16_t>(IO_EOT | IO_UIO), nullptr, nullptr, m_id, 0, -1, nullptr};
  if (!InstallUserIo(false) || !FormatToXPB(FILETYPE_Raw, format, &m_xpb)) return false;
  if (dx_playiottdata(m_handle, m_iott.data(), m_tpt.data(), &m_xpb, EV_ASYNC) != 0) return DXERR(), ApiErr(32);
  return true;
}

// Records into one file by its handle. Recording starts at offset 0 with no length limit, so the
// termination table built from the times and digits ends it.
bool CR4DxMedia::DoRecordHandle(long maxTime, long maxSilence, const char* termDigits) {
  if (m_disabled) return DXERR(), Err(73, "%s", kDxDisabled);
  CStream* stream = nullptr;
  CStreamHandle* list = nullptr;
  long count = 0;
  if (!GetStream(&stream) || !GetStreamHandle(&list) || !list->GetCount(&count)) return false;
  if (count > 1)
    return DXERR(), Err(19, "Can't record more then 1 file, handle list has %d handles", static_cast<int>(count));
  CStreamHandle* handle = nullptr;
  if (!list->GetHandle(0, &handle)) return false;
  auto* r4 = dynamic_cast<CR4StreamHandle*>(handle);
  if (!r4) return DXERR(), Err(20, "Handle type not R4");
  int file = -1;
  r4->GetFileHandle(&file);
  m_iott = {};
  m_iott[0] = DX_IOTT{IO_EOT, nullptr, nullptr, file, 0, -1, nullptr};
  CDataFormat format;
  CStream* member = nullptr;
  FILETYPE type = FILETYPE_Undefined;
  if (!BuildPlayTpt(maxTime, maxSilence, termDigits) || !stream->GetFormat(&format) ||
      !stream->GetMember(0, &member) || !member->GetFileType(&type))
    return false;
  // Appending moves the start of the transfer to the current end of the file. That cannot work for
  // a wave file, whose header describes the audio that follows it, so it is refused.
  if (stream->IsAppending()) {
    if (type == FILETYPE_Wave) return DXERR(), Err(21, "Append is not supported for recording Wave files");
    const long end = dx_fileseek(file, 0, SEEK_END);
    if (end == -1) return DXERR(), ApiErr(22);
    m_iott[0].io_offset = static_cast<int>(end);
  }
  return FormatToXPB(type, format, &m_xpb) && StartRecord();
}

bool CR4DxMedia::DoRecordMemory(long maxTime, long maxSilence, const char* termDigits) {
  if (m_disabled) return DXERR(), Err(80, "%s", kDxDisabled);
  CStream* stream = nullptr;
  CDataFormat format;
  if (!GetStream(&stream) || !stream->GetFormat(&format) || !BuildPlayTpt(maxTime, maxSilence, termDigits))
    return false;
  m_iott = {};
  m_iott[0] = DX_IOTT{static_cast<uint16_t>(IO_EOT | IO_UIO), nullptr, nullptr, m_id, 0, -1, nullptr};
  // The format is checked before the routines are installed, so an unsupported one leaves the
  // channel's routines untouched.
  return FormatToXPB(FILETYPE_Raw, format, &m_xpb) && InstallUserIo(true) && StartRecord();
}

// Shared last step of both record modes; m_iott, m_tpt and m_xpb must be filled before it. Gain
// control is on unless MD_NOGAIN is passed.
bool CR4DxMedia::StartRecord() {
  if (m_disabled) return DXERR(), Err(74, "%s", kDxDisabled);
  const unsigned gain = m_useAGC ? 0 : MD_NOGAIN;
  if (!m_record2) {
    const auto mode = static_cast<unsigned short>(EV_ASYNC | (m_recordBeep ? RM_TONE : 0) | gain);
    if (dx_reciottdata(m_handle, m_iott.data(), m_tpt.data(), &m_xpb, mode) != 0) return DXERR(), ApiErr(23);
    return true;
  }
  // Two-source recording needs the time slot this channel is listening to, so the device on the
  // other end is looked up and asked for its transmit slot. If it cannot be found, the recording
  // does not start.
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1, slot = -1;
  if (!GetListenedTo(&tech, &index) || !CDevMgr::GetDevIntTech(tech, index, REGID_ScBusTransmitSlot, &slot))
    return false;
  int32_t slots[2] = {slot, m_record2Slot};
  SC_TSINFO info{2, slots};
  // The beep can be suppressed separately for two-source recordings.
  const bool beep = m_recordBeep && !m_record2BeepDisabled;
  const auto mode = static_cast<unsigned short>(EV_ASYNC | (beep ? RM_TONE : 0) | gain);
  if (dx_mreciottdata(m_handle, m_iott.data(), m_tpt.data(), &m_xpb, mode, &info) != 0) return DXERR(), ApiErr(34);
  return true;
}

// ---- user I/O (the board's thread) ----

// The board asks for one tick of audio at a time, a few dozen bytes; a
// converter stream needs room for its filter's look-ahead, so small reads go
// through a scratch buffer that gives it that room.
int CR4DxMedia::PlayRead(int fd, char* buffer, unsigned count) {
  // Returns the number of bytes delivered, or -1 if the device is gone or its stream fails. The
  // scratch buffer is used only inside this call, under the device's lock.
  return DxWithDevice(fd, -1, [&](CR4DxMedia& dev) {
    CStream* stream = nullptr;
    if (!dev.GetStream(&stream)) return -1;
    const bool small = count < kDxPullScratch;
    char* into = small ? dev.m_pullScratch.data() : buffer;
    const long room = small ? kDxPullScratch : static_cast<long>(count);
    long read = 0;
    bool end = false;
    // The request stays at 'count' bytes even when the scratch buffer offers more room, so what is
    // read still fits the board's buffer.
    if (!stream->Read(into, static_cast<long>(count), room, &read, &end)) return -1;
    if (small) std::memcpy(buffer, into, static_cast<size_t>(read));
    return static_cast<int>(read);
  });
}

// A play has no reason to write, so a call is answered with a warning and -1.
int CR4DxMedia::PlayWrite(int fd, char*, unsigned) {
  return DxWithDevice(fd, -1, [](CR4DxMedia& dev) {
    dev.Warn(56, "%s", "");
    return -1;
  });
}

// Reports the requested position as reached without moving the stream, which is read in sequence.
long CR4DxMedia::PlaySeek(int, long offset, int) { return offset; }

int CR4DxMedia::RecordRead(int fd, char*, unsigned) {
  return DxWithDevice(fd, -1, [](CR4DxMedia& dev) {
    dev.Warn(57, "%s", "");
    return -1;
  });
}

int CR4DxMedia::RecordWrite(int fd, char* buffer, unsigned count) {
  // Differs from the -1 that the routine below returns on a stream failure, so a missing device
  // can be told apart. Only that case is recorded here, without a device to record it on; the
  // board sees -1 for both.
  const int missing = -2;
  const int r = DxWithDevice(fd, missing, [&](CR4DxMedia& dev) {
    CStream* stream = nullptr;
    long written = 0;
    if (!dev.GetStream(&stream) || !stream->Write(buffer, static_cast<long>(count), &written)) return -1;
    return static_cast<int>(written);
  });
  if (r != missing) return r;
  DXERR(), Err_(35, "pVox is NULL");
  return -1;
}

// As in PlaySeek, the offset is echoed back and the stream stays where it is.
long CR4DxMedia::RecordSeek(int, long offset, int) { return offset; }

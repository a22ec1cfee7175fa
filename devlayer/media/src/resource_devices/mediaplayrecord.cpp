// CMediaDev: play and record in handle or memory mode, the mode choice and
// the completion that ends both.
#include "converted_prompts.h"
#include "velim/cvtmgr.h"
#include "velim/devmgr.h"
#include "velim/errors.h"
#include "velim/mediadev.h"
#include "velim/ovglobal.h"
#include "velim/streammgr.h"

#define MEDIASTORE() ErrStore("mediadev", __LINE__)

namespace {
// Releases the converter and the converter stream's own reference made for
// one play or record; the streamer keeps its reference.
struct ConverterParts {
  // Both pointers stay null until their open call fills them, so the destructor can run on every
  // return path of RunMemoryMode, even when nothing was converted.
  CConverter* converter = nullptr;
  CStream* stream = nullptr;
  ~ConverterParts() {
    if (converter) CCvtMgr::Close(*converter);
    CStreamMgr::Close(stream);
  }
};
}  // namespace

bool CMediaDev::Play(const CStream& stream, const char* termDigits) {
  // The completion is tied to Idle, the state in which a play ends, and there it stores the
  // duration and closes the streamer.
  if (!OnCommandEntry(COMMAND_Play,
                      static_cast<DevCompletionFn>(&CMediaDev::OnPlayRecordComplete),
                      DEVSTATE_Idle))
    return false;
  return OnCommandExit(StartPlayRecord(false, stream, 0, 0, termDigits));
}

bool CMediaDev::Record(const CStream& stream, long maxTime, long maxSilence,
                       const char* termDigits) {
  if (!OnCommandEntry(COMMAND_Record,
                      static_cast<DevCompletionFn>(&CMediaDev::OnPlayRecordComplete),
                      DEVSTATE_Idle))
    return false;
  // A silence limit of 0 stands for no separate limit: with maxTime 300 and maxSilence 0, the
  // device gets 300 for both.
  if (maxSilence == 0) maxSilence = maxTime;
  return OnCommandExit(StartPlayRecord(true, stream, maxTime, maxSilence, termDigits));
}

// Shared start of Play and Record: it gives the stream to the streamer, lets ChooseMode look at
// the streamer's stream, then runs the chosen mode. The caller has entered the command and passes
// the result to OnCommandExit, so plain returns are enough here.
bool CMediaDev::StartPlayRecord(bool forRecord, const CStream& stream, long maxTime,
                                long maxSilence, const char* termDigits) {
  CStream* held = nullptr;
  if (!SetStream(stream) || !m_Streamer.GetStream(&held)) return false;
  bool handle = false, memory = false, convert = false;
  CDataFormat deviceFormat;
  if (!ChooseMode(held, forRecord, &handle, &memory, &convert, deviceFormat)) return false;
  if (!forRecord) m_Streamer.CloseHandle();
  // Handle mode wins if both flags are set. If neither is set the format is unsupported, which
  // gives error 4 for record and error 2 for play.
  if (handle) return RunHandleMode(forRecord, maxTime, maxSilence, termDigits);
  if (memory)
    return RunMemoryMode(forRecord, held, convert, deviceFormat, maxTime, maxSilence, termDigits);
  m_iStartTime = GetTimeStamp();
  MEDIASTORE();
  return forRecord ? Err(4, "Unsupported format for record") : Err(2, "Unsupported format for play");
}

// Plays or records through a handle made by the device's own factory. The factory has to be in the
// streamer before OpenHandle, and forRecord opens the handle for writing.
bool CMediaDev::RunHandleMode(bool forRecord, long maxTime, long maxSilence,
                              const char* termDigits) {
  CStreamHandleFactory* factory = nullptr;
  if (!GetStreamHandleFactory(&factory) || !m_Streamer.SetFactory(factory) ||
      !m_Streamer.OpenHandle(forRecord))
    return false;
  m_bHandleMode = true;
  m_bMemoryMode = false;
  bool ok = forRecord ? DoRecordHandle(maxTime, maxSilence, termDigits) : DoPlayHandle(termDigits);
  if (ok) m_iStartTime = GetTimeStamp();
  return ok;
}

bool CMediaDev::RunMemoryMode(bool forRecord, CStream* stream, bool convert,
                              const CDataFormat& deviceFormat, long maxTime, long maxSilence,
                              const char* termDigits) {
  ConverterParts parts;
  if (convert) {
    CDataFormat streamFormat;
    if (!stream->GetFormat(&streamFormat)) return false;
    // Data flows from the stream to the device in a play and from the device to the stream in a
    // record, so the two formats change places.
    const CDataFormat& from = forRecord ? deviceFormat : streamFormat;
    const CDataFormat& to = forRecord ? streamFormat : deviceFormat;
    bool found = false;
    if (!CCvtMgr::Open(&parts.converter, from, to, &found)) return false;
    // Open can succeed without a converter for this pair of formats, so the found flag is tested
    // apart from the return value.
    if (!found)
      return MEDIASTORE(), forRecord ? Err(3, "Cannot convert format for record")
                                     : Err(1, "Cannot convert format for play");
    // For a play, the shared converted prompts are asked first. If they succeed but leave the
    // stream null, a converter stream is opened over the original; if they fail, the play fails.
    bool opened = forRecord
                      ? CStreamMgr::OpenWritableConverter(&parts.stream, *stream, *parts.converter)
                      : CConvertedPrompts::Shared().Open(&parts.stream, *stream, *parts.converter) &&
                            (parts.stream ||
                             CStreamMgr::OpenReadableConverter(&parts.stream, *stream, *parts.converter));
    // The converter stream takes the place of the original in the streamer. This must happen
    // before parts is destroyed, as the streamer's reference then keeps the stream alive.
    if (!opened || !SetStream(*parts.stream)) return false;
  }
  m_bMemoryMode = true;
  m_bHandleMode = false;
  bool ok = forRecord ? DoRecordMemory(maxTime, maxSilence, termDigits) : DoPlayMemory(termDigits);
  if (ok) m_iStartTime = GetTimeStamp();
  return ok;
}

// Reads the fixed audio format from the device's profile. A missing coding entry is no failure:
// the call returns true with exists false and leaves the format untouched. Once the coding exists,
// the other three values must be readable too.
bool CMediaDev::ProfileFormat(bool* exists, CDataFormat* format) {
  const TECHTYPE tech = GetTechType();
  const int index = GetTechIndex();
  if (!CDevMgr::IdExistsTech(tech, index, REGID_AudioFormatCoding, exists)) return false;
  if (!*exists) return true;
  int coding = 0, rate = 0, bits = 0, channels = 0;
  if (!CDevMgr::GetDevIntTech(tech, index, REGID_AudioFormatCoding, &coding) ||
      !CDevMgr::GetDevIntTech(tech, index, REGID_AudioFormatSamplesPerSecond, &rate) ||
      !CDevMgr::GetDevIntTech(tech, index, REGID_AudioFormatBitsPerSample, &bits) ||
      !CDevMgr::GetDevIntTech(tech, index, REGID_AudioFormatChannelCount, &channels))
    return false;
  return format->Set(static_cast<CODING>(coding), rate, bits, channels);
}

bool CMediaDev::ChooseMode(CStream* stream, bool forRecord, bool* handle, bool* memory,
                           bool* convert, CDataFormat& deviceFormat) {
  *handle = *memory = *convert = false;
  bool fixed = false;
  CDataFormat profileFormat;
  if (!ProfileFormat(&fixed, &profileFormat)) return false;
  // Without a fixed format, the choice is left to the separate rules for play and record.
  if (!fixed)
    return forRecord ? ChooseRecordMode(stream, handle, memory, convert, deviceFormat)
                     : ChoosePlayMode(stream, handle, memory, convert, deviceFormat);
  // A fixed profile format means memory mode, with conversion only if the stream differs. The
  // device format is filled in only in that case, since RunMemoryMode reads it only when
  // converting.
  CDataFormat streamFormat;
  if (!stream->GetFormat(&streamFormat)) return false;
  *memory = true;
  *convert = !(streamFormat == profileFormat);
  if (*convert) deviceFormat.Set(profileFormat);
  return true;
}

bool CMediaDev::OnPlayRecordComplete(bool) { return StaticOnPlayRecordComplete(this); }

bool CMediaDev::StaticOnPlayRecordComplete(CDev* dev) {
  // The cast gives null for a null pointer or another kind of device, and both end in error 6.
  auto* media = dynamic_cast<CMediaDev*>(dev);
  if (!media)
    return MEDIASTORE(), Err_(6, "Internal error: StaticOnPlayRecordComplete: Not media device");
  // Measured from the time stored when the play or record started, so a later change of
  // m_iStartTime before this point would alter the reported duration.
  media->m_lDuration = static_cast<long>(ElapsedTenths(media->m_iStartTime));
  media->m_Streamer.Close();
  return true;
}

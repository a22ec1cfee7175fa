// CTTSDev: Speak in handle or memory mode and its completion.
#include "velim/cvtmgr.h"
#include "velim/errors.h"
#include "velim/streammgr.h"
#include "velim/ttsdev.h"

// Speaks a text stream, either through a handle that the technology reads from or from memory,
// with a converter in between when the formats differ. Speak enters the command, StartSpeak gives
// the text to the streamer and picks the mode, and one of the Run methods prepares the source and
// starts the device. The streamer holds the source until completion closes it.
#define TTSSTORE() ErrStore("ttsdev", __LINE__)

namespace {
// The converter and the converter stream's own reference made for one
// Speak; the streamer keeps its reference.
struct ConverterParts {
  CConverter* converter = nullptr;
  CStream* stream = nullptr;
  ~ConverterParts() {
    // This runs on each way out of RunMemoryMode, including the early failures, where either
    // pointer may still be null.
    if (converter) CCvtMgr::Close(*converter);
    CStreamMgr::Close(stream);
  }
};
}  // namespace

bool CTTSDev::Speak(const CStream& text, const char* termDigits) {
  // The completion function is registered on entry, so that the streamer is closed when the
  // command ends.
  if (!OnCommandEntry(COMMAND_Speak, static_cast<DevCompletionFn>(&CTTSDev::OnSpeakComplete),
                      DEVSTATE_Idle))
    return false;
  if (!NeedPersonality()) return OnCommandExit(false);
  return OnCommandExit(StartSpeak(text, termDigits));
}

bool CTTSDev::UseStream(const CStream& stream) {
  bool expose = false;
  return ExposeSegment(&expose) && m_Streamer.SetStream(stream, expose);
}

bool CTTSDev::StartSpeak(const CStream& text, const char* termDigits) {
  CStream* held = nullptr;
  // From here on the streamer's stream is used and not the caller's argument.
  if (!UseStream(text) || !m_Streamer.GetStream(&held)) return false;
  bool handle = false, memory = false, convert = false;
  CDataFormat deviceFormat;
  if (!ChooseSpeakMode(held, &handle, &memory, &convert, deviceFormat)) return false;
  // A handle left from earlier use is closed before either mode starts. Handle mode wins when both
  // modes are possible.
  m_Streamer.CloseHandle();
  if (handle) return RunHandleMode(termDigits);
  if (memory) return RunMemoryMode(held, convert, deviceFormat, termDigits);
  return TTSSTORE(), Err(4, "Cannot play unsupported format");
}

bool CTTSDev::RunHandleMode(const char* termDigits) {
  CStreamHandleFactory* factory = nullptr;
  // The order matters: the streamer needs the factory before it can open a handle.
  if (!GetStreamHandleFactory(&factory) || !m_Streamer.SetFactory(factory) ||
      !m_Streamer.OpenHandle(false))
    return false;
  m_bHandleMode = true;
  m_bMemoryMode = false;
  return DoSpeakHandle(termDigits);
}

bool CTTSDev::RunMemoryMode(CStream* stream, bool convert, const CDataFormat& deviceFormat,
                            const char* termDigits) {
  ConverterParts parts;
  if (convert) {
    CDataFormat streamFormat;
    if (!stream->GetFormat(&streamFormat)) return false;
    bool found = false;
    if (!CCvtMgr::Open(&parts.converter, streamFormat, deviceFormat, &found)) return false;
    // A true return from Open does not mean that a converter exists; found says so separately.
    if (!found) return TTSSTORE(), Err(3, "Cannot convert unsupported format for play");
    // UseStream puts the converting stream in place of the original text, so DoSpeakMemory reads
    // data already in the device's format.
    if (!CStreamMgr::OpenReadableConverter(&parts.stream, *stream, *parts.converter) ||
        !UseStream(*parts.stream))
      return false;
  }
  m_bMemoryMode = true;
  m_bHandleMode = false;
  return DoSpeakMemory(termDigits);
}

bool CTTSDev::OnSpeakComplete(bool) { return StaticOnSpeakComplete(this); }

bool CTTSDev::StaticOnSpeakComplete(CDev* dev) {
  // The cast gives null for a null device as well as for one of another type, so the error is
  // reported without a device.
  auto* tts = dynamic_cast<CTTSDev*>(dev);
  if (!tts) return TTSSTORE(), Err_(13, "Dev not a TTSDev");
  tts->m_Streamer.Close();
  return true;
}

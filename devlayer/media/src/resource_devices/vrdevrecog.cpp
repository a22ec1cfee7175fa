// CVRDev: the play-and-recognise commands, their prompt and its completion.
#include "velim/cvtmgr.h"
#include "velim/errors.h"
#include "velim/streammgr.h"
#include "velim/vrdev.h"

// Runs the recognitions that may play a prompt first. Each public method goes through
// EnterRecognize, which enters the command and prepares the prompt, then starts its own kind of
// recognition in the technology and leaves through OnCommandExit. PreparePrompt sets the streamer
// and the mode flags for playing by handle or from memory. The streamer keeps the prompt until
// completion closes it.
#define VRSTORE() ErrStore("vrdev", __LINE__)

// True means that the command is open and the caller must leave it through OnCommandExit. False
// means that there is nothing to leave: either the entry was refused or the exit has already been
// done here.
bool CVRDev::EnterRecognize(const CStream* prompt) {
  if (!OnCommandEntry(COMMAND_Recognize, static_cast<DevCompletionFn>(&CVRDev::OnRecogComplete),
                      DEVSTATE_Idle))
    return false;
  if (PreparePrompt(prompt)) return true;
  OnCommandExit(false);
  return false;
}

// When EnterRecognize fails, the && skips both the recognition and the exit, so a command is not
// left twice. The methods below follow the same pattern.
bool CVRDev::PlayAndRecogYesNo(const CStream* prompt, const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogYesNo(termDigits));
}

bool CVRDev::PlayAndRecogDigit(const CStream* prompt, const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogDigit(termDigits));
}

bool CVRDev::PlayAndRecogInt(const CStream* prompt, const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogInt(termDigits));
}

bool CVRDev::PlayAndRecogDate(const CStream* prompt, const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogDate(termDigits));
}

bool CVRDev::PlayAndRecogTime(const CStream* prompt, const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogTime(termDigits));
}

bool CVRDev::PlayAndRecogPhoneNumber(const CStream* prompt, const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogPhoneNumber(termDigits));
}

bool CVRDev::PlayAndRecogMoney(const CStream* prompt, const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogMoney(termDigits));
}

// The length limits go to the technology as given; the prompt is prepared before they are looked
// at.
bool CVRDev::PlayAndRecogDigits(const CStream* prompt, int minLength, int maxLength,
                                const char* termDigits) {
  return EnterRecognize(prompt) &&
         OnCommandExit(DoPlayAndRecogDigits(minLength, maxLength, termDigits));
}

bool CVRDev::PlayAndRecogAlpha(const CStream* prompt, int minLength, int maxLength,
                               const char* termDigits) {
  return EnterRecognize(prompt) &&
         OnCommandExit(DoPlayAndRecogAlpha(minLength, maxLength, termDigits));
}

bool CVRDev::PlayAndRecogAlphaNum(const CStream* prompt, int minLength, int maxLength,
                                  const char* termDigits) {
  return EnterRecognize(prompt) &&
         OnCommandExit(DoPlayAndRecogAlphaNum(minLength, maxLength, termDigits));
}

bool CVRDev::PlayAndRecogUser(const CStream* prompt, const char* grammar,
                              const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogUser(grammar, termDigits));
}

bool CVRDev::PlayAndRecogGrammar(const CStream* prompt, const char* grammar,
                                 const char* termDigits) {
  return EnterRecognize(prompt) && OnCommandExit(DoPlayAndRecogGrammar(grammar, termDigits));
}

bool CVRDev::UseStream(const CStream& stream) {
  bool expose = false;
  // The device is first asked whether the segment is to be exposed, and the streamer takes the
  // stream together with that answer.
  return ExposeSegment(&expose) && m_Streamer.SetStream(stream, expose);
}

bool CVRDev::PreparePrompt(const CStream* prompt) {
  // A prompt is optional: with null there is nothing to prepare, and recognition starts without
  // one.
  if (!prompt) return true;
  CStream* held = nullptr;
  // The mode is chosen for the stream that the streamer now holds, not for the caller's pointer.
  if (!UseStream(*prompt) || !m_Streamer.GetStream(&held)) return false;
  bool handle = false, memory = false, convert = false;
  CDataFormat deviceFormat;
  if (!ChoosePlayMode(held, &handle, &memory, &convert, deviceFormat)) return false;
  // An earlier handle must not outlive the change of stream, so it is closed before either mode is
  // set up.
  m_Streamer.CloseHandle();
  // Handle playing is preferred when both modes are possible, and it takes no converter even if
  // convert is set.
  if (handle) {
    CStreamHandleFactory* factory = nullptr;
    // The factory has to be in the streamer before the handle is opened; a failure at any step
    // leaves the mode flags unchanged.
    if (!GetStreamHandleFactory(&factory) || !m_Streamer.SetFactory(factory) ||
        !m_Streamer.OpenHandle(false))
      return false;
    m_bHandleMode = true;
    m_bMemoryMode = false;
    return true;
  }
  if (!memory) return VRSTORE(), Err(4, "Unsupported format for play");
  // The flags are set only after the conversion is ready. Without conversion the streamer already
  // holds the prompt in a usable form.
  if (convert && !PrepareMemory(held, deviceFormat)) return false;
  m_bMemoryMode = true;
  m_bHandleMode = false;
  return true;
}

// The prompt read through a converter to the device's format; the converter
// and the converter stream's own reference go when done, the streamer keeps
// its reference.
bool CVRDev::PrepareMemory(CStream* stream, const CDataFormat& deviceFormat) {
  CDataFormat streamFormat;
  if (!stream->GetFormat(&streamFormat)) return false;
  CConverter* converter = nullptr;
  bool found = false;
  if (!CCvtMgr::Open(&converter, streamFormat, deviceFormat, &found)) return false;
  // Finding no converter is a successful call with found false, so it needs its own error, and a
  // converter handed back all the same is closed first.
  if (!found) {
    if (converter) CCvtMgr::Close(*converter);
    return VRSTORE(), Err(3, "Cannot convert format for memory play");
  }
  CStream* converted = nullptr;
  // UseStream replaces the original prompt in the streamer with the converting stream, so playing
  // from memory reads the device's format.
  bool ok = CStreamMgr::OpenReadableConverter(&converted, *stream, *converter) &&
            UseStream(*converted);
  // Both are released whether or not the steps above worked; converted is still null if the stream
  // could not be opened.
  CCvtMgr::Close(*converter);
  CStreamMgr::Close(converted);
  return ok;
}

// The result is ignored because the prompt has to be released after a failed recognition just as
// after a good one.
bool CVRDev::OnRecogComplete(bool) { return StaticOnPlayRecordComplete(this); }

bool CVRDev::StaticOnPlayRecordComplete(CDev* dev) {
  // A null device and one of another type both give null here, so the error is raised without a
  // device.
  auto* vr = dynamic_cast<CVRDev*>(dev);
  if (!vr)
    return VRSTORE(), Err_(2, "Internal error: StaticOnPlayRecordComplete: Not VR device");
  vr->m_Streamer.Close();
  return true;
}

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE

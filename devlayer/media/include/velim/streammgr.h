// CStreamMgr: creates every stream, hands out further references and takes
// them back. Every Open sets its out pointer to null first and destroys what
// it allocated when a later step fails. Callers hold one reference per
// stream they opened and give it back with Close.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "velim/stream.h"

class CConverter;
class CFileFormatStrategy;
class CPrompt;
class CStreamList;
class CTone;

// Audio bytes that never change once made, read by any number of streams.
using SharedAudio = std::shared_ptr<const std::vector<uint8_t>>;

class CStreamMgr {
 public:
  // File streams not yet bound to a file (CFileStream::SetFileName binds).
  static bool OpenRawFile(CStream** out);
  static bool OpenWaveFile(CStream** out);
  static bool OpenTiffFile(CStream** out);
  // Bound to name; the disk is touched only at the first I/O or info request.
  static bool OpenFile(CStream** out, const char* name, FILETYPE type, const CDataFormat& format,
                       bool forWriting);
  static bool OpenFile(CStream** out, const char* name, CFileFormatStrategy& strategy, bool forWriting);
  static bool OpenPrompt(CStream** out, const CPrompt& prompt);
  // Defined with the converter stream.
  static bool OpenReadableConverter(CStream** out, const CStream& inner, const CConverter& converter);
  static bool OpenWritableConverter(CStream** out, const CStream& inner, const CConverter& converter);
  static bool OpenTone(CStream** out, const CTone& tone);
  // Reads 'audio' from its start; the stream holds a reference to it.
  static bool OpenSharedAudio(CStream** out, SharedAudio audio, const CDataFormat& format);
  static bool OpenStringStream(CStream** out, const char* text);
  static bool OpenUnicodeStringStream(CStream** out, const unsigned short* text, long characters);
  static bool OpenBufferedStream(CStream** out, CDataFormat& format, bool silenceFill);
  static bool OpenSilenceStream(CStream** out, CDataFormat& format);
  static bool OpenList(CStream** out);
  static bool OpenCopy(CStream** out, const CStream& stream);

  // Releases one reference; a null stream is accepted.
  static bool Close(CStream& stream);
  static bool Close(CStream* stream);
  static bool AddCopy(CStreamList& list, const CStream& stream);
};

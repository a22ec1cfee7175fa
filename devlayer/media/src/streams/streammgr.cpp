// CStreamMgr: creation, copies and release of the streams without converters.
#include "velim/streammgr.h"
#include <new>
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/fileformatstrategy.h"
#include "velim/filestream.h"
#include "velim/silencestream.h"
#include "velim/streamlist.h"
#include "velim/stringstream.h"

namespace {

// Creates the streams that need no converter and hands them out through a pointer that the caller
// gives back with Close. Allocate uses the non-throwing new and turns a failed allocation into the
// numbered error its caller chose. Openers that also need a text, a name or a format fill the new
// stream next and release it again if that fails. OpenCopy and Close work on the reference count.
template <class T, class... A>
bool Allocate(CStream** out, int code, const char* message, A... args) {
  *out = new (std::nothrow) T(args...);
  if (*out == nullptr) return ERRSTORE(), Err_(code, "%s", message), false;
  return true;
}

}  // namespace

bool CStreamMgr::OpenRawFile(CStream** out) {
  return Allocate<CRawFileStream>(out, 2, "Not enough memory to allocate file stream.");
}

bool CStreamMgr::OpenWaveFile(CStream** out) {
  return Allocate<CWaveFileStream>(out, 3, "Not enough memory to allocate Wave file stream");
}

bool CStreamMgr::OpenTiffFile(CStream** out) {
  return Allocate<CTiffFileStream>(out, 4, "Not enough memory to allocate TIFF file stream");
}

bool CStreamMgr::OpenFile(CStream** out, const char* name, FILETYPE type, const CDataFormat& format,
                          bool forWriting) {
  *out = nullptr;
  // The stream is built in a local and reaches the caller only when name and format are set, so a
  // failure leaves null there.
  CStream* stream = nullptr;
  bool ok = false;
  switch (type) {
    case FILETYPE_Raw: ok = OpenRawFile(&stream); break;
    case FILETYPE_Wave: ok = OpenWaveFile(&stream); break;
    case FILETYPE_TIFF: ok = OpenTiffFile(&stream); break;
    default:
      ERRSTORE();
      return Err_(1, "CStreamMgr::OpenFile, file type %s not supported", FileTypeToStr(type)), false;
  }
  if (!ok) return false;
  auto* file = static_cast<CFileStream*>(stream);
  if (!file->SetFileName(name, forWriting) || !file->SetFormat(format)) {
    file->Release();
    return false;
  }
  *out = stream;
  return true;
}

bool CStreamMgr::OpenFile(CStream** out, const char* name, CFileFormatStrategy& strategy, bool forWriting) {
  *out = nullptr;
  FILETYPE type = FILETYPE_Undefined;
  CDataFormat format;
  if (!strategy.GetFileFormat(name, &type, &format)) return false;
  return OpenFile(out, name, type, format, forWriting);
}

bool CStreamMgr::OpenStringStream(CStream** out, const char* text) {
  if (!Allocate<CStringStream>(out, 9, "Not enough memory to allocate string stream")) return false;
  // Allocate has already filled the caller's pointer, so a refused text must both release the
  // stream and reset the pointer.
  if (static_cast<CStringStream*>(*out)->SetText(text)) return true;
  (*out)->Release();
  *out = nullptr;
  return false;
}

bool CStreamMgr::OpenUnicodeStringStream(CStream** out, const unsigned short* text, long characters) {
  if (!Allocate<CStringStream>(out, 10, "Not enough memory to allocate string stream")) return false;
  if (static_cast<CStringStream*>(*out)->SetUnicodeText(text, characters)) return true;
  (*out)->Release();
  *out = nullptr;
  return false;
}

bool CStreamMgr::OpenSilenceStream(CStream** out, CDataFormat& format) {
  if (!Allocate<CSilenceStream>(out, 17, "Not enough memory to allocate silence stream", format))
    return false;
  // A constructor cannot return a failure, so Ok() tells whether the silence stream got its format
  // and ramp table.
  if (static_cast<CSilenceStream*>(*out)->Ok()) return true;
  (*out)->Release();
  *out = nullptr;
  return false;
}

bool CStreamMgr::OpenList(CStream** out) {
  return Allocate<CStreamList>(out, 13, "Not enough memory to allocate stream list");
}

// No data is copied: the caller gets the same object with its reference count raised, and owes one
// Close for it. The cast is needed because counting changes the object.
bool CStreamMgr::OpenCopy(CStream** out, const CStream& stream) {
  return const_cast<CStream&>(stream).AddRef(out);
}

bool CStreamMgr::Close(CStream& stream) { return stream.Release(); }

// A null pointer counts as closed, which lets CStreamer::CloseStream run with no stream set.
bool CStreamMgr::Close(CStream* stream) { return stream == nullptr || stream->Release(); }

bool CStreamMgr::AddCopy(CStreamList& list, const CStream& stream) { return list.AddCopy(stream); }

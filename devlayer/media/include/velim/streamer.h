// CStreamer: what a media, fax, text-to-speech or recognition device keeps of
// its running operation: a reference to the stream, the technology's handle
// on it (owned) and the factory that makes such handles (not owned). Used on
// the device owner thread only.
#pragma once
#include "velim/stream.h"
#include "velim/streamhandle.h"

class CStreamer {
 public:
  CStreamer() = default;
  ~CStreamer();
  CStreamer(const CStreamer&) = delete;
  CStreamer& operator=(const CStreamer&) = delete;

  // Holds a new reference and sets the stream's expose-segment flag.
  bool SetStream(const CStream& stream, bool exposeSegment);
  bool GetStream(CStream** out);
  bool CloseStream();
  bool SetFactory(CStreamHandleFactory* factory);
  bool GetFactory(CStreamHandleFactory** out);
  // Replaces the handle with a new one of the factory, open on the stream.
  bool OpenHandle(bool forWriting);
  bool GetHandle(CStreamHandle** out);
  bool CloseHandle();
  // Closes the handle and releases the stream; false when none was held.
  bool Close();

 private:
  CStream* m_pStream = nullptr;
  CStreamHandle* m_pHandle = nullptr;
  CStreamHandleFactory* m_pFactory = nullptr;
};

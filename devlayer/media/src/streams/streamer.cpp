// CStreamer: the running operation's stream and the technology's handle.
#include "velim/streamer.h"
#include "velim/errors.h"
#include "velim/streammgr.h"

// Holds the running operation's stream and the handle a technology has opened on it. A caller sets
// the factory and the stream, in either order, then calls OpenHandle, which makes a new handle
// from the factory and opens it on the stream. Close gives up the handle before the stream,
// because the handle was opened on that stream.
CStreamer::~CStreamer() { Close(); }

bool CStreamer::SetStream(const CStream& stream, bool exposeSegment) {
  CStream* copy = nullptr;
  // The new reference is taken before the old one is released, so setting the stream already held
  // does not delete it.
  CStreamMgr::OpenCopy(&copy, stream);
  CloseStream();
  m_pStream = copy;
  return m_pStream->SetExposeSegment(exposeSegment);
}

bool CStreamer::GetStream(CStream** out) {
  if (m_pStream == nullptr) return ERRSTORE(), Err_(2, "Stream Not open"), false;
  *out = m_pStream;
  return true;
}

bool CStreamer::CloseStream() {
  CStream* old = m_pStream;
  m_pStream = nullptr;
  return CStreamMgr::Close(old);
}

bool CStreamer::SetFactory(CStreamHandleFactory* factory) {
  m_pFactory = factory;
  return true;
}

bool CStreamer::GetFactory(CStreamHandleFactory** out) {
  if (m_pFactory == nullptr) return ERRSTORE(), Err_(3, "No factory for this stream"), false;
  *out = m_pFactory;
  return true;
}

bool CStreamer::OpenHandle(bool forWriting) {
  if (m_pStream == nullptr) return ERRSTORE(), Err_(1, "Internal error: m_pStream=NULL"), false;
  CloseHandle();
  if (m_pFactory == nullptr) return ERRSTORE(), Err_(3, "No factory for this stream"), false;
  CStreamHandle* handle = nullptr;
  if (!m_pFactory->NewStreamHandle(&handle)) return false;
  if (!handle->Open(*m_pStream, forWriting)) {
    // A handle that fails to open is deleted and not stored, so m_pHandle stays null.
    delete handle;
    return false;
  }
  m_pHandle = handle;
  return true;
}

bool CStreamer::GetHandle(CStreamHandle** out) {
  if (m_pHandle == nullptr) return ERRSTORE(), Err_(4, "Stream handle not open"), false;
  *out = m_pHandle;
  return true;
}

bool CStreamer::CloseHandle() {
  if (m_pHandle == nullptr) return true;
  m_pHandle->Close();
  delete m_pHandle;
  m_pHandle = nullptr;
  return true;
}

bool CStreamer::Close() {
  CloseHandle();
  if (m_pStream == nullptr) return false;
  return CloseStream();
}

// Stream handles: a technology's own access to a stream (for a voice board,
// the file opened by the board's functions), made by the technology's
// factory. A handle list holds one member handle per member stream, so a
// technology can play a list of files one after the other.
#pragma once
#include <vector>
#include "velim/stream.h"

class CStreamHandle {
 public:
  CStreamHandle() = default;
  virtual ~CStreamHandle() = default;
  CStreamHandle(const CStreamHandle&) = delete;
  CStreamHandle& operator=(const CStreamHandle&) = delete;

  // Index 0 is the handle itself.
  virtual bool GetHandle(long index, CStreamHandle** out);
  virtual bool GetCount(long* count);
  virtual bool Open(const CStream& stream, bool forWriting) = 0;
  virtual bool Close() = 0;
};

class CStreamHandleFactory {
 public:
  virtual ~CStreamHandleFactory() = default;
  // A new handle of the technology's class; the caller deletes it.
  virtual bool NewStreamHandle(CStreamHandle** out) = 0;
};

class CStreamHandleList : public CStreamHandle {
 public:
  CStreamHandleList() = default;
  ~CStreamHandleList() override;

  bool GetHandle(long index, CStreamHandle** out) override;
  bool GetCount(long* count) override;
  // One member handle per member the stream exposes; all or none.
  bool Open(const CStream& stream, bool forWriting) override;
  bool Close() override;

  bool SetHandleFactory(CStreamHandleFactory* factory) { m_pFactory = factory; return true; }

 private:
  bool OpenMember(CStream& stream, long index, bool forWriting);

  std::vector<CStreamHandle*>* m_pHandles = nullptr;
  CStreamHandleFactory* m_pFactory = nullptr;
};

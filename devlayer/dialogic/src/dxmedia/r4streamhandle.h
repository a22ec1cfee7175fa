// CR4StreamHandle: a file of a stream handed to the voice library's own
// file functions (r4boardfile.h), so the board reads or writes it itself.
// Errors under the source "R4Handle".
#pragma once
#include "velim/streamhandle.h"

class CR4StreamHandle : public CStreamHandle {
 public:
  ~CR4StreamHandle() override;
  bool Open(const CStream& stream, bool forWriting) override;
  bool Close() override;
  bool GetFileHandle(int* handle) const;

 private:
  int m_handle = -1;
};

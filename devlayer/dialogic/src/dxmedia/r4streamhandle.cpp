#include "r4streamhandle.h"

#include "r4boardfile.h"
#include "vendor/voice.h"
#include "velim/errors.h"

namespace {
// Open flags of the voice library's run-time layer: binary, and for
// writing read-write with create and truncate (or append).
constexpr int kOpenRead = 0x8000;
constexpr int kOpenWrite = 0x8302;
constexpr int kOpenAppend = 0x8102;
}  // namespace

CR4StreamHandle::~CR4StreamHandle() { Close(); }

bool CR4StreamHandle::Open(const CStream& stream, bool forWriting) {
  auto& s = const_cast<CStream&>(stream);
  if (!s.IsFile()) return ErrStore("R4Handle", __LINE__), Err_(1, "Not supported, requires file stream");
  char* name = nullptr;
  bool writing = false;
  if (!s.GetFileName(&name, &writing) || !name) return false;
  const int flags = !forWriting ? kOpenRead : s.IsAppending() ? kOpenAppend : kOpenWrite;
  const int handle = OpenBoardFile(name, flags);
  if (handle < 0) return ErrStore("R4Handle", __LINE__), ApiErr_(2, "");
  m_handle = handle;
  return true;
}

// A failed close is reported; the handle is closed for the caller all the
// same, which has nothing left to do with it.
bool CR4StreamHandle::Close() {
  if (m_handle == -1) return true;
  const int handle = m_handle;
  m_handle = -1;
  if (dx_fileclose(handle) != 0) ErrStore("R4Handle", __LINE__), ApiErr_(3, "");
  return true;
}

bool CR4StreamHandle::GetFileHandle(int* handle) const {
  *handle = m_handle;
  return true;
}

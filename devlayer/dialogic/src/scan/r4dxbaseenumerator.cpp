// CR4DxBaseEnumerator: voice boards and their channels through the voice library.
#include "velim/r4dxbaseenumerator.h"

#include <cstdio>
#include <cstring>

#include "vendor/srl.h"
#include "vendor/voice.h"
#include "velim/errors.h"

namespace {
// "dxxxB<b>C<c>" for any two numbers, terminator included.
constexpr int kOpenNameSize = 32;
// Room the two texts need beyond the prefix.
constexpr int kDevNameExtra = 28;
// Covers a space, "dxxxB", "C", two numbers of up to 11 characters and the terminator, 30 in all.
constexpr int kDescriptionExtra = 38;
}  // namespace

// Releases a channel still open when the walk is dropped early, as after a failed write.
CR4DxBaseEnumerator::~CR4DxBaseEnumerator() { CloseCurrent(); }

// The network type decides only for the span family; the other two families count as analog
// without it.
bool CR4DxBaseEnumerator::IsAnalogFrontEnd(const CT_DEVINFO& info) {
  return info.ct_devfamily == CT_DFD41D || info.ct_devfamily == CT_DFD41E ||
         (info.ct_devfamily == CT_DEVSPAN && info.ct_nettype == CT_NTANALOG);
}

// A size of 0 asks only for *needed, which is an upper bound and not the exact length: a prefix of
// 5 characters gives 33.
bool CR4DxBaseEnumerator::GetDevName(char* buffer, int size, int* needed) {
  const char* prefix = GetDevNamePrefix();
  *needed = static_cast<int>(std::strlen(prefix)) + kDevNameExtra;
  if (size > 0) std::snprintf(buffer, size, "%sB%dC%d", prefix, m_iBoard, m_iChannel);
  return true;
}

bool CR4DxBaseEnumerator::GetDescription(char* buffer, int size, int* needed) {
  const char* prefix = GetDevNamePrefix();
  *needed = static_cast<int>(std::strlen(prefix)) + kDescriptionExtra;
  if (size > 0) std::snprintf(buffer, size, "%s dxxxB%dC%d", prefix, m_iBoard, m_iChannel);
  return true;
}

// The -1 makes a second call harmless, so MoveNext and the destructor can both call it.
bool CR4DxBaseEnumerator::CloseCurrent() {
  if (m_hChannel != -1) dx_close(m_hChannel);
  m_hChannel = -1;
  return true;
}

// Opens the board device just long enough to read its channel count. MoveNext ends the walk on
// false, whether the open or the count failed; only the latter is reported.
bool CR4DxBaseEnumerator::OpenBoard(int* channelCount) {
  char name[kOpenNameSize];
  std::snprintf(name, sizeof name, "dxxxB%d", m_iBoard);
  const int board = dx_open(name, 0);
  if (board < 0) return false;
  const long count = ATDV_SUBDEVS(board);
  dx_close(board);
  if (count < 0) {
    *channelCount = 0;
    return ErrStore("R4DxBaseEnumerator", __LINE__), ApiErr_(2, ""), false;
  }
  *channelCount = static_cast<int>(count);
  return true;
}

// A channel that does not open is no error: the call succeeds with *opened false, and the handle
// and name members keep their values.
bool CR4DxBaseEnumerator::OpenChannel(int channel, bool* opened) {
  char name[kOpenNameSize];
  std::snprintf(name, sizeof name, "dxxxB%dC%d", m_iBoard, channel);
  const int handle = dx_open(name, 0);
  *opened = handle >= 0;
  if (*opened) {
    m_hChannel = handle;
    std::snprintf(m_szChannelName, sizeof m_szChannelName, "%s", name);
  }
  return true;
}

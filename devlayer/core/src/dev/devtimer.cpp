// The 16 logical timers of a device: resource timers 0-7 are logical 0-7,
// technology timers 0-7 are logical 8-15. Logical timer t alternates between
// the window timer ids 0xFF00 + t and 0xFF00 + t + 16, so that a tick still
// queued from an earlier setting (whose id is no longer active) is dropped.
#include "dev_internal.h"
#include "platform/window.h"

namespace {
constexpr UINT_PTR kTimerIdBase = 0xFF00;
constexpr int kTimersPerFamily = 8;
constexpr int kLogicalTimers = 16;

uint32_t IdBits(int logical) { return (1u << logical) | (1u << (logical + kLogicalTimers)); }
}  // namespace

bool CDev::SetResTimer(unsigned char timer, UINT ms) {
  if (timer >= kTimersPerFamily)
    return DEVSTORE(), Err(77, "Internal error: SetResTimer(%d) valid is 0 to 7", timer);
  return SetLogicalTimer(timer, timer, ms);
}

bool CDev::SetTechTimer(unsigned char timer, UINT ms) {
  if (timer >= kTimersPerFamily)
    return DEVSTORE(), Err(78, "Internal error: SetTechTimer(%d) valid is 0 to 7", timer);
  return SetLogicalTimer(kTimersPerFamily + timer, timer, ms);
}

// A number out of range is refused like the set does, touching no timer.
bool CDev::KillResTimer(unsigned char timer) {
  if (timer >= kTimersPerFamily)
    return DEVSTORE(), Err(77, "Internal error: SetResTimer(%d) valid is 0 to 7", timer);
  return KillLogicalTimer(timer);
}

bool CDev::KillTechTimer(unsigned char timer) {
  if (timer >= kTimersPerFamily)
    return DEVSTORE(), Err(78, "Internal error: SetTechTimer(%d) valid is 0 to 7", timer);
  return KillLogicalTimer(kTimersPerFamily + timer);
}

bool CDev::SetLogicalTimer(int logical, unsigned char timer, UINT ms) {
  // Without a window the system would start a thread timer nobody dispatches.
  if (!m_hWnd) return DEVSTORE(), Err(35, "No hidden window");
  if (m_dwActiveTimers & IdBits(logical))
    return DEVSTORE(), Err(75, "Internal error: SetXxxTimer(%d), already set", timer);
  int slot = (m_dwTimerToggle >> logical) & 1u ? logical + kLogicalTimers : logical;
  m_dwTimerToggle ^= 1u << logical;
  if (!::SetTimer(m_hWnd, kTimerIdBase + slot, ms, nullptr))
    return DEVSTORE(), Win32Err(76, "SetXxxTimer(%d)", timer);
  m_dwActiveTimers |= 1u << slot;
  return true;
}

bool CDev::KillLogicalTimer(int logical) {
  if (m_hWnd) {
    ::KillTimer(m_hWnd, kTimerIdBase + logical);
    ::KillTimer(m_hWnd, kTimerIdBase + logical + kLogicalTimers);
  }
  m_dwActiveTimers &= ~IdBits(logical);
  return true;
}

bool CDev::OnTimerMsg(WPARAM id) {
  int slot = static_cast<int>(id - kTimerIdBase);
  if (!(m_dwActiveTimers & (1u << slot))) return true;
  int r = slot % kLogicalTimers;
  return r >= kTimersPerFamily ? OnTechTimer(r - kTimersPerFamily) : OnResTimer(r);
}

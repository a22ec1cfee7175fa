// The channel's events: the end of a play and the caller's digits, taken on
// the board library's thread and handed to the client by ServiceEvents on
// its own; and the time slot the channel listens to.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "channels.h"
#include "provider.h"
#include "report.h"
#include "vendor/scbus.h"
#include "vendor/srl.h"

namespace {

constexpr const char* kListenEntry = "audio.Dialogic_Orvel.ListenToTimeSlot";
constexpr const char* kOffHookEntry = "audio.Dialogic_Orvel.OffHook";
constexpr int kPlayDoneStatus = -1;

}  // namespace

// Runs on the board library's thread for both enabled event types and learns the channel from the
// event itself. The counted reference lives until this function returns, so CloseChannel cannot
// finish while EventHandler still runs. A device missing from the map is passed over silently; an
// entry without a provider gets a warning.
long CDialogicAudioProvider::StaticEventHandler() {
  shim::ProviderRef provider;
  switch (shim::FindProvider(sr_getevtdev(0), &provider)) {
    case shim::Lookup::Found: provider->EventHandler(); break;
    case shim::Lookup::Unknown: break;
    case shim::Lookup::NoProvider: SHIM_WARNING(" Static EventHandler could not find audio provider instance"); break;
    case shim::Lookup::Failed: SHIM_ERROR(" Exception thrown in StaticEventHandler"); break;
  }
  return 0;
}

void CDialogicAudioProvider::EventHandler() {
  const long type = sr_getevttype(0);
  if (type == TDX_PLAY) {
    m_playDone = true;
    m_playing = false;
    return;
  }
  if (type != TDX_CST) return;
  const auto* cst = static_cast<const DX_CST*>(sr_getevtdatap(0));
  if (!cst) return SHIM_ERROR(" NULL pCST");
  if (cst->cst_event == DE_DIGITS) AddDigit(static_cast<char>(cst->cst_data & 0xFF));
}

// Keeps m_digits zero-terminated after each digit, so its length is its fill level. With 254
// digits held, the next goes to index 254 and the terminator to 255; with 255 held, the digit is
// dropped and the warning is written after the lock is released.
void CDialogicAudioProvider::AddDigit(char digit) {
  {
    std::lock_guard guard(m_digitMutex);
    const size_t held = std::strlen(m_digits);
    if (held < kDigitBufferSize - 1) {
      m_digits[held] = digit;
      m_digits[held + 1] = '\0';
      return;
    }
  }
  SHIM_WARNING(" Digit buffer is full");
}

// The callbacks are called with no lock held: they may call the provider.
NuanceStatus CDialogicAudioProvider::ServiceEvents() {
  // A play that ends while the client is still sending is not reported yet: the state must have
  // reached kAllReceived too. Going idle before the callback lets the callback start the next
  // prompt, since StartPlayback accepts only kIdle.
  if (m_playState == kAllReceived && m_playDone) {
    m_playState = kIdle;
    // Must come before the callback: a StartPlayback made from there selects 2K transfers, which
    // this call would otherwise overwrite.
    dx_setchxfercnt(m_channel, DX_XFER_32K);
    if (m_playDoneCallback) m_playDoneCallback(m_playDoneData, kPlayDoneStatus);
  }
  char digits[kDigitBufferSize];
  {
    std::lock_guard guard(m_digitMutex);
    // Copying and emptying under one lock means a digit arriving meanwhile is neither lost nor
    // delivered twice.
    std::memcpy(digits, m_digits, sizeof digits);
    m_digits[0] = '\0';
  }
  // Digits gathered since the last call go out as one string, so "1" then "2" arrive as "12". With
  // no callback set they are dropped.
  if (digits[0] && m_digitCallback) m_digitCallback(m_digitData, digits);
  return NUANCE_OK;
}

NuanceStatus CDialogicAudioProvider::SetParameter(const char* name, const char* value) {
  if (!name) return NUANCE_BAD_PARAMETER;
  if (std::strcmp(name, kOffHookEntry) == 0) return NUANCE_OK;
  if (std::strcmp(name, kListenEntry) != 0) return NUANCE_BAD_PARAMETER;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would look
  // like a bad slot.
  errno = 0;
  const long slot = value ? std::strtol(value, &end, 10) : 0;
  if (!value || end == value || errno) return SHIM_ERROR(" Could not parse TimeSlot value"), NUANCE_BAD_PARAMETER;
  int32_t slots[1] = {static_cast<int32_t>(slot)};
  SC_TSINFO info{1, slots};
  if (dx_listen(m_channel, &info) != 0)
    return SHIM_ERROR(" Could not listen to timeslot %ld", slot), NUANCE_BAD_PARAMETER;
  return NUANCE_OK;
}

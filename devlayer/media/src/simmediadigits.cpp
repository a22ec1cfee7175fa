// CSimMedia: the pending keypad digits, get-digits and the phone's display.
#include <cstring>

#include "velim/devlink.h"
#include "velim/errors.h"
#include "velim/simmedia.h"

namespace {
// Keeps typed digits in m_sPending until a get-digits command takes them, whatever the device is
// doing when they arrive. OnDigit adds each one and either aborts the audio, completes the waiting
// command or just refreshes the display. CompleteGetDigits is the single end of a get-digits
// command, reached from a digit, a timer or DoGetDigits itself. Changes to the pending digits are
// followed by SendDigitsToTrunk, so the phone shows what is left.
#define WAVESTORE() ErrStore("Wave", __LINE__)
constexpr unsigned char kFirstDigitTimer = 0, kInterDigitTimer = 1;
}  // namespace

bool CSimMedia::OnDigit(char digit) {
  // A digit that does not fit is dropped before the terminator check, so it ends nothing.
  if (m_sPending.size() >= kWavePendingDigits)
    return WAVESTORE(), Err(45, "Internal error: Digit buffer overflow");
  m_sPending += digit;
  bool ok = true;
  const bool term = m_sTerm.find(digit) != std::string::npos;
  const DEVSTATE state = GetState();
  if (term && (state == DEVSTATE_Playing || state == DEVSTATE_PlayingDigits ||
               state == DEVSTATE_Recording)) {
    ok = DoAbort();
  } else if (state == DEVSTATE_GettingDigits) {
    // Only the inter-digit timer restarts with each digit. The other one runs on and limits the
    // whole command.
    KillTechTimer(kInterDigitTimer);
    // Returns without the send below because completing already refreshes the display.
    if (term || static_cast<int>(m_sPending.size()) >= m_iDigitsWanted) return CompleteGetDigits();
    if (m_iInterDigitSeconds > 0) ok = SetTechTimer(kInterDigitTimer, m_iInterDigitSeconds * 1000);
  }
  return SendDigitsToTrunk() && ok;
}

bool CSimMedia::DoGetDigits(int maxDigits, long maxTime, long interDigitTime,
                            const char* termDigits) {
  if (maxDigits > kWaveMaxGetDigits)
    return WAVESTORE(), Err(43, "%d is too many digits to get. Max=%d", maxDigits, kWaveMaxGetDigits + 1);
  m_iDigitsWanted = maxDigits > 0 ? maxDigits : 0;
  m_iInterDigitSeconds = static_cast<int>(interDigitTime);
  // SetTermDigits stands first so that it always runs. The command also completes at once when no
  // digits or no time is asked for, or enough digits are pending.
  if (SetTermDigits(termDigits) || m_iDigitsWanted == 0 || maxTime == 0 ||
      static_cast<int>(m_sPending.size()) >= m_iDigitsWanted)
    return CompleteGetDigits();
  // A negative maxTime means no overall limit.
  const bool timers = (maxTime < 0 || SetTechTimer(kFirstDigitTimer, static_cast<UINT>(maxTime) * 1000)) &&
                      (interDigitTime <= 0 || SetTechTimer(kInterDigitTimer, static_cast<UINT>(interDigitTime) * 1000));
  if (timers) return true;
  // One timer may have started before the other failed; left running, it could end a later
  // command.
  KillTechTimer(kFirstDigitTimer);
  KillTechTimer(kInterDigitTimer);
  return false;
}

bool CSimMedia::OnTechTimer(int timer) {
  if (timer != kFirstDigitTimer && timer != kInterDigitTimer)
    return WAVESTORE(), Err(44, "Internal error: Unexpected timer id 0x%x", timer);
  // A timer message that arrives after the command has ended is ignored.
  return GetState() != DEVSTATE_GettingDigits || CompleteGetDigits();
}

// The wanted digits, cut after the first terminator, move to the media's buffer.
bool CSimMedia::CompleteGetDigits() {
  KillTechTimer(kFirstDigitTimer);
  KillTechTimer(kInterDigitTimer);
  size_t take = std::min(m_sPending.size(), static_cast<size_t>(m_iDigitsWanted));
  const size_t term = BufferedTermLength();
  // With "12#45" pending, "#" as terminator and 4 wanted, take drops from 4 to 3: "12#" is
  // delivered and "45" stays.
  if (term > 0 && term < take) take = term;
  const bool ok = SetDigitBuffer(m_sPending.substr(0, take).c_str());
  m_sPending.erase(0, take);
  OnDigitsTaken();
  return SetState(DEVSTATE_Idle, ok, __FILE__, __LINE__) && ok;
}

bool CSimMedia::DoClearDigitBuffer() {
  m_sPending.clear();
  return SendDigitsToTrunk();
}

bool CSimMedia::DoGetDigitCount(int* count) {
  *count = static_cast<int>(m_sPending.size());
  return true;
}

bool CSimMedia::OnDigitsTaken() { return SendDigitsToTrunk(); }

// The trunk owns the copy once posted; no trunk open means no display to update.
bool CSimMedia::SendDigitsToTrunk() {
  const std::string shown = m_sPending.substr(0, kSimMediaDisplayDigits);
  char* copy = new char[shown.size() + 1];
  std::memcpy(copy, shown.c_str(), shown.size() + 1);
  const DevLink& link = GetDevLink();
  RESTYPE res;
  int resIndex = 0;
  CDev* trunk = nullptr;
  if (link.TechToRes && link.GetDevPtr && link.TechToRes(TECHTYPE_SimTrunk, 0, &res, &resIndex) &&
      link.GetDevPtr(res, resIndex, &trunk) && trunk &&
      trunk->PostTechMsg(0, 0, reinterpret_cast<LPARAM>(copy)))
    return true;
  // Reached when nothing was posted, so the copy is still ours; the result is true because the
  // display is optional.
  delete[] copy;
  return true;
}

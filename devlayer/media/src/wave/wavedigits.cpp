// CWave: the pending keypad digits, terminating digits and get-digits.
#include <algorithm>

#include "velim/errors.h"
#include "wave.h"

namespace {
// Collects keypad digits in m_sPending, whatever the device is doing, and serves get-digits from
// there. Digits typed early therefore count, and a request may complete at once; otherwise OnDigit
// or a timer completes it.
constexpr unsigned char kFirstDigitTimer = 0, kInterDigitTimer = 1;
}  // namespace

// True when a terminator is already waiting in the pending digits. Null means no terminators, and
// those past the sixteenth are dropped.
bool CWave::SetTermDigits(const char* termDigits) {
  m_sTerm.assign(termDigits ? termDigits : "");
  if (m_sTerm.size() > kWaveTermDigits) m_sTerm.resize(kWaveTermDigits);
  return BufferedTermLength() > 0;
}

// Length up to and including the first terminator: "12#4" with "#" gives 3. Zero means none.
size_t CWave::BufferedTermLength() const {
  if (m_sTerm.empty()) return 0;
  const size_t at = m_sPending.find_first_of(m_sTerm);
  return at == std::string::npos ? 0 : at + 1;
}

bool CWave::KillDigitTimers() {
  KillTechTimer(kFirstDigitTimer);
  KillTechTimer(kInterDigitTimer);
  return true;
}

bool CWave::OnDigit(char digit) {
  if (m_sPending.size() >= kWavePendingDigits) return Report(__LINE__, 45, "Internal error: Digit buffer overflow");
  m_sPending += digit;
  const bool term = m_sTerm.find(digit) != std::string::npos;
  const DEVSTATE state = GetState();
  // During play or record a terminator aborts the operation, and other digits just wait.
  if (state == DEVSTATE_Playing || state == DEVSTATE_PlayingDigits || state == DEVSTATE_Recording)
    return !term || DoAbort();
  if (state != DEVSTATE_GettingDigits) return true;
  // The pause is measured afresh from each digit.
  KillTechTimer(kInterDigitTimer);
  if (term || static_cast<int>(m_sPending.size()) >= m_iDigitsWanted) return CompleteGetDigits();
  return m_iInterDigitSeconds <= 0 || SetTechTimer(kInterDigitTimer, static_cast<UINT>(m_iInterDigitSeconds) * 1000);
}

bool CWave::DoGetDigits(int maxDigits, long maxTime, long interDigitTime, const char* termDigits) {
  if (maxDigits > kWaveMaxGetDigits)
    return Report(__LINE__, 43, "%d is too many digits to get. Max=%d", maxDigits, kWaveMaxGetDigits + 1);
  m_iDigitsWanted = std::max(maxDigits, 0);
  m_iInterDigitSeconds = static_cast<int>(interDigitTime);
  // SetTermDigits has to run first, since CompleteGetDigits cuts by the new terminators.
  if (SetTermDigits(termDigits) || m_iDigitsWanted == 0 || maxTime == 0 ||
      static_cast<int>(m_sPending.size()) >= m_iDigitsWanted)
    return CompleteGetDigits();
  // A negative first-digit time waits for the first digit without limit.
  const bool timers =
      (maxTime < 0 || SetTechTimer(kFirstDigitTimer, static_cast<UINT>(maxTime) * 1000)) &&
      (interDigitTime <= 0 || SetTechTimer(kInterDigitTimer, static_cast<UINT>(interDigitTime) * 1000));
  if (timers) return true;
  KillDigitTimers();
  return false;
}

bool CWave::OnTechTimer(int timer) {
  if (timer != kFirstDigitTimer && timer != kInterDigitTimer)
    return Report(__LINE__, 44, "Internal error: Unexpected timer id 0x%x", timer);
  // A timer that fires after get-digits has ended is ignored.
  return GetState() != DEVSTATE_GettingDigits || CompleteGetDigits();
}

// The wanted digits, cut after the first terminator, move to the media's buffer.
bool CWave::CompleteGetDigits() {
  KillDigitTimers();
  // With "12#45" pending, 4 wanted and "#" as terminator, take goes from 4 to 3: "12#" is
  // delivered and "45" stays pending.
  size_t take = std::min(m_sPending.size(), static_cast<size_t>(m_iDigitsWanted));
  const size_t term = BufferedTermLength();
  if (term > 0 && term < take) take = term;
  const bool ok = SetDigitBuffer(m_sPending.substr(0, take).c_str());
  m_sPending.erase(0, take);
  OnDigitsTaken();
  return SetState(DEVSTATE_Idle, ok, __FILE__, __LINE__) && ok;
}

bool CWave::DoClearDigitBuffer() {
  m_sPending.clear();
  return true;
}

bool CWave::DoGetDigitCount(int* count) {
  *count = static_cast<int>(m_sPending.size());
  return true;
}

bool CWave::OnDigitsTaken() { return true; }

// CTone: setters, the tone character and the amplitude check.
#include "velim/tone.h"
#include <cstring>
#include <initializer_list>
#include "velim/errors.h"

// Returns the tone to a single continuous one with default levels and times and no tone character.
// SetCommon uses it to undo a refused definition.
bool CTone::Reset() {
  m_iFreq1 = 0;
  m_iFreq2 = 0;
  m_iAmp1 = kToneAmpDefault;
  m_iAmp2 = kToneAmpDefault;
  m_iFreq1Var = kToneFreqVarDefault;
  m_iFreq2Var = kToneFreqVarDefault;
  m_iRepetitions = 1;
  m_iOnTime = kToneTimeDefault;
  m_iOffTime = kToneTimeDefault;
  m_iOnTimeVar = kToneTimeVarDefault;
  m_iOffTimeVar = kToneTimeVarDefault;
  m_eType = TONETYPE_SingleContinuous;
  m_bHasToneChar = false;
  m_cToneChar = 0;
  m_bIsBuffered = false;
  return true;
}

// Stores the values first because ValidateAmplitudes reads the members. If a level is out of range
// the whole tone is reset, including the times set just before and an earlier tone character, so
// no half-set tone remains.
bool CTone::SetCommon(TONETYPE type, int freq1, int freq1Var, int amp1, int freq2, int freq2Var,
                      int amp2) {
  m_eType = type;
  m_iFreq1 = freq1;
  m_iFreq1Var = freq1Var;
  m_iAmp1 = amp1;
  m_iFreq2 = freq2;
  m_iFreq2Var = freq2Var;
  m_iAmp2 = amp2;
  if (ValidateAmplitudes()) return true;
  Reset();
  return false;
}

// With no off time and one repetition, the on time is the length of the whole tone.
bool CTone::SetContinuousTimes(int onTime) {
  m_iOnTime = onTime;
  m_iOffTime = 0;
  m_iOnTimeVar = 0;
  m_iOffTimeVar = 0;
  m_iRepetitions = 1;
  return true;
}

bool CTone::SetCadenceTimes(int onTime, int onTimeVar, int offTime, int offTimeVar,
                            int repetitions) {
  m_iOnTime = onTime;
  m_iOnTimeVar = onTimeVar;
  m_iOffTime = offTime;
  m_iOffTimeVar = offTimeVar;
  m_iRepetitions = repetitions;
  return true;
}

// Times go in before SetCommon, so that a refused level clears them too. The unused second
// frequency is 0, and its level is kToneAmpMin because both levels are range checked even for a
// single tone.
bool CTone::SetSingleContinuous(int freq1, int freq1Var, int amp1, int onTime) {
  return SetContinuousTimes(onTime) &&
         SetCommon(TONETYPE_SingleContinuous, freq1, freq1Var, amp1, 0, 0, kToneAmpMin);
}

// Fills the second frequency as SetSingleContinuous does.
bool CTone::SetSingleCadence(int freq1, int freq1Var, int amp1, int onTime, int onTimeVar,
                             int offTime, int offTimeVar, int repetitions) {
  return SetCadenceTimes(onTime, onTimeVar, offTime, offTimeVar, repetitions) &&
         SetCommon(TONETYPE_SingleCadence, freq1, freq1Var, amp1, 0, 0, kToneAmpMin);
}

bool CTone::SetDualContinuous(int freq1, int freq1Var, int amp1, int freq2, int freq2Var,
                              int amp2, int onTime) {
  return SetContinuousTimes(onTime) &&
         SetCommon(TONETYPE_DualContinuous, freq1, freq1Var, amp1, freq2, freq2Var, amp2);
}

// Both frequencies share one cadence; the times are stored as given, without a range check.
bool CTone::SetDualCadence(int freq1, int freq1Var, int amp1, int freq2, int freq2Var, int amp2,
                           int onTime, int onTimeVar, int offTime, int offTimeVar,
                           int repetitions) {
  return SetCadenceTimes(onTime, onTimeVar, offTime, offTimeVar, repetitions) &&
         SetCommon(TONETYPE_DualCadence, freq1, freq1Var, amp1, freq2, freq2Var, amp2);
}

bool CTone::ValidateAmplitudes() {
  struct Check {
    int amp;
    int codeHigh;
  };
  // Each level has a pair of error codes, the first for too high and the next for too low: 1 and 2
  // for the first level, 3 and 4 for the second. A second level below the minimum thus gives 3 + 1
  // = 4. The limits themselves are accepted.
  for (const Check c : {Check{m_iAmp1, 1}, Check{m_iAmp2, 3}}) {
    if (c.amp > kToneAmpMax)
      return ERRSTORE(), Err_(c.codeHigh, "Tone Amplitude %d exceeds max of %d", c.amp, kToneAmpMax);
    if (c.amp < kToneAmpMin)
      return ERRSTORE(),
             Err_(c.codeHigh + 1, "Tone Amplitude %d lower than min of %d", c.amp, kToneAmpMin);
  }
  return true;
}

bool CTone::IsValidToneChar(char c) {
  // Where char is signed, a code above 127 would be negative and pass for a control character;
  // unsigned, both ends are tested as plain numbers.
  const auto u = static_cast<unsigned char>(c);
  if (u <= 32 || u >= 127) return false;
  // The keypad characters stay reserved for real digits, so '5' and 'a' are refused while 'E' and
  // '!' pass. A zero byte, which strchr would also find, is already excluded above.
  return std::strchr("0123456789#*ABCDabcd", c) == nullptr;
}

// A refused character leaves the earlier character and buffering flag unchanged.
bool CTone::SetToneChar(char c, bool buffered) {
  if (!IsValidToneChar(c))
    return ERRSTORE(),
           Err_(5,
                "Invalid ToneChar \"%c\"  (ASCII code %d). The tone character must be a printable "
                "ASCII character not in the range\"0123456789#*ABCDabcd\"",
                c, static_cast<unsigned char>(c));
  m_bHasToneChar = true;
  m_cToneChar = c;
  m_bIsBuffered = buffered;
  return true;
}

// Succeeds without a character too, so the caller must look at has before using c.
bool CTone::GetToneChar(bool* has, char* c) const {
  *has = m_bHasToneChar;
  *c = m_cToneChar;
  return true;
}

// Copies the sound but not the tone character or the buffering flag. A caller that needs them sets
// them afterwards, as the CToneStream constructor does.
bool CTone::Copy(const CTone& other) {
  m_iFreq1 = other.m_iFreq1;
  m_iFreq2 = other.m_iFreq2;
  m_iAmp1 = other.m_iAmp1;
  m_iAmp2 = other.m_iAmp2;
  m_iFreq1Var = other.m_iFreq1Var;
  m_iFreq2Var = other.m_iFreq2Var;
  m_iRepetitions = other.m_iRepetitions;
  m_iOnTime = other.m_iOnTime;
  m_iOffTime = other.m_iOffTime;
  m_iOnTimeVar = other.m_iOnTimeVar;
  m_iOffTimeVar = other.m_iOffTimeVar;
  m_eType = other.m_eType;
  return true;
}

// CTone: a call-progress or signalling tone: one or two frequencies with
// their levels, continuous or cadenced, and the tolerances a detector may
// allow. Clients get tones only from CToneMgr and give them back to it.
#pragma once
#include "velim/enums.h"

// Levels count down from full scale, so the minimum is the smaller number. A tone stream renders
// them as dB: 0 is full scale, -20 a tenth of its amplitude, -40 a hundredth.
constexpr int kToneAmpMax = 0;
constexpr int kToneAmpMin = -40;
constexpr int kToneAmpDefault = -20;
constexpr int kToneFreqVarDefault = 50;
constexpr int kToneTimeDefault = 50;     // hundredths of a second
constexpr int kToneTimeVarDefault = 20;  // hundredths of a second
// A marker, not a duration: compare against it before scaling or adding times. Multiplied by 10
// like a time in tenths, it would become -10 and no longer match.
constexpr int kToneNoLimit = -1;         // on time of an endless continuous tone

class CTone {
 public:
  // The member initialisers below run before Reset, so whatever Reset assigns wins; a changed
  // default has to agree in both places.
  CTone() { Reset(); }
  virtual ~CTone() { Reset(); }

  int GetFreq1() const { return m_iFreq1; }
  int GetFreq2() const { return m_iFreq2; }
  int GetAmp1() const { return m_iAmp1; }
  int GetAmp2() const { return m_iAmp2; }
  int GetFreq1Variation() const { return m_iFreq1Var; }
  int GetFreq2Variation() const { return m_iFreq2Var; }
  int GetRepetitions() const { return m_iRepetitions; }
  int GetOnTime() const { return m_iOnTime; }
  int GetOffTime() const { return m_iOffTime; }
  int GetOnTimeVariation() const { return m_iOnTimeVar; }
  int GetOffTimeVariation() const { return m_iOffTimeVar; }
  TONETYPE GetToneType() const { return m_eType; }

  // These overloads write through v unchecked, so it must not be null; the result is true in every
  // case and says nothing about the value.
  bool GetFreq1(int* v) const { *v = m_iFreq1; return true; }
  bool GetFreq2(int* v) const { *v = m_iFreq2; return true; }
  bool GetAmp1(int* v) const { *v = m_iAmp1; return true; }
  bool GetAmp2(int* v) const { *v = m_iAmp2; return true; }
  bool GetFreq1Variation(int* v) const { *v = m_iFreq1Var; return true; }
  bool GetFreq2Variation(int* v) const { *v = m_iFreq2Var; return true; }
  bool GetRepetitions(int* v) const { *v = m_iRepetitions; return true; }
  bool GetOnTime(int* v) const { *v = m_iOnTime; return true; }
  bool GetOffTime(int* v) const { *v = m_iOffTime; return true; }
  bool GetOnTimeVariation(int* v) const { *v = m_iOnTimeVar; return true; }
  bool GetOffTimeVariation(int* v) const { *v = m_iOffTimeVar; return true; }
  bool GetToneType(TONETYPE* v) const { *v = m_eType; return true; }

  // Times are hundredths of a second.
  bool SetSingleContinuous(int freq1, int freq1Var, int amp1, int onTime);
  // Each variation comes before the level here, whereas CToneMgr's plain Open functions take
  // frequency then level. All are ints, so a swapped pair still compiles.
  bool SetSingleCadence(int freq1, int freq1Var, int amp1, int onTime, int onTimeVar,
                        int offTime, int offTimeVar, int repetitions);
  bool SetDualContinuous(int freq1, int freq1Var, int amp1, int freq2, int freq2Var, int amp2,
                         int onTime);
  bool SetDualCadence(int freq1, int freq1Var, int amp1, int freq2, int freq2Var, int amp2,
                      int onTime, int onTimeVar, int offTime, int offTimeVar, int repetitions);

  bool SetToneChar(char c, bool buffered);
  bool GetToneChar(bool* has, char* c) const;
  bool IsBuffered() const { return m_bIsBuffered; }
  static bool IsValidToneChar(char c);

  // Everything but the ToneChar and IsBuffered.
  bool Copy(const CTone& other);
  bool Reset();
  bool ValidateAmplitudes();

 private:
  // Takes no times; those go in through the two functions below, one for each kind of tone.
  bool SetCommon(TONETYPE type, int freq1, int freq1Var, int amp1, int freq2, int freq2Var,
                 int amp2);
  bool SetContinuousTimes(int onTime);
  bool SetCadenceTimes(int onTime, int onTimeVar, int offTime, int offTimeVar, int repetitions);

  int m_iFreq1 = 0;
  int m_iFreq2 = 0;
  int m_iAmp1 = kToneAmpDefault;
  int m_iAmp2 = kToneAmpDefault;
  int m_iFreq1Var = kToneFreqVarDefault;
  int m_iFreq2Var = kToneFreqVarDefault;
  int m_iRepetitions = 1;
  int m_iOnTime = kToneTimeDefault;
  // Holds 50 (half a second) even while the type is continuous, so check m_eType before giving the
  // off time any meaning.
  int m_iOffTime = kToneTimeDefault;
  int m_iOnTimeVar = kToneTimeVarDefault;
  int m_iOffTimeVar = kToneTimeVarDefault;
  TONETYPE m_eType = TONETYPE_SingleContinuous;
  // Copy leaves this, the character and m_bIsBuffered out, but the implicit copy constructor and
  // assignment carry them over; the two ways of copying are not interchangeable.
  bool m_bHasToneChar = false;
  char m_cToneChar = 0;
  bool m_bIsBuffered = false;
};

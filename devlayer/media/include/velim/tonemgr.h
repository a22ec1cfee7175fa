// CToneMgr: the only place tones are made and released. Every Open creates
// a new CTone (out pointer null on failure) that the caller gives back with
// Close. 'hundredths' tells whether the time arguments are hundredths of a
// second (true) or tenths (false, multiplied by 10).
#pragma once

class CTone;

class CToneMgr {
 public:
  static bool OpenSingleContinuous(int freq, int amp, int duration, CTone** out, bool hundredths);
  static bool OpenSingleCadence(int freq, int amp, int on, int off, int repetitions, CTone** out,
                                bool hundredths);
  static bool OpenDualContinuous(int freq1, int amp1, int freq2, int amp2, int duration,
                                 CTone** out, bool hundredths);
  static bool OpenDualCadence(int freq1, int amp1, int freq2, int amp2, int on, int off,
                              int repetitions, CTone** out, bool hundredths);
  static bool OpenDetectableSingleContinuous(int freq, int freqVar, int duration, CTone** out,
                                             bool hundredths);
  static bool OpenDetectableSingleCadence(int freq, int freqVar, int on, int onVar, int off,
                                          int offVar, int repetitions, CTone** out,
                                          bool hundredths);
  static bool OpenDetectableDualContinuous(int freq1, int freq1Var, int freq2, int freq2Var,
                                           int duration, CTone** out, bool hundredths);
  static bool OpenDetectableDualCadence(int freq1, int freq1Var, int freq2, int freq2Var, int on,
                                        int onVar, int off, int offVar, int repetitions,
                                        CTone** out, bool hundredths);
  // '0'..'9', '*', '#', 'a'..'d'.
  static bool OpenDTMF(char digit, CTone** out);
  // A tone of the profile by name (null or empty: the first one).
  static bool Open(const char* name, CTone** out);
  // The profile tone whose ToneChar is c.
  static bool Open(char c, CTone** out);
  // Empty name and true when no tone has that character; name holds 128 bytes.
  static bool GetToneNameFromToneChar(char c, char* name);
  static bool Close(CTone& tone);
};

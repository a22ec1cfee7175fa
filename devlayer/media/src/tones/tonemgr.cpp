// CToneMgr: tones from explicit parameters and from the DTMF keypad.
#include "velim/tonemgr.h"
#include <new>
#include "velim/errors.h"
#include "velim/tone.h"

namespace {

// Tones hold their times in hundredths of a second, while callers may count in tenths: 5 tenths
// become 50. A negative time stays negative, which CToneStream renders as endless.
int Hundredths(int t, bool hundredths) { return hundredths ? t : t * 10; }

// Makes a tone, lets 'set' fill it, and hands it out only when that succeeds.
template <class Set>
bool Make(CTone** out, Set set) {
  *out = nullptr;
  // The nothrow form gives null when memory runs out, so the failure is reported through the error
  // store like the others.
  CTone* tone = new (std::nothrow) CTone;
  if (tone == nullptr) return ERRSTORE(), Err_(1, "Not enough memory to allocate Tone object.");
  // The tone still belongs to this function here, so a refused definition is deleted and out stays
  // null. On success the caller owns the tone and gives it back through Close.
  if (!set(*tone)) {
    delete tone;
    return false;
  }
  *out = tone;
  return true;
}

// One keypad key with its two frequencies in hertz.
struct DtmfKey {
  char key;
  int low;
  int high;
};

// Keys in a row share the low frequency and keys in a column the high one: '5' is 770 with 1336.
// The letters are listed in lower case and compared exactly, so 'A' is not found.
constexpr DtmfKey kDtmf[] = {
    {'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'a', 697, 1633},
    {'4', 770, 1209}, {'5', 770, 1336}, {'6', 770, 1477}, {'b', 770, 1633},
    {'7', 852, 1209}, {'8', 852, 1336}, {'9', 852, 1477}, {'c', 852, 1633},
    {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477}, {'d', 941, 1633},
};

}  // namespace

// The callback runs inside Make before this function returns, so capturing the parameters by
// reference is sound. The same holds for the functions below.
bool CToneMgr::OpenSingleContinuous(int freq, int amp, int duration, CTone** out, bool hundredths) {
  return Make(out, [&](CTone& t) {
    return t.SetSingleContinuous(freq, kToneFreqVarDefault, amp, Hundredths(duration, hundredths));
  });
}

// The caller's on and off times are converted, but the default tolerances are passed as they are.
bool CToneMgr::OpenSingleCadence(int freq, int amp, int on, int off, int repetitions, CTone** out,
                                 bool hundredths) {
  return Make(out, [&](CTone& t) {
    return t.SetSingleCadence(freq, kToneFreqVarDefault, amp, Hundredths(on, hundredths),
                              kToneTimeVarDefault, Hundredths(off, hundredths),
                              kToneTimeVarDefault, repetitions);
  });
}

// The two levels are independent; if either is out of range, the whole tone is refused.
bool CToneMgr::OpenDualContinuous(int freq1, int amp1, int freq2, int amp2, int duration,
                                  CTone** out, bool hundredths) {
  return Make(out, [&](CTone& t) {
    return t.SetDualContinuous(freq1, kToneFreqVarDefault, amp1, freq2, kToneFreqVarDefault, amp2,
                               Hundredths(duration, hundredths));
  });
}

bool CToneMgr::OpenDualCadence(int freq1, int amp1, int freq2, int amp2, int on, int off,
                               int repetitions, CTone** out, bool hundredths) {
  return Make(out, [&](CTone& t) {
    return t.SetDualCadence(freq1, kToneFreqVarDefault, amp1, freq2, kToneFreqVarDefault, amp2,
                            Hundredths(on, hundredths), kToneTimeVarDefault,
                            Hundredths(off, hundredths), kToneTimeVarDefault, repetitions);
  });
}

// Describes a tone to listen for. The caller gives a frequency tolerance in place of a level, and
// the level is passed as 0.
bool CToneMgr::OpenDetectableSingleContinuous(int freq, int freqVar, int duration, CTone** out,
                                              bool hundredths) {
  return Make(out, [&](CTone& t) {
    return t.SetSingleContinuous(freq, freqVar, 0, Hundredths(duration, hundredths));
  });
}

// Here the time tolerances come from the caller too, in the same unit as the times, so all four
// values are converted. An on time of 5 with a tolerance of 1 in tenths becomes 50 and 10.
bool CToneMgr::OpenDetectableSingleCadence(int freq, int freqVar, int on, int onVar, int off,
                                           int offVar, int repetitions, CTone** out,
                                           bool hundredths) {
  return Make(out, [&](CTone& t) {
    return t.SetSingleCadence(freq, freqVar, 0, Hundredths(on, hundredths),
                              Hundredths(onVar, hundredths), Hundredths(off, hundredths),
                              Hundredths(offVar, hundredths), repetitions);
  });
}

// Each frequency has its own tolerance; both levels take the default.
bool CToneMgr::OpenDetectableDualContinuous(int freq1, int freq1Var, int freq2, int freq2Var,
                                            int duration, CTone** out, bool hundredths) {
  return Make(out, [&](CTone& t) {
    return t.SetDualContinuous(freq1, freq1Var, kToneAmpDefault, freq2, freq2Var, kToneAmpDefault,
                               Hundredths(duration, hundredths));
  });
}

// Combines the two tolerances per frequency with converted cadence times and tolerances, and
// default levels.
bool CToneMgr::OpenDetectableDualCadence(int freq1, int freq1Var, int freq2, int freq2Var, int on,
                                         int onVar, int off, int offVar, int repetitions,
                                         CTone** out, bool hundredths) {
  return Make(out, [&](CTone& t) {
    return t.SetDualCadence(freq1, freq1Var, kToneAmpDefault, freq2, freq2Var, kToneAmpDefault,
                            Hundredths(on, hundredths), Hundredths(onVar, hundredths),
                            Hundredths(off, hundredths), Hundredths(offVar, hundredths),
                            repetitions);
  });
}

// Looks the key up and builds a dual tone that plays once. The times are already in hundredths: 20
// is 200 ms of sound and 10 is 100 ms of silence, so digits rendered one after another stay apart.
bool CToneMgr::OpenDTMF(char digit, CTone** out) {
  *out = nullptr;
  for (const DtmfKey& k : kDtmf) {
    if (k.key != digit) continue;
    return Make(out, [&](CTone& t) {
      return t.SetDualCadence(k.low, kToneFreqVarDefault, kToneAmpDefault, k.high,
                              kToneFreqVarDefault, kToneAmpDefault, 20, kToneTimeVarDefault, 10,
                              kToneTimeVarDefault, 1);
    });
  }
  // Reached when no key matched; out is still null from the start. The code is printed in
  // hexadecimal as well, since the character may not be printable.
  return ERRSTORE(), Err_(2, "0x%02x '%c' is not a DTMF digit", static_cast<unsigned char>(digit),
                          digit);
}

// Deletes the object behind the reference, so the tone must have come from new and must not be
// used after the call.
bool CToneMgr::Close(CTone& tone) {
  tone.Reset();
  delete &tone;
  return true;
}

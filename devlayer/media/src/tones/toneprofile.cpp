// CToneMgr: tones defined in the profile (REGID_Tones list), by name or by
// their tone character.
#include <strings.h>
#include <cstdio>
#include <cstring>
#include <new>
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/regid.h"
#include "velim/tone.h"
#include "velim/tonemgr.h"

namespace {

// Size of every text buffer here; ToneStr passes it on as the limit.
constexpr int kNameSize = 128;
#define TONEMGRSTORE() ErrStore("tonemgr", __LINE__)

bool ToneCount(int* count) { return GetProfileRootInt(REGID_ToneCount, count); }

bool ToneInt(int i, REGID id, int* v) { return GetProfileListInt(REGID_Tones, i, id, v); }

// The buffer must hold kNameSize bytes. The needed length is fetched but not handed on.
bool ToneStr(int i, REGID id, char* buffer) {
  int needed = 0;
  return GetProfileListStr(REGID_Tones, i, id, buffer, kNameSize, &needed);
}

// Turns a name into a list index, ignoring case; the first match wins. A null or empty name picks
// index 0, the first definition, without looking at the profile.
bool FindIndex(const char* name, int* index) {
  *index = 0;
  if (name == nullptr || *name == '\0') return true;
  int count = 0;
  if (!ToneCount(&count)) return false;
  for (int i = 0; i < count; ++i) {
    char n[kNameSize] = {};
    // A name that cannot be read ends the search with a failure, even if a later entry would have
    // matched.
    if (!ToneStr(i, REGID_ToneName, n)) return false;
    if (strcasecmp(n, name) == 0) return *index = i, true;
  }
  return TONEMGRSTORE(), Err_(8, "Tone '%s' was not found in the Velim Profile", name);
}

// The values of one profile definition, defaults filled in.
struct ToneDef {
  int type = 0;
  int freq1 = 0, freq2 = 0;
  int amp1 = kToneAmpDefault, amp2 = kToneAmpDefault;
  int freq1Var = kToneFreqVarDefault, freq2Var = kToneFreqVarDefault;
  int on = kToneTimeDefault, off = kToneTimeDefault;
  int onVar = kToneTimeVarDefault, offVar = kToneTimeVarDefault;
  int repetitions = 1;
  bool hasChar = false;
  char toneChar = 0;
  bool buffered = false;
};

// Reads 'id' and keeps the default when the profile holds 0.
bool ReadNonZero(int i, REGID id, int* field) {
  int v = 0;
  if (!ToneInt(i, id, &v)) return false;
  // Zero stands for "not given", so a profile cannot set these fields to 0 explicitly.
  if (v != 0) *field = v;
  return true;
}

// Off time, its tolerance and the repetitions are taken as read, so an off time of 0 is kept. On
// time and its tolerance go through ReadNonZero instead.
bool ReadCadence(int i, ToneDef& d) {
  bool hundredths = false;
  if (!GetProfileListBool(REGID_Tones, i, REGID_ToneTimesAreHundredths, &hundredths) ||
      !ReadNonZero(i, REGID_ToneOnTime, &d.on) || !ReadNonZero(i, REGID_ToneOnTimeVar, &d.onVar) ||
      !ToneInt(i, REGID_ToneOffTime, &d.off) || !ToneInt(i, REGID_ToneOffTimeVar, &d.offVar) ||
      !ToneInt(i, REGID_ToneRepetitions, &d.repetitions))
    return false;
  // The profile counts in tenths of a second unless its flag says hundredths: an off time of 3
  // becomes 30.
  if (!hundredths) {
    d.on *= 10;
    d.onVar *= 10;
    d.off *= 10;
    d.offVar *= 10;
  }
  return true;
}

bool ReadToneChar(int i, ToneDef& d) {
  char text[kNameSize] = {};
  if (!ToneStr(i, REGID_ToneChar, text)) return false;
  // Rejects longer text instead of using its first character. Empty text is allowed and means the
  // tone has no character.
  if (std::strlen(text) > 1)
    return TONEMGRSTORE(), Err_(5, "ToneChar must be 1 character in length. ToneIndex=%d", i);
  d.hasChar = text[0] != '\0';
  d.toneChar = text[0];
  return GetProfileListBool(REGID_Tones, i, REGID_ToneIsBuffered, &d.buffered);
}

// Reads one definition and checks it as it goes. The type comes first because it decides which
// other values are needed.
bool ReadTone(int i, ToneDef& d) {
  if (!ToneInt(i, REGID_ToneType, &d.type)) return false;
  // Relies on the four tone types being numbered in sequence from SingleContinuous to DualCadence.
  if (d.type < TONETYPE_SingleContinuous || d.type > TONETYPE_DualCadence)
    return TONEMGRSTORE(), Err_(4, "Bad tone definition Index=%d ToneType %d is not valid.", i, d.type);
  if (!ReadToneChar(i, d) || !ToneInt(i, REGID_ToneFreq1, &d.freq1)) return false;
  // A frequency has no default, so 0 here means the definition is incomplete.
  if (d.freq1 == 0)
    return TONEMGRSTORE(), Err_(6, "Bad tone definition ToneFreq1 is not found. ToneIndex=%d", i);
  const bool dual = d.type == TONETYPE_DualContinuous || d.type == TONETYPE_DualCadence;
  // For a single tone the second frequency is not read and stays 0.
  if (dual) {
    if (!ToneInt(i, REGID_ToneFreq2, &d.freq2)) return false;
    if (d.freq2 == 0)
      return TONEMGRSTORE(), Err_(7, "Bad tone definition ToneFreq2 is not found. ToneIndex=%d", i);
    if (!ReadNonZero(i, REGID_ToneAmp2, &d.amp2) || !ReadNonZero(i, REGID_ToneFreq2Var, &d.freq2Var))
      return false;
  }
  if (!ReadNonZero(i, REGID_ToneAmp1, &d.amp1) || !ReadNonZero(i, REGID_ToneFreq1Var, &d.freq1Var))
    return false;
  const bool cadence = d.type == TONETYPE_SingleCadence || d.type == TONETYPE_DualCadence;
  if (!cadence) {
    // A continuous tone from the profile has no end; its time values are not even read.
    d.on = kToneNoLimit;
    return true;
  }
  return ReadCadence(i, d);
}

bool Apply(const ToneDef& d, CTone& t) {
  switch (d.type) {
    case TONETYPE_SingleContinuous: return t.SetSingleContinuous(d.freq1, d.freq1Var, d.amp1, d.on);
    case TONETYPE_SingleCadence:
      return t.SetSingleCadence(d.freq1, d.freq1Var, d.amp1, d.on, d.onVar, d.off, d.offVar,
                                d.repetitions);
    case TONETYPE_DualContinuous:
      return t.SetDualContinuous(d.freq1, d.freq1Var, d.amp1, d.freq2, d.freq2Var, d.amp2, d.on);
    // ReadTone has let through just the four known types, so what is left here is a dual cadence.
    default:
      return t.SetDualCadence(d.freq1, d.freq1Var, d.amp1, d.freq2, d.freq2Var, d.amp2, d.on,
                              d.onVar, d.off, d.offVar, d.repetitions);
  }
}

}  // namespace

// Reads and checks the definition before allocating, so an unknown name or bad entry leaves
// nothing to free.
bool CToneMgr::Open(const char* name, CTone** out) {
  *out = nullptr;
  int index = 0;
  ToneDef def;
  if (!FindIndex(name, &index) || !ReadTone(index, def)) return false;
  CTone* tone = new (std::nothrow) CTone;
  if (tone == nullptr) return TONEMGRSTORE(), Err_(1, "Not enough memory to allocate Tone object.");
  // The character must be set after Apply, whose setters reset the tone when a level is refused.
  // SetToneChar has its own check, so a profile that assigns '5' makes the open fail.
  if (!Apply(def, *tone) || (def.hasChar && !tone->SetToneChar(def.toneChar, def.buffered))) {
    Close(*tone);
    return false;
  }
  *out = tone;
  return true;
}

// The name buffer must hold kNameSize bytes. Finding no match is not an error: the result is true
// with an empty name, which the caller has to test.
bool CToneMgr::GetToneNameFromToneChar(char c, char* name) {
  name[0] = '\0';
  int count = 0;
  if (!ToneCount(&count)) return false;
  for (int i = 0; i < count; ++i) {
    char text[kNameSize] = {};
    if (!ToneStr(i, REGID_ToneChar, text)) return false;
    // Case matters here, unlike in the search by name, and the entry must be exactly one character
    // long.
    if (text[0] == c && text[1] == '\0') return ToneStr(i, REGID_ToneName, name);
  }
  return true;
}

bool CToneMgr::Open(char c, CTone** out) {
  *out = nullptr;
  char name[kNameSize] = {};
  if (!GetToneNameFromToneChar(c, name)) return false;
  // Without this test an unassigned character would open the first tone of the profile, since Open
  // takes an empty name as index 0.
  if (name[0] == '\0')
    return TONEMGRSTORE(), Err_(9, "No tone found in the Velim Profile assigned to ToneChar '%c' (0x%x)",
                                c, static_cast<unsigned char>(c));
  return Open(name, out);
}

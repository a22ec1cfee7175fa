/*
 * Tests whether the speech libraries can be brought up and, if they can, writes the profile
 * entries for the OSR technology. DoScan probes first, then has the device entries written and
 * counted, then writes the shared grammar addresses and weights. Each step runs only if the one
 * before it succeeded.
 */
#include "velim/osrvrscanner.h"

#include "osrvrspeechchan.h"
#include "velim/profile.h"
#include "velim/vrshared.h"

namespace {

constexpr TECHTYPE kTech = TECHTYPE_OsrVR;

struct TechString {
  REGID id;
  const char* value;
};
constexpr TechString kStrings[] = {
    {REGID_OsrYesNoGrammar, "builtin:grammar/boolean"},
    {REGID_OsrDigitGrammar, "builtin:grammar/digits?maxlength=1"},
    {REGID_OsrDigitsGrammar, "builtin:grammar/digits"},
    {REGID_OsrIntGrammar, "builtin:grammar/number"},
    {REGID_OsrDateGrammar, "builtin:grammar/date"},
    {REGID_OsrTimeGrammar, "builtin:grammar/time"},
    {REGID_OsrPhonenumGrammar, "builtin:grammar/phone"},
    {REGID_OsrAlphaGrammar, "builtin:grammar/alphanum"},
    {REGID_OsrAlphanumGrammar, "builtin:grammar/alphanum"},
    {REGID_OsrMoneyGrammar, "builtin:grammar/currency"},
    {REGID_OsrAudioFormat, "muLaw"},
    {REGID_OsrWordSpottingMode, "magic_word"},
};

struct TechInt {
  REGID id;
  int value;
};
constexpr TechInt kInts[] = {
    {REGID_OsrDefaultGrammarWeight, 100},
    {REGID_OsrParallelGrammarWeight, 100},
    {REGID_OsrWordSpotGrammarWeight, 1000},
};

}  // namespace

bool COsrVrScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  // Libraries that cannot be used are no scan failure: the result is true with a count of 0, and
  // no profile entry is written.
  if (!IsOsrInstalled()) return true;
  return ProcessMediaDevices(devCount) && WriteCommonRegInfo();
}

// A channel of our own proves the libraries work; they are terminated again
// so that a device opened later initialises them afresh.
bool COsrVrScanner::IsOsrInstalled() {
  if (!COsrVrSpeechChanMgr::Get()) return false;
  COsrVrSpeechChan* channel = COsrVrSpeechChan::Create(nullptr, "muLaw");
  // The channel's destructor still calls both libraries, so it has to run before Release
  // terminates them.
  delete channel;
  COsrVrSpeechChanMgr::Release();
  return channel != nullptr;
}

bool COsrVrScanner::ProcessMediaDevices(int* count) {
  return WriteBargeInRecognisers(*m_pProfile, kTech, "Osr%u", "Open Speech Recognizer VR %u", count);
}

bool COsrVrScanner::WriteCommonRegInfo() {
  CTechProfile& p = *m_pProfile;
  // The first refused write ends the scan with false; the entries written before it stay.
  for (const TechString& s : kStrings)
    if (!p.SetTechStr(kTech, s.id, s.value)) return false;
  for (const TechInt& i : kInts)
    if (!p.SetTechInt(kTech, i.id, i.value)) return false;
  return true;
}

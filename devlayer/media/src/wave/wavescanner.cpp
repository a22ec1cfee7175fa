// CWaveScanner: sound cards from Velim.INI [WaveScanner] or from the wave
// interface's device counts.
#include "velim/wavescanner.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "inikeys/ini_keys.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "wave.h"

namespace {
// Lists wave devices in the profile, each pairing a wave-in id with a wave-out id. DoScan takes
// the pairs from the [WaveScanner] section when that has entries, and otherwise pairs equal ids
// over the driver's device counts. Both ways end in ScanWaveDev, which asks the driver for names
// and stores the ids and texts. Failures are recorded as errors and show in the device count,
// since DoScan itself returns true throughout.
#define SCANSTORE() ErrStore("WaveMediaScanner", __LINE__)
constexpr const ini_key::Section& kEntries = ini_key::WaveScanner;
constexpr UINT kInsaneCount = 64000;

// One side of an entry: a decimal id or "None", blanks before it allowed.
bool ParseSide(std::string text, int* id) {
  // For text that is all blanks the search gives npos, and the erase then empties it; the check
  // below refuses it.
  text.erase(0, text.find_first_not_of(" \t"));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (strcasecmp(text.c_str(), "None") == 0) return *id = kWaveNoDevice, true;
  // Nine digits at most keep the value within an int, 999999999 being the largest. A sign is
  // refused, so "-1" is not an id.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
  *id = std::atoi(text.c_str());
  return true;
}
}  // namespace

bool CWaveScanner::DoScan(int first, int* devCount) {
  *devCount = 0;
  bool found = false;
  // A section with entries settles the matter: neither a bad entry nor a list without devices
  // falls back to the driver's counts.
  if (!ReadIniEntries(first, devCount, &found) || found) return true;
  const UINT ins = waveInGetNumDevs(), outs = waveOutGetNumDevs();
  // Without a section, input n is paired with output n, which works only for equal counts.
  if (ins != outs) {
    SCANSTORE();
    Err_(1, "Number of Wave input devices (%u) different from number of Wave output devices (%u). Add a "
            "[WaveScanner] section to Velim.INI.", ins, outs);
    return true;
  }
  if (ins > kInsaneCount) return SCANSTORE(), Err_(2, "Scan: Insane device count %u Wave devices", ins), true;
  // A failure returns with the count still 0, even if earlier devices were stored.
  for (UINT i = 0; i < ins; ++i)
    if (!ScanWaveDev(first + static_cast<int>(i), static_cast<int>(i), static_cast<int>(i))) return true;
  *devCount = static_cast<int>(ins);
  return true;
}

bool CWaveScanner::ReadIniEntries(int first, int* devCount, bool* found) {
  char keys[64] = {};
  *found = ini_read_section(kEntries, keys, sizeof keys) > 0;
  if (!*found) return true;
  for (int i = 0;; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "WaveDeviceID%d", i);
    const std::string value = ini_read(kEntries, key);
    // Numbering starts at 0 and the first absent or empty key ends the list, so entries after a
    // gap are not read.
    if (value.empty()) return true;
    int in = kWaveNoDevice, out = kWaveNoDevice;
    if (!ParseINIEntry(key, value.c_str(), &in, &out)) return false;
    // An entry with None on both sides uses up its number but no profile index: with entry 1 like
    // that, entries 0 and 2 land at first and first + 1.
    if (in == kWaveNoDevice && out == kWaveNoDevice) continue;
    if (!ScanWaveDev(first + *devCount, in, out)) return *devCount = 0, false;
    ++*devCount;
  }
}

bool CWaveScanner::ParseINIEntry(const char* key, const char* value, int* in, int* out) {
  // The input side comes first, as in "0,None". A second comma stays in the output side, where
  // ParseSide refuses it.
  const char* comma = std::strchr(value, ',');
  if (!comma)
    return SCANSTORE(), Err_(4, "Comma is missing from \"%s\" entry in [%s] section of the %s file.", key,
                             kEntries.section, kEntries.file);
  const std::string inText(value, comma), outText(comma + 1);
  for (const auto& [text, id] : {std::pair{&inText, in}, std::pair{&outText, out}})
    if (!ParseSide(*text, id))
      return SCANSTORE(), Err_(3, "\"%s\" is not a valid [%s] entry in the Velim.INI file.", text->c_str(),
                               kEntries.section);
  return true;
}

bool CWaveScanner::ScanWaveDev(int index, int in, int out) {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE t = TECHTYPE_WaveMedia;
  std::string inName = "No Wave In Device", outName = "No Wave Out Device";
  WAVECAPS caps{};
  // A side set to None gets no id in the profile, and the description keeps the placeholder name.
  if (in != kWaveNoDevice) {
    const MMRESULT r = waveInGetDevCaps(static_cast<UINT>(in), &caps);
    if (r != MMSYSERR_NOERROR)
      return SCANSTORE(), Win32Err_(5, "waveInGetDevCaps(%d) failed with error %d", in, static_cast<int>(r));
    inName = caps.szPname;
    if (!p.SetDevInt(t, index, REGID_WaveInId, in)) return false;
  }
  if (out != kWaveNoDevice) {
    const MMRESULT r = waveOutGetDevCaps(static_cast<UINT>(out), &caps);
    if (r != MMSYSERR_NOERROR)
      return SCANSTORE(), Win32Err_(6, "waveOutGetDevCaps(%d) failed with error %d", out, static_cast<int>(r));
    outName = caps.szPname;
    if (!p.SetDevInt(t, index, REGID_WaveOutId, out)) return false;
  }
  char name[32], description[160];
  // The input id names the device, or the output id when there is no input: "None,2" becomes
  // Wave2.
  std::snprintf(name, sizeof name, "Wave%u", static_cast<unsigned>(in != kWaveNoDevice ? in : out));
  std::snprintf(description, sizeof description, "IN=\"%s\" / OUT=\"%s\"", inName.c_str(), outName.c_str());
  // Each step runs only if the one before it succeeded.
  return p.SetDevStr(t, index, REGID_DevName, name) && p.SetDevStr(t, index, REGID_Description, description) &&
         SetNoListen(p, t, index);
}

// CR4GcTrunkScanner: the voice channel of a DM3 span's time slot. A slot
// whose line device has a voice device fixed to it listens to that one; any
// other takes the first voice channel that listens to no trunk yet.
#include <strings.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "vendor/gc.h"
#include "vendor/srl.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/r4gctrunkscanner.h"

namespace {

// Kept as a macro because __LINE__ must expand where the failure is reported; inside a function it
// would give the same number for each caller.
#define SCANERR() ErrStore("R4GcTrunkScanner", __LINE__)

constexpr int kVoiceNameSize = 4096;
constexpr char kUnknownDevice[] = "Unknown Device";

// The line device's fixed voice device settles in this long.
constexpr DWORD kSettleMs = 1, kReleaseMs = 10;

}  // namespace

// Opens the slot as a Global Call line just long enough to ask for its voice device, then hands
// over to the fixed or the flexible pairing. The caller reads fixed only after a true result, to
// choose the slot's attach settings.
bool CR4GcTrunkScanner::LinkDM3TrunkWithMedia(const char* device, bool* fixed) {
  *fixed = false;
  // For device dtiB1T3 this gives ":N_dtiB1T3", a network device with no protocol or voice part.
  const std::string open = std::string(":N_") + device;
  long line = -1;
  if (gc_OpenEx(&line, open.c_str(), 0, nullptr) != 0) return SCANERR(), ApiErr_(13, ""), false;
  Sleep(kSettleMs);
  int voice = -1;
  const bool hasVoice = gc_GetVoiceH(line, &voice) == 0 && voice >= 0;
  // Copied into a string while the line is still open, so the name outlives gc_Close.
  const std::string voiceName = hasVoice ? ATDV_NAMEP(voice) : "";
  Sleep(kReleaseMs);
  gc_Close(line);
  Sleep(kSettleMs);
  if (!hasVoice) return LinkDM3MediaTrunkPairFlexible(device);
  *fixed = true;
  // The voice library can answer with this placeholder in place of a name, and no profile entry
  // could be matched by it.
  if (voiceName.find(kUnknownDevice) != std::string::npos)
    return SCANERR(), Err_(12, "Internal: Invalid voice device fixed to %s", device), false;
  return LinkDM3MediaTrunkPairFixed(voiceName.c_str(), device);
}

// Finds the profile's voice entry by device name, ignoring case, and ties it and trunk entry
// m_index to each other.
bool CR4GcTrunkScanner::LinkDM3MediaTrunkPairFixed(const char* voice, const char* trunk) {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE v = TECHTYPE_R4DxMedia;
  bool exists = false;
  int count = 0;
  if (!p.CdTech(v) || !p.IdExists(REGID_DevCount, &exists)) return false;
  if (!exists) return SCANERR(), Err_(14, "Error linking %s to %s, no R4DxMedia devices", voice, trunk), false;
  if (!p.GetInt(REGID_DevCount, &count)) return false;
  for (int i = 0; i < count; ++i) {
    int needed = 0;
    // A null buffer of size 0 only asks for the length; the second call below fetches the text.
    if (!p.GetDevStr(v, i, REGID_DialogicDevName, nullptr, 0, &needed)) return false;
    if (needed > kVoiceNameSize)
      return SCANERR(), Err_(15, "LinkDM3Fix: Profile Name for DxMedia %s [%d]  (GcTrunk %s) is too long: %d bytes.",
                             voice, i, trunk, needed), false;
    // One byte more than reported, zero-filled, so strcasecmp finds a terminator.
    std::vector<char> name(static_cast<size_t>(needed) + 1, '\0');
    if (!p.GetDevStr(v, i, REGID_DialogicDevName, name.data(), static_cast<int>(name.size()), &needed)) return false;
    if (strcasecmp(name.data(), voice) != 0) continue;
    int listen = 0;
    if (!p.GetDevInt(v, i, REGID_ListenType, &listen)) return false;
    // The hardware pairing and the profile must agree: a voice device reported as fixed but marked
    // otherwise stops the scan of this slot.
    if (listen != LISTENTYPE_Fixed)
      return SCANERR(), Err_(16, "LinkDM3Fix: %s [%d] is not marked fixed in profile (linking trunk %s).", voice, i,
                             trunk), false;
    return p.SetDevInt(v, i, REGID_FixedListenTechType, TECHTYPE_R4GcTrunk) &&
           p.SetDevInt(v, i, REGID_FixedListenTechIndex, m_index) &&
           SetCanListenTo(p, TECHTYPE_R4GcTrunk, m_index, RESTYPE_Media, v, i) &&
           SetRestrictedListen(p, TECHTYPE_R4GcTrunk, m_index, RESTYPE_Media, v, i);
  }
  // Also reached when the device count is 0, since the loop then never runs.
  return SCANERR(), Err_(17, "Error linking %s to %s, can't find matching voice device in Profile", voice, trunk), false;
}

// Without a free voice channel the trunk stays unpaired.
bool CR4GcTrunkScanner::LinkDM3MediaTrunkPairFlexible(const char*) {
  // A second profile object does the walking, so CdTech and CdDev move its position and leave that
  // of m_pProfile alone.
  CTechProfile voices;
  const TECHTYPE v = TECHTYPE_R4DxMedia;
  bool exists = false;
  int count = 0;
  if (!voices.CdTech(v) || !voices.IdExists(REGID_DevCount, &exists)) return false;
  if (!exists) return true;
  if (!voices.GetInt(REGID_DevCount, &count)) return false;
  for (int i = 0; i < count; ++i) {
    bool restricted = false;
    int tech = -1;
    if (!voices.CdDev(v, i) || !voices.IdExists(REGID_RestrictListenTrunkTechType, &restricted)) return false;
    // A voice entry without this value is passed over; only one that has it, with tech 0, counts
    // as free.
    if (!restricted) continue;
    if (!voices.GetInt(REGID_RestrictListenTrunkTechType, &tech)) return false;
    if (tech != 0) continue;
    // The restriction is written on both sides, voice to trunk and trunk to voice. The nonzero
    // tech on the voice entry is what keeps a later slot from taking it again.
    return SetRestrictedListen(voices, v, i, RESTYPE_Trunk, TECHTYPE_R4GcTrunk, m_index) &&
           SetRestrictedListen(*m_pProfile, TECHTYPE_R4GcTrunk, m_index, RESTYPE_Media, v, i);
  }
  return true;
}

// The macros are this source's own; others in its compiler run define theirs.
#undef SCANERR

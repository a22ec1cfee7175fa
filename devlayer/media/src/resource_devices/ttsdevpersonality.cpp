// CTTSDev: selecting a personality by name from the profile.
#include <strings.h>

#include <vector>

#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/ttsdev.h"

// Turns a personality name into the technology's own index by way of the profile, and has the
// device switch to it. The choice is remembered only when the device accepts it, and from then on
// NeedPersonality lets the other calls through.
#define TTSSTORE() ErrStore("ttsdev", __LINE__)

namespace {
constexpr int kPersonalityNameSize = 4096;
}  // namespace

bool CTTSDev::SetPersonality(const char* name) {
  // After a successful entry every path leaves through OnCommandExit, failures included.
  if (!OnCommandEntry(COMMAND_SetPersonality)) return false;
  int index = 0;
  if (!FindPersonality(name, &index)) return OnCommandExit(false);
  // The wanted personality is already active, so the device is not called and the state is set
  // back to Idle here.
  if (m_bPersonalitySet && index == m_iPersonalityIndex)
    return OnCommandExit(SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  bool ok = DoSetPersonality(index);
  if (ok) {
    m_bPersonalitySet = true;
    m_iPersonalityIndex = index;
  }
  return OnCommandExit(ok);
}

// The first personality of that name (any case) defined for this device's
// technology; an empty name is personality 0.
bool CTTSDev::FindPersonality(const char* name, int* index) {
  *index = 0;
  if (!name || !*name) return true;
  int count = 0;
  if (!GetProfileRootInt(REGID_TtsPersonalityCount, &count)) return false;
  if (count == 0) return TTSSTORE(), Err(10, "No TTS Personalities defined in the Velim Profile");
  std::vector<char> found(kPersonalityNameSize + 1);
  for (int i = 0; i < count; ++i) {
    int needed = 0;
    if (!GetProfileListStr(REGID_TtsPersonalities, i, REGID_PersonalityName, found.data(),
                           static_cast<int>(found.size()), &needed))
      return false;
    // The same name may be listed for several technologies, so a match of the wrong technology
    // does not end the search. The result is the entry's own technology index and not its place in
    // the list: a match at i = 3 whose index is 1 gives 1.
    if (strcasecmp(found.data(), name) != 0) continue;
    int tech = 0;
    if (!GetProfileListInt(REGID_TtsPersonalities, i, REGID_PersonalityTechType, &tech))
      return false;
    if (tech == GetTechType())
      return GetProfileListInt(REGID_TtsPersonalities, i, REGID_PersonalityTechIndex, index);
  }
  return TTSSTORE(), Err(11, "No personality '%s' found for this technology", name);
}

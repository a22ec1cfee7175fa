/*
 * Keeps sets of devices per group and interest and passes multicast events on to them. Subscribe
 * adds a device and starts the source that serves its interest, Broadcast sends an event to each
 * device in the matching set, and Unsubscribe takes a device out of all sets. The maps, made on
 * first use, and the source factory are shared state under s_lock. Other code can get here through
 * the function pointers given to SetDevLink, and Shutdown, registered as a shutdown step, stops
 * the sources and frees the maps.
 */
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <set>
#include <string>

#include "velim/critsec.h"
#include "velim/dev.h"
#include "velim/devlink.h"
#include "velim/errors.h"
#include "velim/layer.h"
#include "velim/multicast.h"

namespace {

#define MCSTORE() ErrStore("MulticastMgr", __LINE__)

using GroupMap = std::map<std::string, std::set<CDev*>>;
using SourceMap = std::map<std::string, CMulticastSource*>;

CStaticCritSec s_lock;
GroupMap* s_groups = nullptr;
SourceMap* s_sources = nullptr;
CMulticastMgr::SourceFactory s_hotswapFactory = nullptr;

// Each map is checked by itself, so a call after a failed second allocation makes just the missing
// one. The caller must hold s_lock.
bool CreateMaps() {
  if (!s_groups) {
    s_groups = new (std::nothrow) GroupMap;
    if (!s_groups) return MCSTORE(), Err_(2, "Error creating MulticastGroupMap");
  }
  if (!s_sources) {
    s_sources = new (std::nothrow) SourceMap;
    if (!s_sources) return MCSTORE(), Err_(4, "Error creating MulticastSourceMap");
  }
  return true;
}

bool CheckText(const char* text, int missingCode, int blankCode, const char* missing, const char* blank) {
  if (!text) return MCSTORE(), Err_(missingCode, "%s", missing);
  if (!*text) return MCSTORE(), Err_(blankCode, "%s", blank);
  return true;
}

bool LoadSource(const char* group, const char* interest) {
  if (std::strcmp(interest, CMulticastMgr::kHotswapInterest) != 0)
    return MCSTORE(), Err_(22, "Multicast Source for group '%s' with interest '%s' does not exist.", group, interest);
  auto it = s_sources->find(interest);
  // One source per interest serves all groups; Start runs again at each further subscription, so a
  // source has to accept that.
  if (it != s_sources->end()) return it->second->Start();
  CMulticastSource* source = s_hotswapFactory ? s_hotswapFactory() : nullptr;
  if (!source) return MCSTORE(), Err_(21, "Could not create CR4HotswapMulticastSource");
  try {
    s_sources->emplace(interest, source);
  } catch (const std::exception&) {
    // The map did not take the pointer, so nothing else would free the source.
    delete source;
    return MCSTORE(), StlErr_(27, "Exception adding source to Source map");
  }
  return source->Start();
}

bool LinkSubscribe(CDev& dev, const char* group, const char* interest) {
  return CMulticastMgr::Subscribe(&dev, group, interest);
}

// An event of another class is no error: isMulticast is false and kind is MULTICAST_Undefined.
bool LinkKind(const CEvent& event, bool* isMulticast, MULTICAST* kind) {
  auto* mc = dynamic_cast<const CMulticastEvent*>(&event);
  *isMulticast = mc != nullptr;
  int type = MULTICAST_Undefined;
  if (mc && !mc->GetType(&type)) return false;
  *kind = static_cast<MULTICAST>(type);
  return true;
}

const bool s_linked = [] {
  DevLink link;
  link.SubscribeMulticast = &LinkSubscribe;
  link.MulticastKind = &LinkKind;
  SetDevLink(link);
  return true;
}();

const ShutdownRegistration s_shutdown(ShutdownStep::DeviceManager, [] { CMulticastMgr::Shutdown(); });

}  // namespace

void CMulticastMgr::SetHotswapSourceFactory(SourceFactory factory) {
  CCritSecLock lock(s_lock);
  s_hotswapFactory = factory;
}

bool CMulticastMgr::Subscribe(CDev* dev, const char* group, const char* interest) {
  if (!dev) return MCSTORE(), Err_(12, "CMulticastMgr::Subscribe, Invalid CDev");
  if (!CheckText(group, 13, 14, "CMulticastMgr::Subscribe, Invalid Group", "CMulticastMgr::Subscribe, Blank Group") ||
      !CheckText(interest, 15, 16, "CMulticastMgr::Subscribe, Invalid Interest",
                 "CMulticastMgr::Subscribe, Blank Interest"))
    return false;
  CCritSecLock lock(s_lock);
  if (!CreateMaps()) return false;
  try {
    (*s_groups)[std::string(group) + "_" + interest].insert(dev);
  } catch (const std::exception&) {
    return MCSTORE(), StlErr_(26, "Exception adding subscriber to Groups map");
  }
  return LoadSource(group, interest);
}

bool CMulticastMgr::Broadcast(const char* group, const char* interest, MULTICAST type, int value) {
  if (!CheckText(group, 7, 8, "CMulticastMgr::Broadcast, Invalid Group", "CMulticastMgr::Broadcast, Blank Group") ||
      !CheckText(interest, 9, 10, "CMulticastMgr::Broadcast, Invalid Interest",
                 "CMulticastMgr::Broadcast, Blank Interest"))
    return false;
  CCritSecLock lock(s_lock);
  if (!CreateMaps()) return false;
  // Must build the same key as Subscribe: group "A" and interest "B" give "A_B". No such set means
  // nobody listens, which counts as success.
  auto it = s_groups->find(std::string(group) + "_" + interest);
  if (it == s_groups->end()) return true;
  bool ok = true;
  for (CDev* dev : it->second) {
    CMulticastEvent event(type, value);
    // One device's failure does not keep the event from the rest; it shows only in the result.
    if (!CDev::StaticOnTechEvent(dev, event)) ok = false;
  }
  return ok;
}

void CMulticastMgr::Unsubscribe(CDev* dev) {
  CCritSecLock lock(s_lock);
  if (!s_groups) return;
  for (auto& [name, subscribers] : *s_groups) subscribers.erase(dev);
}

bool CMulticastMgr::Shutdown() {
  CCritSecLock lock(s_lock);
  if (s_sources) {
    // Stop comes before delete, and both maps end up null so that CreateMaps can build them anew
    // after a shutdown.
    for (auto& [interest, source] : *s_sources) {
      source->Stop();
      delete source;
    }
  }
  delete s_sources;
  s_sources = nullptr;
  delete s_groups;
  s_groups = nullptr;
  return true;
}

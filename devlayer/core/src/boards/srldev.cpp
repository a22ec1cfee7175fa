// Attachments of board objects to vendor handles, and the handler the event
// library calls: one map, one lock over the map and every dispatch.
#include "srldev.h"

#include <cstring>
#include <exception>
#include <map>
#include <new>

#include "srlbinding.h"
#include "srldispatch.h"
#include "velim/critsec.h"
#include "velim/layer.h"

namespace {

#define R4ERR() ErrStore("r4srldev", __LINE__)

CStaticCritSec s_mapLock;
// Created by the first Attach and deleted by the Detach that removes the last record, so null
// simply means that nothing is attached.
SrlHandleMap* s_srlMap = nullptr;

SrlHandleMap* Map() {
  if (!s_srlMap) {
    s_srlMap = new (std::nothrow) SrlHandleMap;
    if (!s_srlMap) R4ERR(), StlErr_(1, "new MAPHTOSRLNOTDATA failed");
  }
  return s_srlMap;
}

}  // namespace

CR4SrlDev::~CR4SrlDev() { Detach(); }

bool CR4SrlDev::Attach(Callback callback, void* user, int handle, const int* types, int count) {
  if (count > kMaxEventTypes)
    return R4ERR(), Err_(20, "EventCount(%d) > MAX_SRL_EVENTS(%d)", count, kMaxEventTypes);
  bool known = false;
  {
    CCritSecLock lock(s_mapLock);
    SrlHandleMap* map = Map();
    if (!map) return R4ERR(), Err_(7, "Internal: no map for SRL devices");
    try {
      // Must be read before the emplace, which would make the count at least 1 and so keep the
      // vendor handler from being enabled for a new handle.
      known = map->count(handle) > 0;
      SrlNotify record{this, {}, count > 0 ? count : 0};
      if (count > 0) std::memcpy(record.types, types, count * sizeof(int));
      map->emplace(handle, record);
    } catch (const std::exception&) {
      return R4ERR(), StlErr_(8, "Exception thrown accessing map");
    }
    m_user = user;
    m_callback = callback;
    m_handle = handle;
    m_typeCount = count;
  }
  if (known) return true;
  if (SrlEnableHandler(handle, &CR4SrlDev::EventHandler) == -1) return R4ERR(), ApiErr_(4, "");
  return true;
}

bool CR4SrlDev::Detach() {
  // A handle of -1 marks an unattached object, so the destructor's call after an explicit Detach
  // does nothing.
  if (m_handle == -1) return true;
  m_callback = nullptr;
  bool others = false;
  {
    CCritSecLock lock(s_mapLock);
    if (!s_srlMap) return R4ERR(), Err_(11, "Internal: no map for SRL devices");
    try {
      auto [first, last] = s_srlMap->equal_range(m_handle);
      for (auto it = first; it != last; ++it)
        if (it->second.dev == this) {
          s_srlMap->erase(it);
          // The erase invalidates the iterator, so the loop has to stop here instead of advancing
          // it.
          break;
        }
      // With two attachments on handle 7, the first Detach still counts 1 and leaves the vendor
      // handler enabled; the second counts 0 and disables it.
      others = s_srlMap->count(m_handle) > 0;
      if (s_srlMap->empty()) {
        delete s_srlMap;
        s_srlMap = nullptr;
      }
    } catch (const std::exception&) {
      return R4ERR(), StlErr_(12, "Exception thrown accessing map");
    }
  }
  if (!others && SrlDisableHandler(m_handle, &CR4SrlDev::EventHandler) == -1) return R4ERR(), ApiErr_(9, "");
  m_handle = -1;
  return true;
}

long CR4SrlDev::EventHandler() {
  // Held across the callbacks too, so a Detach on another thread waits for a running dispatch
  // before it removes its record. Slow callbacks therefore also delay Attach and Detach for other
  // handles.
  CCritSecLock lock(s_mapLock);
  if (VendorEventHook hook = GetVendorEventHook()) hook();
  int handle = static_cast<int>(SrlEventDevice());
  try {
    // An event can still arrive after its last attachment has gone, when the map may be null; it
    // is reported and dropped.
    if (!s_srlMap || s_srlMap->count(handle) == 0) {
      R4ERR();
      Warn_(18, "Event 0x%x for unknown device handle %d\n", static_cast<unsigned>(SrlEventType()), handle);
      return 0;
    }
    auto [first, last] = s_srlMap->equal_range(handle);
    for (auto it = first; it != last; ++it) {
      if (!it->second.dev) {
        R4ERR(), Err_(19, "EventHandler: pSrlDev=NULL\n");
        continue;
      }
      SrlDispatch::ToAttachment(it->second);
    }
  } catch (const std::exception&) {
    R4ERR(), StlErr_(3, "Exception thrown");
  }
  return 0;
}

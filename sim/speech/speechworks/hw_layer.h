// What the three simulated hardware layers share: the check of the caller's
// channel block, a layer's callback, and the object each layer keeps in its
// own field of the block.
#pragma once
#include <map>
#include <memory>
#include <mutex>

#include "speech/althw.h"

namespace altsim {

// The layer's object behind one field of channel blocks; a block holds one of
// each layer at most.
template <class Object>
class Layer {
 public:
  explicit Layer(void* ALThwData::*field) : m_field(field) {}

  static bool Usable(const ALThwData* hw) { return hw && hw->size == sizeof(ALThwData); }

  ALThwResult Create(ALThwData* hw) {
    if (!Usable(hw)) return ALThw_ERROR_BAD_PARM;
    std::lock_guard guard(m_lock);
    if (hw->*m_field) return ALThw_ERROR_BUSY;
    auto object = std::make_unique<Object>();
    hw->*m_field = object.get();
    m_objects[object.get()] = std::move(object);
    return ALThw_RESULT_SUCCESS;
  }

  ALThwResult Destroy(ALThwData* hw) {
    if (!Usable(hw)) return ALThw_ERROR_BAD_PARM;
    std::lock_guard guard(m_lock);
    if (!m_objects.erase(hw->*m_field)) return ALThw_ERROR_BAD_PARM;
    hw->*m_field = nullptr;
    return ALThw_RESULT_SUCCESS;
  }

  // Runs 'job' on the block's object under the layer's lock; BAD_PARM for a
  // block without one.
  template <class Job>
  ALThwResult With(ALThwData* hw, Job job) {
    if (!Usable(hw)) return ALThw_ERROR_BAD_PARM;
    std::unique_lock guard(m_lock);
    auto it = m_objects.find(hw->*m_field);
    if (it == m_objects.end()) return ALThw_ERROR_BAD_PARM;
    return job(*it->second, guard);
  }

 private:
  void* ALThwData::*m_field;
  std::mutex m_lock;
  std::map<void*, std::unique_ptr<Object>> m_objects;
};

// A layer object's callback, told outside the layer's lock.
struct Callback {
  ALThwEventInfo info{nullptr, nullptr};

  ALThwResult Set(const ALThwEventInfo* to) {
    if (!to) return ALThw_ERROR_BAD_PARM;
    info = *to;
    return ALThw_RESULT_SUCCESS;
  }
  ALThwResult Get(ALThwEventInfo* to) const {
    if (!to) return ALThw_ERROR_BAD_PARM;
    *to = info;
    return ALThw_RESULT_SUCCESS;
  }
  void Tell(std::unique_lock<std::mutex>& guard, int event, void* data) const {
    const ALThwEventInfo told = info;
    guard.unlock();
    if (told.callback) told.callback(event, data, told.puserdata);
  }
};

}  // namespace altsim

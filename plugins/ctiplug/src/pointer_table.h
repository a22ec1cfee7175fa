// An ordered map from a signed key to a pointer, whose entries may hold
// null; freed slots are reused by their owners.
#pragma once
#include <cstdint>
#include <map>

namespace cti {

template <class T>
class TPointerTable {
 public:
  virtual ~TPointerTable() = default;
  // Removes every entry, freeing nothing it points to.
  virtual void Clear() { map_.clear(); }
  std::int32_t Add(T* p) {
    std::int32_t key = map_.empty() ? 0 : map_.rbegin()->first + 1;
    map_[key] = p;
    return key;
  }
  void Set(std::int32_t key, T* p) { map_[key] = p; }
  T* Get(std::int32_t key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }
  void Erase(std::int32_t key) { map_.erase(key); }
  std::int32_t Count() const { return static_cast<std::int32_t>(map_.size()); }
  // Stores p under the first key holding null, else under a new key.
  std::int32_t Place(T* p) {
    for (auto& [key, value] : map_)
      if (!value) {
        value = p;
        return key;
      }
    return Add(p);
  }
  auto begin() { return map_.begin(); }
  auto end() { return map_.end(); }

 private:
  std::map<std::int32_t, T*> map_;
};

}  // namespace cti

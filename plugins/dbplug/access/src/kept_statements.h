// The statements a connection keeps prepared, found by their text: the most
// recently run first, the least recently run dropped when there are too many.
#pragma once
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <utility>

namespace dal {

template <class Handle>
class KeptStatements {
 public:
  static constexpr std::size_t kMax = 16;

  // The handle kept for the text, now the most recent; null when none is.
  Handle* Find(const std::u16string& sql) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->first != sql) continue;
      kept_.splice(kept_.begin(), kept_, it);
      return &kept_.front().second;
    }
    return nullptr;
  }
  // Keeps a handle as the most recent; the one that had to go, if any.
  std::optional<Handle> Add(const std::u16string& sql, Handle h) {
    kept_.emplace_front(sql, std::move(h));
    if (kept_.size() <= kMax) return std::nullopt;
    Handle old = std::move(kept_.back().second);
    kept_.pop_back();
    return old;
  }
  // Forgets the text's handle and gives it back.
  std::optional<Handle> Remove(const std::u16string& sql) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->first != sql) continue;
      Handle h = std::move(it->second);
      kept_.erase(it);
      return h;
    }
    return std::nullopt;
  }
  template <class Release>
  void Clear(Release release) {
    for (auto& [sql, h] : kept_) release(h);
    kept_.clear();
  }

 private:
  std::list<std::pair<std::u16string, Handle>> kept_;
};

}  // namespace dal

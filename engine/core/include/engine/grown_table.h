// A table of entries 0 to size()-1 sized by a setting, which costs nothing
// until a program uses it: the room for all entries is taken when the first
// is made (so a size that can never be had fails there), and an entry is made
// only when first used, with those below it, so the pages of entries never
// used are never touched. Entries stay where they are while others are made:
// a reference to one stays good. An entry not made yet reads as a fresh T
// (free, empty, zero).
#pragma once
#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

template <class T>
class GrownTable {
 public:
  // Entries 0 to count-1, none made and no room taken yet.
  void open(std::size_t count) {
    records_ = {};
    count_ = count;
  }
  void close() {
    records_ = {};
    count_ = 0;
  }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Takes the room for all entries if not yet taken; false when it cannot
  // be had. Call it before making an entry, which otherwise throws then.
  bool room() {
    try {
      records_.reserve(count_);
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    return true;
  }

  // The entry i < size(), made (with those below it) when first asked for.
  T& operator[](std::size_t i) { return *make(i, 1); }
  // Entries first to first+n-1 (within size()), made, as one run.
  T* make(std::size_t first, std::size_t n) {
    if (first + n > records_.size()) {
      records_.reserve(count_);
      records_.resize(first + n);
    }
    return records_.data() + first;
  }
  // The entry i when it was made, else null.
  T* find(std::size_t i) { return i < records_.size() ? &records_[i] : nullptr; }
  const T* find(std::size_t i) const { return i < records_.size() ? &records_[i] : nullptr; }

  // The entries made, lowest first: 0 to made()-1. Loops over entries that
  // may hold something need go no further.
  std::size_t made() const { return records_.size(); }
  auto begin() { return records_.begin(); }
  auto end() { return records_.end(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

  // The lowest entry that is free, a fresh T being free; size() when none.
  template <class IsFree>
  std::size_t first_free(IsFree isFree) const {
    for (std::size_t i = 0; i < records_.size(); ++i)
      if (isFree(records_[i])) return i;
    return records_.size() < count_ ? records_.size() : count_;
  }

 private:
  std::vector<T> records_;
  std::size_t count_ = 0;
};

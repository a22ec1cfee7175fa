// A module's records for the task slots ([Task] MaxCount of them), made when
// a slot is first used (with those below it: tasks are numbered from 0 as
// they are made), so an engine set up for many tasks costs only the records
// of the tasks that ran. Records stay where they are while others are made,
// so a reference to one stays good.
#pragma once
#include <cstddef>
#include <deque>

template <class T>
class TaskSlots {
 public:
  // Slots 0 to count-1, none made yet.
  void open(int count) {
    records_.clear();
    count_ = count > 0 ? count : 0;
  }
  void close() { open(0); }
  bool valid(int n) const { return n >= 0 && n < count_; }
  // The record of a valid slot, made when first asked for.
  T& operator[](int n) {
    std::size_t i = static_cast<std::size_t>(n);
    if (n >= 0 && i >= records_.size()) records_.resize(i + 1);
    return records_[i];
  }
  // The record of a slot when it was made, else null.
  T* find(int n) {
    return n >= 0 && static_cast<std::size_t>(n) < records_.size() ? &records_[static_cast<std::size_t>(n)] : nullptr;
  }
  // Slots whose records were made, lowest first: 0 to made()-1.
  int made() const { return static_cast<int>(records_.size()); }

 private:
  std::deque<T> records_;
  int count_ = 0;
};

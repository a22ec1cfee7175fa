// Environment entries and groups, convertible to and from an environment
// block ("NAME=value\0...\0\0").
#pragma once
#include <string>
#include <vector>

namespace wb {

class CEnvironment {
 public:
  CEnvironment() = default;
  CEnvironment(std::u16string name, std::u16string value)
      : name_(std::move(name)), value_(std::move(value)) {}
  const std::u16string& name() const { return name_; }
  const std::u16string& value() const { return value_; }
  std::u16string Text() const { return name_ + u"=" + value_; }

 private:
  std::u16string name_, value_;
};

class CEnvironmentGroup : public CEnvironment {
 public:
  CEnvironmentGroup() = default;
  // Entries of a block: each string up to its first "=" is the name, the
  // rest the value; the walk stops at an empty string, at a string without
  // "=" (dropped with all after it) or at the block's end.
  static CEnvironmentGroup FromBlock(std::u16string_view block);

  void Add(CEnvironment entry) { entries_.push_back(std::move(entry)); }
  const std::vector<CEnvironment>& entries() const { return entries_; }
  // Characters of the block, its closing NUL included: 1 for an empty group.
  std::size_t BlockSize() const;
  std::u16string Block() const;

 private:
  std::vector<CEnvironment> entries_;
};

}  // namespace wb

// A network variable: a named array of texts, elements 1 to its upper bound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hub {

class NetVariable {
 public:
  NetVariable(std::u16string name, std::uint32_t count) : name_(std::move(name)), values_(count) {}

  const std::u16string& Name() const { return name_; }
  std::uint32_t UpperBound() const { return static_cast<std::uint32_t>(values_.size()); }
  // False for index 0 or above the upper bound.
  bool SetValue(const std::u16string& text, std::uint32_t index);
  bool GetValue(std::u16string* text, std::uint32_t index) const;
  void SetAll(const std::u16string& text);

 private:
  std::u16string name_;
  std::vector<std::u16string> values_;
};

}  // namespace hub

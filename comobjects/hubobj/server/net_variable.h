// A network variable: a named array of texts, elements 1 to its upper bound.
// Elements set together share one copy of their text; the variable knows the
// bytes it holds, each distinct text counted once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace hub {

class NetVariable {
 public:
  using Text = std::shared_ptr<const std::u16string>;

  NetVariable(std::u16string name, std::uint32_t count);

  const std::u16string& Name() const { return name_; }
  std::uint32_t UpperBound() const { return static_cast<std::uint32_t>(values_.size()); }
  // False for index 0 or above the upper bound.
  bool SetValue(Text text, std::uint32_t index);
  bool GetValue(std::u16string* text, std::uint32_t index) const;
  void SetAll(Text text);

  // Bytes held: the element slots, the name and each distinct text once.
  std::size_t Bytes() const;
  // What Bytes would be with element 'index' set to a text of 'units' units.
  std::size_t BytesWith(std::uint32_t index, std::size_t units) const;
  // Bytes of a variable of 'count' elements all holding a text of 'units' units.
  static std::size_t BytesOf(const std::u16string& name, std::uint32_t count, std::size_t units);

 private:
  void Use(const Text& t);
  void Release(const Text& t);

  std::u16string name_;
  std::vector<Text> values_;
  std::unordered_map<const std::u16string*, std::uint32_t> uses_;   // distinct texts held
  std::size_t textBytes_ = 0;
};

}  // namespace hub

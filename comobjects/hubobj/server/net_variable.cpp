/*
 * Stores elements as shared pointers and counts how many elements point at each string object. Use
 * and Release keep uses_ and textBytes_ in step with values_, so Bytes needs no walk over the
 * elements. Equal texts in separate objects are counted separately, as the pointer is the key.
 */
#include "net_variable.h"

namespace hub {
namespace {

const NetVariable::Text& Empty() {
  static const NetVariable::Text empty = std::make_shared<const std::u16string>();
  return empty;
}

std::size_t TextBytes(std::size_t units) { return units * sizeof(char16_t); }

}  // namespace

NetVariable::NetVariable(std::u16string name, std::uint32_t count)
    : name_(std::move(name)), values_(count, Empty()) {}

void NetVariable::Use(const Text& t) {
  if (uses_[t.get()]++ == 0) textBytes_ += TextBytes(t->size());
}

void NetVariable::Release(const Text& t) {
  auto it = uses_.find(t.get());
  // Elements still holding the initial empty text were never counted, so there is nothing to give
  // back.
  if (it == uses_.end()) return;
  if (--it->second == 0) {
    textBytes_ -= TextBytes(t->size());
    uses_.erase(it);
  }
}

bool NetVariable::SetValue(Text text, std::uint32_t index) {
  if (index == 0 || index > UpperBound()) return false;
  Text& slot = values_[index - 1];
  // Must come before the assignment, while the slot still holds the old text.
  Release(slot);
  slot = std::move(text);
  Use(slot);
  return true;
}

bool NetVariable::GetValue(std::u16string* text, std::uint32_t index) const {
  if (index == 0 || index > UpperBound()) return false;
  *text = *values_[index - 1];
  return true;
}

void NetVariable::SetAll(Text text) {
  uses_.clear();
  textBytes_ = 0;
  for (Text& v : values_) v = text;
  if (!values_.empty()) {
    // Three elements set to a 10-unit text give one entry with 3 uses and 20 bytes.
    uses_[text.get()] = UpperBound();
    textBytes_ = TextBytes(text->size());
  }
}

std::size_t NetVariable::BytesOf(const std::u16string& name, std::uint32_t count, std::size_t units) {
  return sizeof(NetVariable) + TextBytes(name.size()) + count * sizeof(Text) + TextBytes(units);
}

std::size_t NetVariable::Bytes() const {
  return sizeof(NetVariable) + TextBytes(name_.size()) + values_.size() * sizeof(Text) + textBytes_;
}

std::size_t NetVariable::BytesWith(std::uint32_t index, std::size_t units) const {
  std::size_t bytes = Bytes() + TextBytes(units);
  if (index == 0 || index > UpperBound()) return bytes;
  auto it = uses_.find(values_[index - 1].get());
  // The old text's bytes are saved only if this element is its last user.
  if (it != uses_.end() && it->second == 1) bytes -= TextBytes(values_[index - 1]->size());
  return bytes;
}

}  // namespace hub

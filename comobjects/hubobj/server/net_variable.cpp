#include "net_variable.h"

namespace hub {

bool NetVariable::SetValue(const std::u16string& text, std::uint32_t index) {
  if (index == 0 || index > UpperBound()) return false;
  values_[index - 1] = text;
  return true;
}

bool NetVariable::GetValue(std::u16string* text, std::uint32_t index) const {
  if (index == 0 || index > UpperBound()) return false;
  *text = values_[index - 1];
  return true;
}

void NetVariable::SetAll(const std::u16string& text) {
  for (std::u16string& v : values_) v = text;
}

}  // namespace hub

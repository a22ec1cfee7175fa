// Wide texts of the OpenSpeech libraries and their parameters.
#pragma once
#include <map>
#include <string>

namespace osrsim {

std::u16string Wide(const char16_t* text);
std::u16string Wide(const std::string& utf8);
std::string Narrow(const std::u16string& text);

// Named parameters with wide values; reading one copies it into the caller's
// buffer of *len characters, or reports the length needed.
class Parameters {
 public:
  explicit Parameters(std::map<std::u16string, std::u16string> defaults) : m_values(std::move(defaults)) {}
  void Set(const char16_t* name, const char16_t* value) { m_values[Wide(name)] = Wide(value); }
  bool Has(const char16_t* name) const { return m_values.count(Wide(name)) != 0; }
  // 0 when copied; 1 when the buffer is too small (*len is then the length
  // needed, terminator included); -1 for an unknown name.
  int Get(const char16_t* name, char16_t* value, unsigned int* len) const;
  int Number(const std::u16string& name) const;

 private:
  std::map<std::u16string, std::u16string> m_values;
};

}  // namespace osrsim

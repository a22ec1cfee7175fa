/*
 * Converts between the libraries' UTF-16 texts and UTF-8 strings, and reads parameters as text or
 * number. Set and Has pass names through Wide, so a null name becomes the empty key.
 */
#include "osr_text.h"

#include <cstdlib>

namespace osrsim {

std::u16string Wide(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// ASCII and Latin-1 pass; the results hold no other characters.
std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = utf8[i];
    if (c < 0x80 || i + 1 == utf8.size()) {
      out += static_cast<char16_t>(c);
    } else if ((c & 0xE0) == 0xC0) {
      // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9, and ++i skips the second byte.
      out += static_cast<char16_t>(((c & 0x1F) << 6) | (utf8[++i] & 0x3F));
    } else {
      out += u'?';
    }
  }
  return out;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += '?';
    }
  }
  return out;
}

int Parameters::Get(const char16_t* name, char16_t* value, unsigned int* len) const {
  auto it = m_values.find(Wide(name));
  if (it == m_values.end()) return -1;
  const unsigned int needed = static_cast<unsigned int>(it->second.size() + 1);
  // A null value asks for the length: "400" needs 4 with its terminator.
  if (!value || *len < needed) {
    *len = needed;
    return 1;
  }
  std::copy(it->second.begin(), it->second.end(), value);
  value[it->second.size()] = u'\0';
  *len = needed;
  return 0;
}

int Parameters::Number(const std::u16string& name) const {
  auto it = m_values.find(name);
  // An unknown name and a text without leading digits both read as 0.
  return it == m_values.end() ? 0 : std::atoi(Narrow(it->second).c_str());
}

}  // namespace osrsim

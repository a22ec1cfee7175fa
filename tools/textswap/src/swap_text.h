// Case-blind replacement in a text held in memory: every occurrence of the
// search text, left to right and not overlapping, in a lower-case copy; the
// text between occurrences is kept as it was.
#pragma once
#include <string>

namespace textswap {

template <class S>
struct Swapped {
  S text;
  int count = 0;
};

// 'low' and 'key' are the lower-case copies of the text and the search
// text, of the same lengths as those.
template <class S>
Swapped<S> replace_all(const S& text, const S& low, const S& key, const S& replacement) {
  Swapped<S> out;
  std::size_t from = 0;
  for (std::size_t at; !key.empty() && (at = low.find(key, from)) != S::npos; from = at + key.size()) {
    out.text.append(text, from, at - from);
    out.text += replacement;
    ++out.count;
  }
  out.text.append(text, from, S::npos);
  return out;
}

// 8-bit text: letters A to Z fold.
Swapped<std::string> replace_8bit(const std::string& text, const std::string& search, const std::string& replacement);
// UTF-16 text: the folding of the system's lower-case function.
Swapped<std::u16string> replace_16bit(const std::u16string& text, const std::u16string& search,
                                      const std::u16string& replacement);

}  // namespace textswap

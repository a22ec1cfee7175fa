#include "qelwords/language_words.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kx/builtins.h"

namespace qelwords {
namespace {

struct Word {
  std::string_view name;
  bool dollar;
};

constexpr Word kKeywordWords[] = {
#define QEL_KEYWORD(name, token, kind, dollar) {#name, dollar},
#include "qelwords/keywords.inc"
#undef QEL_KEYWORD
};

// Words of the language are ASCII: a wider character makes no word.
bool ToAscii(std::u16string_view word, std::string& out) {
  out.clear();
  for (char16_t c : word) {
    if (c > 0x7F) return false;
    out += static_cast<char>(c);
  }
  return true;
}

// The builtin names sorted once, so colouring a line looks each word up in
// a few comparisons.
const std::vector<std::string_view>& SortedBuiltinNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const kx::BuiltinName& b : kx::kBuiltinNames) v.emplace_back(b.name);
    std::sort(v.begin(), v.end());
    return v;
  }();
  return names;
}

}  // namespace

bool IsKeyword(std::u16string_view word) {
  std::string text;
  if (!ToAscii(word, text)) return false;
  std::string_view name = text;
  const bool dollar = !name.empty() && name.front() == '$';
  if (dollar) name.remove_prefix(1);
  if (!dollar && name == kIncludeWord) return true;
  return std::any_of(std::begin(kKeywordWords), std::end(kKeywordWords),
                     [&](const Word& k) { return (!dollar || k.dollar) && k.name == name; });
}

bool IsBuiltinFunction(std::u16string_view word) {
  std::string text;
  if (!ToAscii(word, text)) return false;
  const std::vector<std::string_view>& names = SortedBuiltinNames();
  return std::binary_search(names.begin(), names.end(), std::string_view(text));
}

}  // namespace qelwords

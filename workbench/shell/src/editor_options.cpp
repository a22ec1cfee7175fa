/*
 * Helps the editor options dialog with its range message and its font choice.
 */
#include "wbshell/editor_options.h"

#include "platform/text.h"

namespace wb {

std::string RangeMessage(const IntRange& range) {
  return plat::Format("Please enter an integer between %d and %d.", range.low, range.high);
}

// Matches by prefix in any case, so "cour" selects "Courier New". Without a match the first font
// is chosen; -1 means an empty list.
int FontIndex(const std::vector<std::string>& fonts, const std::string& name) {
  if (fonts.empty()) return -1;
  std::string prefix = plat::Lower(name);
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (plat::Lower(fonts[i]).compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  return 0;
}

}  // namespace wb

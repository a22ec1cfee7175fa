// The "Editor Options" values: the ranges the dialog accepts and the font
// entry it starts on.
#pragma once
#include <string>
#include <vector>

namespace wb {

struct IntRange {
  int low, high;
  bool Holds(int value) const { return value >= low && value <= high; }
};
constexpr IntRange kTabSizeRange{1, 64};
constexpr IntRange kFontSizeRange{8, 72};

// The standard range message: "Please enter an integer between 1 and 64.".
std::string RangeMessage(const IntRange& range);

// The first font whose name starts with 'name' (any case), else the first
// entry; -1 for an empty list.
int FontIndex(const std::vector<std::string>& fonts, const std::string& name);

}  // namespace wb

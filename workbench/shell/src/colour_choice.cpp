/*
 * Holds the state behind a colour selection: a working copy of the text colours, the selected
 * category and that category's current pair. Selecting a category loads the pair, each choice
 * changes one half and stores it back, and the caller's colours change only in Apply.
 */
#include "wbshell/colour_choice.h"

namespace wb {

// Values are 0x00BBGGRR, so 0x0000FF is red. List positions index this table, so its order must
// match what the callers show.
const NamedColour kColourNames[kNamedColours] = {
    {"Black", 0x000000},      {"White", 0xFFFFFF},      {"Gray", 0x969696},       {"Light Gray", 0xC8C8C8},
    {"Red", 0x0000FF},        {"Green", 0x00FF00},      {"Blue", 0xFF0000},       {"Cyan", 0xFFFF00},
    {"Yellow", 0x00FFFF},     {"Magenta", 0xFF00FF},    {"Dark Gray", 0x505050},  {"Dark Red", 0x00007F},
    {"Dark Green", 0x007F00}, {"Dark Blue", 0x7F0000},  {"Dark Cyan", 0x7F7F00},  {"Dark Yellow", 0x007F7F},
    {"Dark Magenta", 0x7F007F}, {"Pale Brown", 0xA2DDFD}, {"Pale Green", 0x8CFED2}, {"Custom...", 0x969696},
};

// Rows are not in TextKind order, so colours are looked up through the row's kind, never its
// index. WhiteSpace and Other have no row.
const ColourCategory kCategories[kColourCategories] = {
    {"Keywords", "if endif while return", TextKind::Keyword},
    {"Functions", "TrunkWaitCall()", TextKind::Function},
    {"Dollar Keywords", "$if $endif", TextKind::DollarKeyword},
    {"Symbols", "() < > + - * / >= <>", TextKind::Symbol},
    {"Integers", "4373 221 0", TextKind::Integer},
    {"Strings", "\"This is a string.\"", TextKind::String},
    {"Comments", "# This is a comment.", TextKind::Comment},
    {"Identifiers", "variable names", TextKind::Identifier},
    {"Errors", "\"missing quotes.", TextKind::Invalid},
    {"Next Line", "Next line to execute", TextKind::NextLine},
    {"Cursor Line", "Breakpoint-able line", TextKind::CursorLine},
    {"Left Margin", "", TextKind::Margin},
};

int NamedColourIndex(ColorRef value) {
  // The search stops before the custom entry, whose value equals Gray's: 0x969696 gives 2, and an
  // unnamed value gives kCustomColour.
  for (int i = 0; i < kCustomColour; ++i)
    if (kColourNames[i].value == value) return i;
  return kCustomColour;
}

ColourChoice::ColourChoice(const TextColors& colours, ColorRef windowColour)
    : colours_(colours), window_(windowColour) {
  SelectCategory(0);
}

void ColourChoice::SelectCategory(int category) {
  if (category < 0 || category >= kColourCategories) return;
  category_ = category;
  current_ = colours_[kCategories[category].kind];
}

// Position 0 stands for the window colour, which shifts the named colours by one: Red, index 4, is
// position 5. A named colour equal to the window colour also reports 0.
int ColourChoice::backgroundPosition() const {
  if (current_.back == window_) return 0;
  return NamedColourIndex(current_.back) + 1;
}

void ColourChoice::ChooseForeground(int position, std::optional<ColorRef> custom) {
  applyEnabled_ = true;
  if (position < 0 || position >= kNamedColours) return;
  if (position == kCustomColour) {
    if (!custom) return;
    current_.fore = *custom;
  } else {
    current_.fore = kColourNames[position].value;
  }
  Store();
}

void ColourChoice::ChooseBackground(int position, std::optional<ColorRef> custom) {
  applyEnabled_ = true;
  // The upper bound is inclusive because of the extra window entry at 0.
  if (position < 0 || position > kNamedColours) return;
  if (position == 0) {
    current_.back = window_;
  } else if (position - 1 == kCustomColour) {
    if (!custom) return;
    current_.back = *custom;
  } else {
    current_.back = kColourNames[position - 1].value;
  }
  Store();
}

void ColourChoice::Defaults() {
  applyEnabled_ = true;
  colours_ = TextColors::Defaults(window_);
  // Reloads current_ from the new defaults; otherwise the next choice would store the old pair's
  // other half.
  SelectCategory(category_);
}

void ColourChoice::Apply(TextColors& target) {
  target = colours_;
  applyEnabled_ = false;
}

void ColourChoice::Store() { colours_[kCategories[category_].kind] = current_; }

}  // namespace wb

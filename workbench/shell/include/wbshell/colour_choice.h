// What the "Text Colors" dialog edits: a working copy of the text colours,
// the twelve categories with their sample texts, the twenty named colours,
// and which list entries show a category's colours. The dialog's widgets
// only draw this state and pass the user's choices in.
#pragma once
#include <optional>
#include <string>

#include "wbshell/text_colors.h"

namespace wb {

struct NamedColour {
  const char* name;
  ColorRef value;
};
constexpr int kNamedColours = 20;
constexpr int kCustomColour = kNamedColours - 1;  // "Custom...", the last entry
extern const NamedColour kColourNames[kNamedColours];

struct ColourCategory {
  const char* name;
  const char* sample;
  TextKind kind;
};
constexpr int kColourCategories = 12;
constexpr int kLeftMargin = 11;
extern const ColourCategory kCategories[kColourCategories];

// The first named colour equal to the value, "Custom..." when none is.
int NamedColourIndex(ColorRef value);

class ColourChoice {
 public:
  ColourChoice(const TextColors& colours, ColorRef windowColour);

  // Selecting a category: its colours become the current ones.
  void SelectCategory(int category);
  int category() const { return category_; }
  bool foregroundShown() const { return category_ != kLeftMargin; }
  // Positions in the two lists: the foreground list holds the named colours,
  // the background list "Default" first and then the named colours.
  int foregroundPosition() const { return NamedColourIndex(current_.fore); }
  int backgroundPosition() const;
  const ColourPair& current() const { return current_; }
  const char* sample() const { return kCategories[category_].sample; }

  // A choice in a list. For "Custom..." the caller passes what the colour
  // dialog gave, or nothing when it was cancelled (the colour then stays).
  void ChooseForeground(int position, std::optional<ColorRef> custom = std::nullopt);
  void ChooseBackground(int position, std::optional<ColorRef> custom = std::nullopt);
  void Defaults();
  // Copies the working colours out and disables Apply.
  void Apply(TextColors& target);

  bool applyEnabled() const { return applyEnabled_; }
  const TextColors& colours() const { return colours_; }
  ColorRef windowColour() const { return window_; }

 private:
  void Store();

  TextColors colours_;
  ColorRef window_;
  int category_ = 0;
  ColourPair current_;
  bool applyEnabled_ = false;
};

}  // namespace wb

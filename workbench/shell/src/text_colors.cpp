/*
 * Maps each kind of editor text to a foreground and background colour and keeps the pairs in the
 * profile. Defaults, Load and Save all walk the same table, so a kind has one name and one pair of
 * defaults throughout. Defaults tied to the window colour are resolved by the caller's value at
 * the time of the call.
 */
#include "wbshell/text_colors.h"

#include "wbshell/profile.h"

namespace wb {
namespace {

constexpr const char kSection[] = "TextColors";
// A default that stands for the window colour of the moment.
constexpr std::int64_t kWindow = -1;

// The suffix is part of the stored value name, so changing one cuts off colours already saved
// under it. The colours are 64-bit so that kWindow, -1, stays apart from real ones.
struct KindEntry {
  TextKind kind;
  const char* suffix;
  std::int64_t fore, back;
};
// One table for the names and defaults of reading, writing and Defaults.
constexpr KindEntry kKinds[kTextKinds] = {
    {TextKind::Keyword, "Keyword", 0xFF0000, kWindow},
    {TextKind::Function, "Function", 0xFF0000, kWindow},
    {TextKind::DollarKeyword, "DollarKeyword", 0xFF0000, kWindow},
    {TextKind::Symbol, "Symbol", 0, kWindow},
    {TextKind::Integer, "Integer", 0, kWindow},
    {TextKind::WhiteSpace, "WhiteSpace", 0, kWindow},
    {TextKind::String, "String", 0x7F007F, kWindow},
    {TextKind::Comment, "Comment", 0x7F00, kWindow},
    {TextKind::Invalid, "Invalid", 0xFF, kWindow},
    {TextKind::Identifier, "Indentifier", 0, kWindow},
    {TextKind::Other, "Other", 0, kWindow},
    {TextKind::Margin, "Margin", 0xFFFFFF, 0xA2DDFD},
    {TextKind::NextLine, "IP", 0x7F, 0xA2DDFD},
    {TextKind::CursorLine, "Cursor", 0x7F, 0x8CFED2},
};

ColorRef Resolve(std::int64_t def, ColorRef window) {
  return def == kWindow ? window : static_cast<ColorRef>(def);
}

// The suffix "Keyword" gives "m_rgbForeKeyword" here and "m_rgbBackKeyword" below.
std::string ForeKey(const KindEntry& e) { return std::string("m_rgbFore") + e.suffix; }
std::string BackKey(const KindEntry& e) { return std::string("m_rgbBack") + e.suffix; }

}  // namespace

// Indexes the table by the kind's number, so the rows must stand in the order of TextKind.
const char* TextColors::ValueSuffix(TextKind kind) { return kKinds[static_cast<int>(kind)].suffix; }

TextColors TextColors::Defaults(ColorRef windowColour) {
  TextColors colours;
  for (const KindEntry& e : kKinds)
    colours[e.kind] = {Resolve(e.fore, windowColour), Resolve(e.back, windowColour)};
  return colours;
}

void TextColors::Load(ColorRef windowColour) {
  for (const KindEntry& e : kKinds) {
    ColourPair& pair = (*this)[e.kind];
    pair.fore = static_cast<ColorRef>(Profile::GetInt(kSection, ForeKey(e), static_cast<int>(Resolve(e.fore, windowColour))));
    pair.back = static_cast<ColorRef>(Profile::GetInt(kSection, BackKey(e), static_cast<int>(Resolve(e.back, windowColour))));
  }
}

// Writes resolved colours: a background that came from the window colour is stored as a plain
// number and no longer follows that colour on a later Load.
void TextColors::Save() const {
  for (const KindEntry& e : kKinds) {
    Profile::WriteInt(kSection, ForeKey(e), static_cast<int>((*this)[e.kind].fore));
    Profile::WriteInt(kSection, BackKey(e), static_cast<int>((*this)[e.kind].back));
  }
}

}  // namespace wb

/*
 * Turns a NUL-separated environment block into entries and back, with BlockSize giving the length
 * that Block produces.
 */
#include "wboptions/environment.h"

namespace wb {

CEnvironmentGroup CEnvironmentGroup::FromBlock(std::u16string_view block) {
  CEnvironmentGroup group;
  std::size_t at = 0;
  while (at < block.size() && block[at] != u'\0') {
    std::size_t end = block.find(u'\0', at);
    if (end == std::u16string_view::npos) end = block.size();
    std::u16string_view text = block.substr(at, end - at);
    std::size_t eq = text.find(u'=');
    if (eq == std::u16string_view::npos) break;
    // Only the first "=" splits, so "=C:=C:\" gives an empty name and the value "C:=C:\".
    group.Add(CEnvironment(std::u16string(text.substr(0, eq)), std::u16string(text.substr(eq + 1))));
    at = end + 1;
  }
  return group;
}

std::size_t CEnvironmentGroup::BlockSize() const {
  // Starts at 1 for the closing NUL; A=1 and B=2 then add 4 each, making 9.
  std::size_t size = 1;
  for (const CEnvironment& e : entries_) size += e.Text().size() + 1;
  return size;
}

std::u16string CEnvironmentGroup::Block() const {
  std::u16string block;
  block.reserve(BlockSize());
  for (const CEnvironment& e : entries_) {
    block += e.Text();
    block += u'\0';
  }
  block += u'\0';
  return block;
}

}  // namespace wb

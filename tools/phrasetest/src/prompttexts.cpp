/*
 * Keeps a language's prompt texts in memory and hands them out by prompt index. Load() has to come
 * first; Get() then turns index k into entry k - 1. Both return false on failure.
 */
#include "prompttexts.h"

#include <new>

#include "velim/errors.h"
#include "velim/textfile.h"

namespace {

constexpr std::size_t kMaxText = 1024;

}  // namespace

bool PromptTexts::Load(const char* path) {
  CTextFile file;
  int count = 0;
  if (!file.Open(path) || !file.GetLineCount(&count)) return false;
  try {
    lines_.reserve(std::size_t(count));
  } catch (const std::bad_alloc&) {
    return ERRSTORE(), Err_(1, "Out of memory");
  }
  for (int n = 0; n < count; ++n) {
    const char* text = nullptr;
    if (!file.GetLinePtr(n, &text)) return false;
    // A text beyond 1024 characters is cut; the line still takes one entry, so the numbering
    // holds.
    lines_.emplace_back(std::string(text).substr(0, kMaxText));
  }
  return true;
}

bool PromptTexts::Get(int index, std::string* text) const {
  // A file without lines counts as not loaded, too.
  if (lines_.empty()) return ERRSTORE(), Err_(2, "No IPF file loaded.");
  if (index == 0)
    return ERRSTORE(), Err_(3, "Prompt with index 0 encountered: prompt indexes must start at 1.  Please check your "
                               "vocabulary.");
  // With 31 lines, index 31 is the last that passes.
  if (index < 0 || index > int(lines_.size()))
    return ERRSTORE(), Err_(4, "Prompt index %d is greater than the maximum %d.", index, int(lines_.size()));
  *text = lines_[std::size_t(index - 1)];
  return true;
}

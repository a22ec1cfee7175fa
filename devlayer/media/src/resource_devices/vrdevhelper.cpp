// Word helpers of the recognisers: a result string split into words at any
// of a set of separator characters; adjacent separators make empty words.
#include <cstring>

#include "velim/errors.h"
#include "velim/vrdev.h"

#define HELPERSTORE() ErrStore("vrhelper", __LINE__)

bool VrHelperGetWordCount(const char* text, const char* separators, int* count) {
  *count = 0;
  if (!text || !*text) return true;
  *count = 1;
  for (const char* p = text; *p; ++p)
    if (separators && std::strchr(separators, *p)) ++*count;
  return true;
}

// Word 0, a negative word and an empty string give nothing.
bool VrHelperGetWordStr(const char* text, const char* separators, int word, char* buffer,
                        int size, int* length) {
  int count = 0;
  VrHelperGetWordCount(text, separators, &count);
  if (word > count)
    return HELPERSTORE(), Err_(1, "WordIndex=%d is bigger than the WordCount=%d.", word, count);
  if (!text || !*text || word < 1) return true;
  const char* seps = separators ? separators : "";
  const char* start = text;
  for (int n = 1; n < word; ++n) start += std::strcspn(start, seps) + 1;
  const size_t wordLength = std::strcspn(start, seps);
  *length = static_cast<int>(wordLength) + 1;
  if (size < *length)
    return HELPERSTORE(),
           Err_(2, "VrHelperGetWordStr(%s, %s, %d...) the destination buffer is too small.", text,
                seps, word);
  std::memcpy(buffer, start, wordLength);
  buffer[wordLength] = '\0';
  return true;
}

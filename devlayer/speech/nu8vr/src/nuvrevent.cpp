/*
 * Copies recogniser events by result and type and renders the type as text, a fixed name for
 * command completion and the number for other types.
 */
#include "velim/nuvrevent.h"

#include <cstdio>
#include <cstring>

bool CNuVREvent::CopyFrom(const CNuVREvent& other) {
  result = other.result;
  type = other.type;
  return true;
}

bool CNuVREvent::Describe(char* text, int size, int* needed) const {
  char name[128];
  if (type == kCommandComplete)
    std::snprintf(name, sizeof name, "NuVREvent_CommandComplete");
  else
    std::snprintf(name, sizeof name, "Unknown type %d", type);
  *needed = static_cast<int>(std::strlen(name));
  // With size 0 only the length is reported and text is left alone.
  if (size > 0) std::snprintf(text, static_cast<std::size_t>(size), "%s", name);
  return true;
}

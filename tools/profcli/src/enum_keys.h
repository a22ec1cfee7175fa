// Profile keys whose Int values are names of one of the layer's enumerations.
#pragma once
#include <cstdint>
#include <string>

struct EnumKey {
  const char* prefix;                  // "TECHTYPE_"; null for the call-control library
  const char* (*toStr)(int32_t value);  // full name, or "<TYPE>_Unknown<n>"
};

// The key's enumeration, or null for a plain key.
const EnumKey* FindEnumKey(int32_t key);
// A name of the enumeration given by prefix, with or without the prefix, case
// ignored; no report when there is none.
bool QuietEnumValue(const char* text, const char* prefix, int32_t* value);

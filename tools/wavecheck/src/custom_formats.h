// -C: format definitions "tag,chans,rate,bits", one a line, ";" a comment.
#pragma once
#include <vector>

#include "devices.h"

constexpr int kMaxCustomFormats = 256;

// False after an error message (exit code 1).
bool ReadCustomFormats(const char* fileName, std::vector<FormatDef>* out);

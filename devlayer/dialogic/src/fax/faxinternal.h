// Shared by the sources of the fax channel device.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vendor/fax.h"
#include "velim/errors.h"

#define FXERR() ErrStore("R4FxFax", __LINE__)
#define FXGSERR() ErrStore("R4FxFaxGs", __LINE__)

constexpr const char* kFxDisabled = "This Resource is disabled";
constexpr int kFxEventTypes[] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};

// Fax parameters the device sets itself.
constexpr unsigned long kFxHeaderAttrib = 0x23000017;  // bit 0: header off; bit 0x10: second user header
constexpr unsigned long kFxLocalId = 0x83000010;
constexpr unsigned long kFxRemoteId = 0x83000011;
constexpr unsigned long kFxHeaderText = 0x83000016;
constexpr unsigned long kFxUserHeader2 = 0x93000006;
constexpr unsigned long kFxFont0 = 0x53000007;
constexpr unsigned long kFxFont3 = 0x53000008;
constexpr int32_t kFxHeaderOff = 0x1;
constexpr int32_t kFxHeader2 = 0x10;
// Room of the library's parameter answers.
constexpr int kFxParmBufferSize = 1024;

// A text parameter, passed in room for at least one 32-bit value: the
// library's trace reads the first word of every parameter.
inline int FxSetText(int handle, unsigned long id, const char* text) {
  const size_t length = std::strlen(text);
  std::vector<char> copy(std::max(length + 1, sizeof(int32_t)), '\0');
  std::memcpy(copy.data(), text, length);
  return fx_setparm(handle, id, copy.data());
}

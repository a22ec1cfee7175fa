// REGID: the one numbering of profile keys and device parameters. Bit 31 is
// never set (in a profile path it marks a number instead).
#pragma once
#include <cstdint>

enum REGID : int32_t {
#define REGID_ROW(name, value) REGID_##name = value,
#include "velim/regid_list.h"
#undef REGID_ROW
};

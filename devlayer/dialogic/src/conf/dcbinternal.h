// Shared by the sources of the DCB conference device.
#pragma once
#include "velim/errors.h"

#define DCBERR() ErrStore("R4DcbConf", __LINE__)
#define DCBGSERR() ErrStore("R4DcbConfGS", __LINE__)

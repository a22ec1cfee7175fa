// Shared by the sources of the GammaLink fax channel.
#pragma once
#include <cstdio>

#include "velim/errors.h"

#define GRTERR() ErrStore("R4GrtFax", __LINE__)
#define GRTGSERR() ErrStore("R4GrtFaxGS", __LINE__)

// grtInit's mode for a channel the device drives; the poll of its events.
constexpr int kGrtInitMode = 0x403C;
constexpr unsigned char kGrtPollTimer = 1;
constexpr unsigned kGrtPollMs = 500;
// grtGetEvent's answer when the channel's queue is empty.
constexpr int kGrtQueueEmpty = 114;
// Room for what the DIS and DCS processing copies out.
constexpr int kGrtDataSize = 256;

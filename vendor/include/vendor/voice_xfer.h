// Transfer sizes of dx_setchxfercnt, by index.
#pragma once

constexpr int DX_XFER_1K = 0;
constexpr int DX_XFER_2K = 1;
constexpr int DX_XFER_8K = 2;
constexpr int DX_XFER_32K = 3;

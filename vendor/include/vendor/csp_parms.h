// Channel parameters of the continuous speech processing library (ec_setparm
// and ec_getparm).
#pragma once

constexpr unsigned long ECCH_ECHOCANCELLER = 0x30000001;
constexpr unsigned long DXCH_EC_TAP_LENGTH = 0x2000021B;
constexpr unsigned long ECCH_NLP = 0x2000021C;
constexpr unsigned long DXCH_BARGEIN = 0x2000021D;
constexpr unsigned long ECCH_VADINITIATED = 0x2000021F;
constexpr unsigned long ECCH_XFERBUFFERSIZE = 0x30000005;

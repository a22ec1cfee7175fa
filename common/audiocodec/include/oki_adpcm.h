// 4-bit OKI (Dialogic) ADPCM: the step sizes, 16 x 1.1^i rounded down, and
// the step index change by a code's magnitude bits (the sign bit 8 aside).
#pragma once

namespace oki {

inline constexpr int kStepCount = 49;
inline constexpr int kMaxStepIndex = kStepCount - 1;
inline constexpr int kStepSize[kStepCount] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,  55,  60,  66,   73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337,  371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
inline constexpr int kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace oki

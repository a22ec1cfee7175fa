// The simulated phone's message boxes: topmost, foreground, error icon,
// title "Simulated Phone", text cut to 127 characters. Always true, so a
// refused ring or hang-up leaves the call as it was.
#pragma once

bool SimPhoneBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

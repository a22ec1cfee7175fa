// The phone's own texts, shared by its two modes.
#pragma once

inline constexpr const char* kPhoneCaption = "Simulated Phone";
inline constexpr const char* kNoControlText =
    "Simulated Phone failed to load the SimBack.DLL. Please make sure the SimBack.DLL properly installed "
    "and registered and then try running the Simulated Phone again.";

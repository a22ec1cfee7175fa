// A board's settings in WYX.INI [ICR] ("<board>_SB", "_SC", "_SE", "_ST",
// "_SM"): parsed from their text, and applied to the board with the
// library's calls.
#pragma once
#include "board_table.h"

#include <optional>
#include <string>

struct RoutingContext;

// Each returns nothing for a value too short or not made of the digits or
// letters it needs.
std::optional<std::array<std::int8_t, 4>> ParseBusRate(const std::string& text);
std::optional<std::array<std::int8_t, 5>> ParseClockMode(const std::string& text);
std::optional<char> ParseEncoding(const std::string& text);
std::optional<std::array<char, 2>> ParseTermination(const std::string& text);
std::optional<std::int32_t> ParseRingMode(const std::string& text);

// Reads the board's five settings, stores them in its record and applies
// each; a bad value is logged and neither stored nor applied.
void ApplyBoardSettings(RoutingContext& ctx, int board);

/*
 * Takes a board's five settings from text to the hardware library. Each Apply function follows the
 * same path: read the value or its default, parse it, store it in the board's record, then make
 * the library call with the stored value. A value that does not parse is logged and ends only that
 * setting, so the others are still tried. The record is shared state, so the caller holds the
 * service lock, as ScanBoards does.
 */
#include "board_settings.h"

#include "platform/ini.h"
#include "routing_context.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr char kIniFile[] = "WYX.INI";
constexpr char kSection[] = "ICR";
constexpr std::size_t kValueChars = 9;

// Checks just the first count characters, so "2222x" passes for a count of 4. The cast matters
// because isdigit is undefined for negative char values.
bool Digits(const std::string& text, std::size_t count) {
  if (text.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// Meaningful only for a character that Digits has accepted.
std::int8_t Digit(char c) { return static_cast<std::int8_t>(c - '0'); }

// The value is cut to kValueChars characters before a parser sees it.
std::string Setting(int board, const char* suffix, const char* def) {
  std::string v = plat::IniGet(kIniFile, kSection, std::to_string(board) + suffix, def);
  return v.substr(0, kValueChars);
}

}  // namespace

std::optional<std::array<std::int8_t, 4>> ParseBusRate(const std::string& text) {
  if (!Digits(text, 4)) return std::nullopt;
  return std::array<std::int8_t, 4>{Digit(text[0]), Digit(text[1]), Digit(text[2]), Digit(text[3])};
}

// mode, sub-mode and arg 1 one digit each, arg 2 two digits, arg 3 one.
std::optional<std::array<std::int8_t, 5>> ParseClockMode(const std::string& text) {
  if (!Digits(text, 6)) return std::nullopt;
  // "012345" becomes {0, 1, 2, 34, 5}: the fourth and fifth digits join as 3 * 10 + 4. The largest
  // such pair, 99, still fits an int8_t.
  return std::array<std::int8_t, 5>{Digit(text[0]), Digit(text[1]), Digit(text[2]),
                                    static_cast<std::int8_t>(Digit(text[3]) * 10 + Digit(text[4])), Digit(text[5])};
}

// The first letter counts and the rest is ignored, so "Mx" gives 'M'. Case is kept as written.
std::optional<char> ParseEncoding(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return text[0];
}

std::optional<std::array<char, 2>> ParseTermination(const std::string& text) {
  if (text.size() < 2 || !std::isalpha(static_cast<unsigned char>(text[0])) ||
      !std::isalpha(static_cast<unsigned char>(text[1])))
    return std::nullopt;
  return std::array<char, 2>{text[0], text[1]};
}

// Here the whole text must be a number, unlike the digit parsers, which ignore what follows: "255"
// is taken, "256" and "3x" are refused. The result has to fit the one byte passed to the library.
std::optional<std::int32_t> ParseRingMode(const std::string& text) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // The empty test is needed because strtol then returns 0 with end at the closing zero, which
  // would pass for a valid 0.
  if (text.empty() || *end != '\0' || v < 0 || v > 255) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

namespace {

// Returns void so that callers can log and leave in one return statement.
void Bad(RoutingContext& ctx, int board, const char* suffix, const std::string& value) {
  ctx.log.Print("@E WYX.INI [ICR] %d%s=%s is not a usable value, not applied\n", board, suffix, value.c_str());
}

void ApplyBusRate(RoutingContext& ctx, int board, IcrBoard& b) {
  std::string text = Setting(board, "_SB", "2222");
  auto v = ParseBusRate(text);
  if (!v) return Bad(ctx, board, "_SB", text);
  // Stored before the call and kept whatever the library returns; the result goes to the detailed
  // log and nowhere else.
  b.busRate = *v;
  const auto& r = b.busRate;
  int result = ctx.xds.xds_set_ctbus_rate(std::uint8_t(board), r[0], r[1], r[2], r[3]);
  ctx.log.PrintDetailed("xds_set_ctbus_rate(%d, %d, %d, %d, %d)=%d\n", board, r[0], r[1], r[2], r[3], result);
}

void ApplyClockMode(RoutingContext& ctx, int board, IcrBoard& b) {
  std::string text = Setting(board, "_SC", "000000");
  auto v = ParseClockMode(text);
  if (!v) return Bad(ctx, board, "_SC", text);
  b.clockMode = *v;
  const auto& c = b.clockMode;
  int result = ctx.xds.xds_set_ct_clock_mode(std::uint8_t(board), std::uint8_t(c[0]), std::uint8_t(c[1]),
                                             std::uint8_t(c[2]), std::uint8_t(c[3]), std::uint8_t(c[4]));
  ctx.log.PrintDetailed("xds_set_ct_clock_mode(%d, %d, %d, %d, %d, %d)=%d\n", board, c[0], c[1], c[2], c[3], c[4],
                        result);
}

void ApplyEncoding(RoutingContext& ctx, int board, IcrBoard& b) {
  std::string text = Setting(board, "_SE", "M");
  auto v = ParseEncoding(text);
  if (!v) return Bad(ctx, board, "_SE", text);
  b.encoding = *v;
  int result = ctx.xds.xds_set_encoding(std::uint8_t(board), b.encoding);
  ctx.log.PrintDetailed("xds_set_encoding(%d, '%c')=%d\n", board, b.encoding, result);
}

void ApplyTermination(RoutingContext& ctx, int board, IcrBoard& b) {
  std::string text = Setting(board, "_ST", "DD");
  auto v = ParseTermination(text);
  if (!v) return Bad(ctx, board, "_ST", text);
  b.termination = *v;
  const auto& t = b.termination;
  int result = ctx.xds.xds_set_h100_termination(std::uint8_t(board), t[0], t[1]);
  ctx.log.PrintDetailed("xds_set_h100_termination(%d, '%c', '%c')=%d\n", board, t[0], t[1], result);
}

void ApplyRingMode(RoutingContext& ctx, int board, IcrBoard& b) {
  std::string text = Setting(board, "_SM", "0");
  auto v = ParseRingMode(text);
  if (!v) return Bad(ctx, board, "_SM", text);
  // Kept beyond this call: BoardTable picks the failure mode from it and goes back to it when both
  // rings work again.
  b.ringMode = *v;
  int result = ctx.xds.xds_mc3_ring_mode(std::uint8_t(board), static_cast<std::uint8_t>(b.ringMode));
  ctx.log.PrintDetailed("xds_mc3_ring_mode(%d, %d)=%d\n", board, b.ringMode, result);
}

}  // namespace

// The index is not checked, so board must satisfy BoardTable::Valid.
void ApplyBoardSettings(RoutingContext& ctx, int board) {
  IcrBoard& b = ctx.boards[board];
  ApplyBusRate(ctx, board, b);
  ApplyClockMode(ctx, board, b);
  ApplyEncoding(ctx, board, b);
  ApplyTermination(ctx, board, b);
  ApplyRingMode(ctx, board, b);
}

// The log pipe "\\.\pipe\pymlog": every message is UTF-16LE code units. A
// message that starts with the units 1, 2, 3 is a command (three units of
// command, then the target file name), anything else a log line. A command
// is answered with one reply of kReplyBytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace logpipe {

constexpr char kPipeName[] = "\\\\.\\pipe\\pymlog";
constexpr char kServerKey[] = "SOFTWARE\\Halvern\\Velim\\Logging";
constexpr char kServerValue[] = "Server";
constexpr std::size_t kMaxMessageBytes = 32768;
constexpr std::size_t kMaxTargetUnits = 259;

constexpr std::array<char16_t, 3> kCommandMark = {1, 2, 3};
constexpr std::size_t kCommandAt = 3;        // units
constexpr std::size_t kTargetAt = 6;         // units
constexpr std::u16string_view kSaveOverwrite = u"SLO";
constexpr std::u16string_view kSaveKeep = u"SLN";

constexpr std::size_t kReplyBytes = 18;
constexpr std::size_t kReplyCommandAt = 8;   // bytes
constexpr std::size_t kReplyResultAt = 16;

using Reply = std::array<std::uint8_t, kReplyBytes>;

inline bool IsCommand(std::u16string_view message) {
  return message.size() >= kCommandMark.size() && message.substr(0, 3) == std::u16string_view(kCommandMark.data(), 3);
}

inline Reply MakeReply(const std::array<char16_t, 3>& command, bool result) {
  Reply r{};
  for (std::size_t i = 0; i < kCommandMark.size(); ++i) r[2 * i] = static_cast<std::uint8_t>(kCommandMark[i]);
  for (std::size_t i = 0; i < command.size(); ++i) {
    r[kReplyCommandAt + 2 * i] = static_cast<std::uint8_t>(command[i] & 0xFF);
    r[kReplyCommandAt + 2 * i + 1] = static_cast<std::uint8_t>(command[i] >> 8);
  }
  r[kReplyResultAt] = result ? 1 : 0;
  return r;
}

}  // namespace logpipe

// The one registered client mailslot that every reply, state change and
// ring event goes to. Each write happens whole under the service lock; a
// client that does not read loses messages rather than stalling the service.
#pragma once
#include "comobject/log_file.h"
#include "refusal_log.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <mutex>
#include <string>

class Receiver {
 public:
  Receiver(std::recursive_mutex& lock, CLogFile& log, RefusalLog& refusals)
      : lock_(lock), log_(log), refusals_(refusals) {}
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Takes over from the previous receiver; false (logged) when the name is
  // not a mailslot's, or the mailslot cannot be opened or is another user's.
  bool Register(const std::string& name);
  void Write(const std::uint8_t* bytes, std::size_t size);
  void SendReply(std::uint8_t board, std::int32_t number);
  void SendTextReply(std::uint8_t board, const std::string& text);
  void SendErrorReply(std::uint8_t board, std::int32_t code);

 private:
  std::recursive_mutex& lock_;
  CLogFile& log_;
  RefusalLog& refusals_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

/*
 * Serves the registrar mailslot: MailslotThread sleeps on the stop event and the mailslot, and
 * each wake-up for the mailslot lets TakeMessage handle one message. Commands go on to
 * ExecuteCommand, while registrations give the receiver a new name. A malformed message is logged
 * and the loop continues, but a failed wait or mailslot call ends the thread.
 */
#include "mailslot_thread.h"

#include "icrsvc/routing_protocol.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/mailslot.h"
#include "platform/sync.h"
#include "routing_commands.h"
#include "routing_context.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kDumpBytes = 20;

void Register(RoutingContext& ctx, const std::vector<std::uint8_t>& message) {
  const char* text = reinterpret_cast<const char*>(message.data());
  std::size_t length = strnlen(text, message.size());
  // strnlen returns the full size when it finds no zero, so a usable name has at most 23
  // characters in the 24-byte message.
  if (length == message.size()) {
    ctx.refusals.Print("@E registration without an ended name, ignored (DATA=%s)\n",
                       HexDump(message.data(), message.size()).c_str());
    return;
  }
  ctx.receiver.Register(std::string(text, length));
}

}  // namespace

std::string HexDump(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  // Two digits and the closing zero that snprintf writes.
  char pair[3];
  for (std::size_t i = 0; i < size && i < kDumpBytes; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    out += pair;
  }
  return out;
}

HANDLE CreateRegistrar(RoutingContext& ctx, const char* name) {
  HANDLE slot = CreateMailslot(name, 0, MAILSLOT_WAIT_FOREVER, nullptr);
  if (slot == INVALID_HANDLE_VALUE) ctx.log.Print("@E CreateMailslot failed, error = %d\n", int(GetLastError()));
  return slot;
}

bool TakeMessage(RoutingContext& ctx, HANDLE registrar) {
  // The size is asked for first so that the buffer can hold the whole message.
  DWORD size = 0;
  if (!GetMailslotInfo(registrar, nullptr, &size, nullptr, nullptr)) {
    ctx.log.Print("@E GetMailslotInfo failed, error = %d\n", int(GetLastError()));
    return false;
  }
  // Nothing waiting is not a failure, so the thread carries on.
  if (size == MAILSLOT_NO_MESSAGE) return true;
  std::vector<std::uint8_t> message(size);
  DWORD got = 0;
  if (!ReadFile(registrar, message.data(), size, &got, nullptr)) {
    ctx.log.Print("@E ReadFile failed, error = %d\n", int(GetLastError()));
    return false;
  }
  // From copies 13 bytes without a length check, so this comparison is what keeps it inside the
  // buffer.
  if (size == routing::kCommandSize)
    ExecuteCommand(ctx, routing::RoutingCommand::From(message.data()));
  else if (size == routing::kRegistrationSize)
    Register(ctx, message);
  else
    ctx.refusals.Print("@E invalid message size %d, ignored (DATA=%s)\n", int(size),
                       HexDump(message.data(), size).c_str());
  return true;
}

DWORD MailslotThread(RoutingContext& ctx, const char* registrarName) {
  ctx.log.Print("Starting Mailslot Thread ....\n");
  HANDLE registrar = CreateRegistrar(ctx, registrarName);
  DWORD exitCode = 0;
  if (registrar == INVALID_HANDLE_VALUE) {
    exitCode = GetLastError();
  } else {
    // The stop event comes first because the wait reports the lowest signalled index, so a stop
    // wins over waiting messages.
    HANDLE waits[] = {ctx.stopEvent, registrar};
    while (ctx.running) {
      DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      // Returns to the loop test, which is what ends the thread, so ctx.running must be false by
      // the time the event is set.
      if (w == WAIT_OBJECT_0) continue;
      if (w != WAIT_OBJECT_0 + 1 || !TakeMessage(ctx, registrar)) {
        exitCode = GetLastError();
        break;
      }
    }
    CloseHandle(registrar);
  }
  ctx.log.Print("MailslotThread exiting\n");
  return exitCode;
}

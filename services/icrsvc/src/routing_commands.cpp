/*
 * Carries out one switching command and answers it through the receiver. ExecuteCommand logs the
 * command, drops an opcode outside the table without a reply, answers a bad board with an error,
 * and then lets Run pick the library call or the board table lookup. ByResult turns a library
 * result into the reply: zero is success, another value goes back as the error code. An exception
 * that leaves Run is answered as a failure too.
 */
#include "routing_commands.h"

#include "routing_context.h"

#include <exception>
#include <string_view>

namespace {

using routing::RoutingCommand;

// Byte offsets of the parameters in the message.
constexpr std::size_t P5 = 5, P6 = 6, P7 = 7, P8 = 8, P9 = 9, P11 = 11;
constexpr std::size_t kVersionChars = routing::kReplyTextChars;

void ByResult(RoutingContext& ctx, std::uint8_t board, int result) {
  if (result == 0) ctx.receiver.SendReply(board, 0);
  else ctx.receiver.SendErrorReply(board, result);
}

// The board is put in Resetting before the library is called, so an acknowledgement that comes
// quickly finds that state already set. A failure is answered in either case, success only with
// replyOnSuccess.
void ResetBoard(RoutingContext& ctx, std::uint8_t board, bool replyOnSuccess) {
  ctx.boards.StateChange(board, routing::Resetting);
  ctx.log.PrintDetailed("board %d, sending message %s\n", board, "RA");
  int r = ctx.xds.xds_reset_all(board);
  if (r != 0 || replyOnSuccess) ByResult(ctx, board, r);
}

void Reset(RoutingContext& ctx, std::uint8_t board) {
  if (board != routing::kAllBoards) return ResetBoard(ctx, board, true);
  std::vector<std::uint8_t> found;
  {
    // The list is copied under the lock and the resets run after its release. With boards 0, 1 and
    // 2 found and board 2 failing, the client gets an error reply for 2 and then the reply for
    // kAllBoards.
    std::lock_guard lock(ctx.lock);
    found = ctx.boards.Found();
  }
  for (std::uint8_t b : found) ResetBoard(ctx, b, false);
  ctx.receiver.SendReply(routing::kAllBoards, 0);
}

// The member pointer picks the field to return, so both SC bus queries share one library call and
// one error path.
void IdField(RoutingContext& ctx, std::uint8_t board, std::int32_t XDS_ID_EXT::*field) {
  XDS_ID_EXT id{};
  int r = ctx.xds.xds_id_ext(board, &id);
  if (r != 0) return ctx.receiver.SendErrorReply(board, r);
  ctx.receiver.SendReply(board, id.*field);
}

void Version(RoutingContext& ctx, std::uint8_t board) {
  XDS_ID id{};
  int r = ctx.xds.xds_id(board, &id);
  if (r != 0) return ctx.receiver.SendErrorReply(board, r);
  // strnlen reads no further than kVersionChars, even when no terminator comes before that.
  ctx.receiver.SendTextReply(board, std::string(id.version, strnlen(id.version, kVersionChars)));
}

void Run(RoutingContext& ctx, const RoutingCommand& c) {
  XdsApi& x = ctx.xds;
  std::uint8_t b = c.board;
  switch (c.opcode) {
    case routing::GetCount: {
      // SendReply locks the same mutex again in Write; this works because the mutex is recursive.
      std::lock_guard lock(ctx.lock);
      return ctx.receiver.SendReply(b, std::int32_t(ctx.boards.Found().size()));
    }
    case routing::GetState: {
      std::lock_guard lock(ctx.lock);
      return ctx.receiver.SendReply(b, ctx.boards[b].state);
    }
    case routing::Reset: return Reset(ctx, b);
    case routing::GetScBusBase: return IdField(ctx, b, &XDS_ID_EXT::scbus_base);
    case routing::GetScBusCount: return IdField(ctx, b, &XDS_ID_EXT::scbus_count);
    case routing::GetVersion: return Version(ctx, b);
    case routing::ListenTo: return ByResult(ctx, b, x.xds_ct_listen(b, c.Int16(P5), c.Int16(P7)));
    case routing::Route:
      return ByResult(ctx, b, x.xds_mc3_connect(b, c.Int16(P5), c.Int16(P7), c.Int16(P9), c.Int16(P11)));
    case routing::TransmitPatternToH100: return ByResult(ctx, b, x.xds_ct_pattern(b, c.Int16(P5), c.Byte(P7)));
    case routing::TransmitPatternToMC3: return ByResult(ctx, b, x.xds_mc3_pattern(b, c.Int16(P5), c.Byte(P7)));
    case routing::TransmitTo: return ByResult(ctx, b, x.xds_mc3_listen(b, c.Int16(P5), c.Int16(P7)));
    case routing::UnListen: return ByResult(ctx, b, x.xds_ct_rls(b, c.Int16(P5)));
    case routing::UnTransmit: return ByResult(ctx, b, x.xds_mc3_rls(b, c.Int16(P5)));
    case routing::SetCTClockMode:
      return ByResult(ctx, b, x.xds_set_ct_clock_mode(b, c.Byte(P5), c.Byte(P6), c.Byte(P7), c.Byte(P8), c.Byte(P9)));
    default: return;
  }
}

// Every command but GetCount names a board; Reset may name them all.
bool BoardAllowed(const RoutingCommand& c) {
  // The board of GetCount is only echoed in the reply and indexes nothing.
  if (c.opcode == routing::GetCount) return true;
  if (c.opcode == routing::Reset && c.board == routing::kAllBoards) return true;
  return BoardTable::Valid(c.board);
}

}  // namespace

std::string OpcodeName(std::int32_t opcode) {
  if (opcode >= 0 && opcode < routing::kOpcodes) return std::string(routing::kOpcodeNames[std::size_t(opcode)]);
  // -123456 becomes "Unknown-123456" and is cut to "Unknown-1".
  return ("Unknown" + std::to_string(opcode)).substr(0, 9);
}

void ExecuteCommand(RoutingContext& ctx, const RoutingCommand& c) {
  std::string name = OpcodeName(c.opcode);
  const auto& p = c.params;
  // The board is shown as a signed byte, so 255 appears as -1.
  ctx.log.PrintDetailed("%s, Board:%d, Data:%02X%02X%02X%02X%02X%02X%02X%02X\n", name.c_str(),
                        static_cast<std::int8_t>(c.board), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  if (c.opcode < 0 || c.opcode >= routing::kOpcodes) {
    ctx.log.Print("@E unknown opcode %d, command ignored\n", c.opcode);
    return;
  }
  // Has to come before Run, where GetState indexes the board table with this number.
  if (!BoardAllowed(c)) {
    ctx.log.Print("@E %s: board %d is outside 0 to %d\n", name.c_str(), c.board, routing::kBoards - 1);
    return ctx.receiver.SendErrorReply(c.board, kBoardOutOfRange);
  }
  try {
    Run(ctx, c);
  } catch (const std::exception&) {
    ctx.log.PrintDetailed("%s, Board:%d, Exception Error ", name.c_str(), static_cast<std::int8_t>(c.board));
    ctx.receiver.SendErrorReply(c.board, kCommandException);
  }
}

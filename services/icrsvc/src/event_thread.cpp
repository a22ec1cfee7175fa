/*
 * Brings the boards up and then tracks them through their messages. EventThread clears the table,
 * scans, and loops on the library's queue until ctx.running turns false. The scan itself leaves
 * the board states alone: they move later, when HandleBoardMessage sees the matching system
 * messages. Table changes are made under the service lock, which the mailslot side can also need.
 */
#include "event_thread.h"

#include "board_settings.h"
#include "message_names.h"
#include "platform/sync.h"
#include "routing_context.h"

#include <exception>

namespace {

constexpr DWORD kPollMs = 50;
constexpr int ERROR_EXCEPTION_IN_SERVICE = 1064;
// Where the loop's exception is reported as having happened.
constexpr int kEventLoopSite = 371;

// The steps run in order and the first failure ends them, so a board that does not identify itself
// is never sent a reset.
bool StartBoard(RoutingContext& ctx, std::uint8_t board) {
  XDS_ID id{};
  if (ctx.xds.xds_id(board, &id) != 0) return false;
  ctx.log.PrintDetailed("board %d, sending message %s\n", board, "IN");
  if (ctx.xds.xds_msg_on(board) != 0) return false;
  ctx.log.PrintDetailed("board %d, sending message %s\n", board, "RA");
  return ctx.xds.xds_reset_all(board) == 0;
}

void LogMessage(RoutingContext& ctx, const XDS_MSG& m) {
  ctx.log.PrintEnabled("@Y '%s", BoardMessageName(m.msg_type, m.msg_sub));
  ctx.log.PrintDetailed(" - %s", BoardMessageDescription(m.msg_type, m.msg_sub));
  ctx.log.PrintEnabled("' message received\n");
  // The precision limits the print to the size of msg_str, so the field need not be zero-ended.
  ctx.log.PrintDetailed("@S board_number=%d\n@S msg_type=%d\n@S msg_sub=%d\n@S port_number=%d\n@S timeslot=%d\n"
                        "@S argument=%d\n@S msg_str=%.*s\n",
                        m.board_number, m.msg_type, m.msg_sub, m.port_number, m.timeslot, m.argument,
                        int(sizeof m.msg_str), m.msg_str);
}

}  // namespace

void ScanBoards(RoutingContext& ctx) {
  {
    // Held for the whole scan, so other users of the lock wait until the last board number has
    // been tried.
    std::lock_guard lock(ctx.lock);
    // An exception ends the scan but keeps the boards already found, and the thread goes on to its
    // loop.
    try {
      for (int board = 0; board < routing::kBoards; ++board) {
        if (!StartBoard(ctx, static_cast<std::uint8_t>(board))) continue;
        ApplyBoardSettings(ctx, board);
        ctx.boards.Found().push_back(static_cast<std::uint8_t>(board));
      }
    } catch (const std::exception&) {
    }
  }
  ctx.log.Print("found %d board(s)\n", int(ctx.boards.Found().size()));
}

void HandleBoardMessage(RoutingContext& ctx, const XDS_MSG& m) {
  LogMessage(ctx, m);
  // Must come before any indexing, because the table's operator[] does no range check.
  if (!BoardTable::Valid(m.board_number)) {
    ctx.log.Print("@X invalid board number %d\n", m.board_number);
    return;
  }
  // Keeps the state read below and the change based on it in one step.
  std::lock_guard lock(ctx.lock);
  int board = m.board_number;
  if (m.msg_type == XDS_MT_H100 && m.msg_sub == XDS_MS_MC3_RING_FAILURE) ctx.boards.RingFailure(board, m.argument);
  if (m.msg_type == XDS_MT_H100 && m.msg_sub == XDS_MS_MC3_RING_RECOVERY) ctx.boards.RingRecovery(board, m.argument);
  // Read once, so one message makes at most one move: interrupt-on takes an Undefined board to
  // Opening, and a later reset-all takes it to Idle.
  std::int32_t state = ctx.boards[board].state;
  if (m.msg_type != XDS_MT_SYSTEM) return;
  if ((state == routing::Undefined || state == routing::Closed) && m.msg_sub == XDS_MS_INTERRUPT_ON)
    ctx.boards.StateChange(board, routing::Opening);
  else if ((state == routing::Opening || state == routing::Resetting) && m.msg_sub == XDS_MS_RESET_ALL)
    ctx.boards.StateChange(board, routing::Idle);
}

int EventThread(RoutingContext& ctx) {
  ctx.log.Print("Starting Event Thread ....\n");
  ctx.boards.Clear();
  ScanBoards(ctx);
  try {
    while (ctx.running) {
      XDS_MSG msg{};
      // Non-zero means no message was taken. Queued messages are handled one after another without
      // a pause, and an empty queue costs a wait of up to kPollMs, which the stop event cuts
      // short.
      if (ctx.xds.xds_msg_receive(&msg) != 0) {
        WaitForSingleObject(ctx.stopEvent, kPollMs);
        continue;
      }
      HandleBoardMessage(ctx, msg);
    }
  } catch (const std::exception&) {
    ctx.log.Print("@E an exception occurred at .\\C\\EventThread, %d\n", kEventLoopSite);
    return ERROR_EXCEPTION_IN_SERVICE;
  }
  ctx.log.Print("EventThread exiting\n");
  return 0;
}
